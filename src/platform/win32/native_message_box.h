#pragma once

// The system's message boxes and beep, in plain C++ types. Private to the
// Win32 backend.

#include "platform/win32/native_window.h"

#include <string>

namespace win32 {

// The layer's MB_ styles and ID answers are the system's.
int MessageBox(Handle owner, const std::wstring& text, const std::wstring& caption, unsigned type);
void Beep(unsigned type);

}
