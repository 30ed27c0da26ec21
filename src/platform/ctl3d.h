#pragma once

// The 3-D look of dialogs: a library that reports its version and, once an
// instance is registered and auto-subclassed, gives every dialog and message
// box of that instance one consistent look.

#include "platform/types.h"

// The library's version, major number in the high byte (0x0231 is 2.31).
WORD Ctl3dGetVer();
BOOL Ctl3dRegister(HINSTANCE instance);
BOOL Ctl3dAutoSubclass(HINSTANCE instance);
// Takes the look away again; harmless for an instance never registered.
BOOL Ctl3dUnregister(HINSTANCE instance);
