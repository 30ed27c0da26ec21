#pragma once

// Stand-ins that tests put where the user and the system would be: they
// answer message boxes, hear beeps and set the version the 3-D look
// reports. The platform's backend defines them; only the platform layer and
// the tests can include this header.

#ifndef LINKWEIR_TEST_HOOKS
#error "platform/test_hooks.h is for the platform layer and the tests only"
#endif

#include "platform/cstring.h"
#include "platform/types.h"

#include <functional>

// What a test sees of a message box instead of the user: the request, and
// the answer it returns in place of the user's (IDOK, IDYES, ...).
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
// While set, MessageBeep tells `listener` instead of sounding.
using BeepListener = std::function<void(UINT type)>;
void SetBeepListener(BeepListener listener);

// The version the 3-D look's library reports in place of its own, and a
// listener told the name of each of its four calls as it is made.
void SetCtl3dReportedVersion(WORD version);
void ResetCtl3dReportedVersion();
using Ctl3dCallListener = std::function<void(LPCSTR call)>;
void SetCtl3dCallListener(Ctl3dCallListener listener);
