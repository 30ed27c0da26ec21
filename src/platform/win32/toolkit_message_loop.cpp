// The message loop on Win32: posted tasks and the quit message go through
// the thread's message queue; a modal dialog runs a loop of its own until
// EndDialog.

#include "platform/toolkit.h"
#include "platform/win32/native_message_loop.h"
#include "platform/win32/toolkit_widgets.h"
#include "platform/window.h"

using namespace win32;

namespace {

bool g_loopRunning = false;

}

namespace toolkit {

int RunMessageLoop()
{
    g_loopRunning = true;
    int exitCode = win32::RunLoop();
    g_loopRunning = false;
    return exitCode;
}

bool Post(std::function<void()> task, std::chrono::milliseconds delay) { return win32::Post(std::move(task), delay); }

// The system tells of what the backend waits for (the clipboard's changes)
// through window messages: no descriptor is ever given to watch.
void Watch(int, std::function<void()>) { }
void Unwatch(int) { }

int RunModal(HWND dialog)
{
    Widget* frame = WidgetOf(dialog);
    if (!frame)
        return -1;
    frame->modalEnded = false;
    frame->modalResult = 0;
    win32::RunModal(
        frame->window,
        [dialog] {
            // Asked for while the dialog was being made; given once it shows.
            Widget* shown = WidgetOf(dialog);
            if (shown && shown->pendingFocus) {
                HWND focus = shown->pendingFocus;
                shown->pendingFocus = 0;
                if (win32::Handle control = NativeOf(focus))
                    win32::FocusControl(shown->window, control);
            }
        },
        [dialog] {
            Widget* running = WidgetOf(dialog);
            return !running || running->modalEnded;
        });
    Widget* ended = WidgetOf(dialog);
    return ended ? ended->modalResult : 0;
}

void EndMessageLoop(int exitCode)
{
    if (g_loopRunning)
        win32::Quit(exitCode);
}

void EndModal(HWND dialog, int result)
{
    Widget* frame = WidgetOf(dialog);
    if (!frame)
        return;
    frame->modalEnded = true;
    frame->modalResult = result;
}

}
