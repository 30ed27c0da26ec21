#pragma once

// Stand-ins that tests put where the user and the system would be: they
// answer message boxes and file dialogs, hear beeps, watch icons drawn and
// set the version the 3-D look reports. Defined in the test hooks library
// (linkweir_test_hooks), which only the tests link; the shipped program
// carries none of them.

#ifndef LINKWEIR_TEST_HOOKS
#error "platform/test_hooks.h is for the tests only"
#endif

#include "platform/interceptor.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What a test sees of a message box instead of the user: the request (see
// platform/interceptor.h), and the answer it returns in place of the user's
// (IDOK, IDYES, ...).
using MessageBoxAnswerer = std::function<int(const MessageBoxRequest&)>;
// While set, boxes go to `answerer` and are not shown; pass nullptr to show
// them again.
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);
// While set, MessageBeep tells `listener` instead of sounding.
using BeepListener = std::function<void(UINT type)>;
void SetBeepListener(BeepListener listener);

// What a test sees of the file dialog instead of the user: what the dialog
// would show (see platform/file_dialog_request.h), and the full path the user
// picks there, or no path for Cancel. The answer is then handled as the
// dialog's own would be: copied out, and the current directory changed
// unless OFN_NOCHANGEDIR.
using FileDialogAnswerer = std::function<std::optional<std::string>(const FileDialogRequest&)>;
// While set, dialogs go to `answerer` and are not shown; pass nullptr to show
// them again.
void SetFileDialogAnswerer(FileDialogAnswerer answerer);

// Told of every DrawIcon: where in the window the icon goes, and which.
using DrawIconListener = std::function<void(HDC dc, int x, int y, HICON icon)>;
void SetDrawIconListener(DrawIconListener listener);

// The version the 3-D look's library reports in place of its own, and a
// listener told the name of each of its four calls as it is made.
void SetCtl3dReportedVersion(WORD version);
void ResetCtl3dReportedVersion();
using Ctl3dCallListener = std::function<void(LPCSTR call)>;
void SetCtl3dCallListener(Ctl3dCallListener listener);

// From the next viewer joining the chain on, the clipboard is made anew and
// watched through the backend that `make` returns (a scripted one, say)
// instead of the desktop's; the viewer chain starts empty. Pass nullptr to
// go back to the desktop's.
void UseClipboardBackend(std::function<std::unique_ptr<clipboard::Backend>(clipboard::EventLoop&)> make);
