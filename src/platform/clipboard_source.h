#pragma once

// Where the clipboard's changes come from: the desktop's backend on the
// toolkit's event loop (clipboard_backend.h's ToolkitEventLoop), or the
// stand-in a test puts in its place. Private to the platform layer.

#include "platform/clipboard_backend.h"

#include <memory>

namespace clipboard {

// The backend the clipboard is watched through: a test's stand-in where
// one is installed and makes one, else the desktop's (MakeBackend).
std::unique_ptr<Backend> MakeWatchedBackend(EventLoop& loop);

// True once each time a test has put a new clipboard in place since the
// last call: the viewer chain is then made anew.
bool StandInClipboardChanged();

}
