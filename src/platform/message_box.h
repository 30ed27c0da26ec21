#pragma once

// Modal message boxes and the system beep.

#include "platform/types.h"

// A null caption means the application's title.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
void MessageBeep(UINT type);
