#pragma once

// The backend's side of windows that belong to the running copy of the
// program (see platform/instance.h): handles in this process that stand for
// them, and what ShowWindow and SetFocus do with such a handle.

#include "platform/types.h"

namespace qtbackend {

// A window of a running copy that this process failed to claim the lock
// from, by exact caption; 0 when there is none or it cannot be reached.
HWND FindRunningCopyWindow(LPCSTR caption);
bool IsRunningCopyWindow(HWND handle);
// Asks the running copy to show its window with `showCommand`; the focus
// that SetFocus asked for goes with it. TRUE when the copy did so.
BOOL ShowRunningCopyWindow(HWND handle, int showCommand);
// Noted, and sent along with the next ShowWindow of that window: one request
// brings a window forward.
void FocusRunningCopyWindow(HWND handle);

}
