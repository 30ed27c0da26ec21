#pragma once

// The X server's CLIPBOARD selection, read over a connection of its own.
// Private to the platform layer.

#include "platform/clipboard_backend.h"

#include <functional>
#include <memory>

struct xcb_connection_t;

namespace clipboard {

// Null when the X server cannot be reached or lacks the XFIXES extension.
// `toolkit` is the connection the program's own windows live on (or null).
// While FetchNow waits, the toolkit cannot answer for a clipboard that one
// of its windows owns, so such a clipboard is read through `readOwn`.
std::unique_ptr<Backend> MakeX11Backend(EventLoop& loop, xcb_connection_t* toolkit, std::function<Contents()> readOwn);

}
