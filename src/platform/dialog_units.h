#pragma once

// Dialog units, in which templates give positions and sizes: a quarter of the
// dialog font's average character width across, an eighth of its height down.

#include "platform/types.h"

// The average character width and the height of a dialog's font, in pixels.
struct DialogBaseUnits {
    int x;
    int y;
};

// The template's rectangle in pixels, each value rounded to the nearest
// pixel, halves away from zero, as the old platform's MulDiv did.
RECT DialogUnitsToPixels(DialogBaseUnits base, int x, int y, int width, int height);
