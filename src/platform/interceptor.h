#pragma once

// The seam where tests stand in for the user and the system. The shipped
// program installs no interceptor, and every call below then does the real
// thing; only the test hooks (platform/test_hooks.h, a library that the tests
// alone link) install one. Private to the platform layer.

#include "platform/cstring.h"
#include "platform/file_dialog_request.h"
#include "platform/types.h"

#include <memory>
#include <optional>
#include <string>

namespace clipboard {
class Backend;
class EventLoop;
}

// A message box as the user would see it.
struct MessageBoxRequest {
    HWND owner;
    CString text;
    CString caption;
    UINT type;
};

// Each call answers in place of the user or the system, or answers nothing
// for the real thing to happen.
class Interceptor {
public:
    virtual ~Interceptor() = default;
    // The button pressed (IDOK, IDYES, ...).
    virtual std::optional<int> AnswerMessageBox(const MessageBoxRequest& request) = 0;
    // True when the beep was heard here and is not to sound.
    virtual bool HearBeep(UINT type) = 0;
    // The full path chosen, or an empty path for Cancel.
    virtual std::optional<std::optional<std::string>> AnswerFileDialog(const FileDialogRequest& request) = 0;
    virtual void SeeDrawIcon(HDC dc, int x, int y, HICON icon) = 0;
    // The version the 3-D look's library reports in place of its own.
    virtual std::optional<WORD> Ctl3dVersion() = 0;
    virtual void SeeCtl3dCall(LPCSTR call) = 0;
    // The clipboard is made anew whenever this number changes, and then
    // watched through the backend this makes, or the desktop's when it makes
    // none.
    virtual unsigned ClipboardGeneration() = 0;
    virtual std::unique_ptr<clipboard::Backend> MakeClipboardBackend(clipboard::EventLoop& loop) = 0;
};

// Null unless a test installed one.
Interceptor* ActiveInterceptor();
void InstallInterceptor(Interceptor* interceptor);
