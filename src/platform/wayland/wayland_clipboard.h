#pragma once

// The Wayland compositor's clipboard, watched through the data-control
// protocol over a connection of its own: every copy is heard of, whichever
// window has the keyboard focus. Private to the platform layer.

#include "platform/clipboard_backend.h"

#include <memory>
#include <string>

namespace clipboard {

// Null when there is no Wayland session or its compositor offers no
// data-control protocol; `why` then says which, in words for the user.
std::unique_ptr<Backend> MakeWaylandBackend(EventLoop& loop, std::string& why);

}
