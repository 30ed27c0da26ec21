#pragma once

// Modal message boxes and the system beep.

#include "platform/cstring.h"
#include "platform/types.h"

#include <functional>

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
void MessageBeep(UINT type);

// What a test sees of a box instead of the user: the request, and the answer
// it returns in place of the user's (IDOK, IDYES, ...).
struct MessageBoxRequest {
    HWND owner;
    CString text;
    CString caption;
    UINT type;
};
using MessageBoxAnswerer = std::function<int(const MessageBoxRequest&)>;
// While set, boxes go to `answerer` and are not shown; pass nullptr to show
// them again.
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);
using BeepListener = std::function<void(UINT type)>;
void SetBeepListener(BeepListener listener);
