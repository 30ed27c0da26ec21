#pragma once

// The thread's message loop, in plain C++ types. Private to the Win32
// backend.

#include "platform/win32/native_window.h"

#include <chrono>
#include <functional>

namespace win32 {

// The message loop: every message of a dialog goes through the dialog
// manager first, for Tab, Enter, Esc and mnemonics.
int RunLoop();
void Quit(int exitCode);
// Runs `task` from the loop after what waits there already, or once `delay`
// has passed, also while the thread's queue is full; false when no window to
// post to can be made.
bool Post(std::function<void()> task, std::chrono::milliseconds delay = {});
// Shows `dialog` with its owner disabled, calls `shown`, and runs the loop until `ended`
// says so after a message. False when the loop was told to quit meanwhile
// (the quit is then left for the outer loop).
bool RunModal(Handle dialog, const std::function<void()>& shown, const std::function<bool()>& ended);

}
