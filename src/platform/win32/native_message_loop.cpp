// The message loop: every message of a program dialog goes through the
// dialog manager first; a modal dialog runs a loop of its own.

#include "platform/win32/native_message_loop.h"

#include "platform/win32/event_loop_win32.h"
#include "platform/win32/native_handles.h"

namespace win32 {

namespace {

// Tab, Enter, Esc and mnemonics for the program's dialogs.
bool DialogTakes(MSG& message)
{
    HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    return IsProgramDialog(root) && IsDialogMessageW(root, &message);
}

}

int RunLoop()
{
    MSG message;
    for (;;) {
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0)
            return static_cast<int>(message.wParam);
        if (got == -1)
            return 1;
        if (!DialogTakes(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

void Quit(int exitCode) { PostQuitMessage(exitCode); }

bool Post(std::function<void()> task, std::chrono::milliseconds delay) { return LoopTasks().Post(std::move(task), delay); }

bool RunModal(Handle dialog, const std::function<void()>& shown, const std::function<bool()>& ended)
{
    HWND hwnd = Hwnd(dialog);
    if (ended())
        return true;
    HWND owner = GetWindow(hwnd, GW_OWNER);
    bool disabled = owner && IsWindowEnabled(owner);
    if (disabled)
        EnableWindow(owner, FALSE);
    if (!IsWindowVisible(hwnd))
        ShowWindow(hwnd, SW_SHOW);
    shown();
    bool quit = false;
    MSG message;
    while (!ended() && IsWindow(hwnd)) {
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(message.wParam));
            quit = true;
            break;
        }
        if (got == -1)
            break;
        if (!DialogTakes(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // The owner is enabled again before the dialog goes, so that it, not
    // another program, becomes the active window.
    if (disabled)
        EnableWindow(owner, TRUE);
    if (IsWindow(hwnd))
        ShowWindow(hwnd, SW_HIDE);
    return !quit;
}

}
