#pragma once

// Two clipboards watched as one: a Wayland compositor's and its XWayland's
// X11 clipboard, where the compositor does not pass every X11 copy on to
// Wayland (sway and KDE do not while a Wayland window has the focus).
// Private to the platform layer.

#include "platform/clipboard_backend.h"

#include <memory>

namespace clipboard {

// Every change of either is a change of the pair, its time put on one
// clock, so that the shared rules see a copy that reaches both (the
// compositor passing it on) as one taken over at once; while one side's
// copy is being read, the other side's changes wait. What owns the
// clipboard now is what changed last.
std::unique_ptr<Backend> MakePairedBackend(EventLoop& loop, std::unique_ptr<Backend> first, std::unique_ptr<Backend> second);

}
