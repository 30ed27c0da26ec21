#pragma once

// The Win32 calls behind the running copy, in plain C++ types. Private to
// the Win32 backend.

#include "platform/win32/native_window.h"

#include <string>
#include <string_view>

namespace win32 {

enum class LockState { Ours, HeldByAnother, Unavailable };

// A named mutex in the session's own namespace, one per user and `name`:
// Ours when this process made it, with `lock` its handle to close.
LockState TakeSessionLock(const std::wstring& name, Handle& lock);
void ReleaseLock(Handle lock);

// A dialog of another process of this program whose caption is exactly
// `caption`; 0 when there is none.
Handle FindPeerDialog(const std::wstring& caption);
// Hands `request` to the peer's window and waits at most a few seconds for
// its answer; true when it showed a window. The peer may then take the
// foreground, which this process, started by the user, may give.
bool SendShowRequest(Handle window, std::string_view request);

}
