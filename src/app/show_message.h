#pragma once

// The message box of start-up, before the main window exists.

#include "platform/types.h"

// Formats the text printf-style into 256 bytes (a longer text is cut) and
// shows it with `caption` and an OK button, no icon, owned by whatever window
// is active; the focus goes back where it was. Returns the box's result.
int ShowMessage(LPCSTR caption, LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
