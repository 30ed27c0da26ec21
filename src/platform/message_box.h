#pragma once

// Modal message boxes and the system beep.

#include "platform/types.h"

// A null caption means the application's title. Returns the button pressed
// (IDOK, IDYES, ...); a box closed without one answers as Esc would: IDNO
// for MB_YESNO, IDOK for MB_OK, else IDCANCEL.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
void MessageBeep(UINT type);
