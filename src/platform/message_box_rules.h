#pragma once

// What every message box keeps, whichever window of the toolkit shows it:
// a null caption is the application's title, and a test standing in for the
// user answers before any box shows. Private to the platform layer.

#include "platform/types.h"

#include <functional>

// Shows the box through `show` (given the caption to use, never null) unless
// a test answers it; returns the button pressed.
using ShowMessageBoxThrough = std::function<int(HWND owner, LPCSTR text, LPCSTR caption, UINT type)>;
int RunMessageBox(const ShowMessageBoxThrough& show, HWND owner, LPCSTR text, LPCSTR caption, UINT type);
