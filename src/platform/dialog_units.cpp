/*
 * Turns a dialog template's rectangle into pixels, scaling each value on its own so that equal
 * sizes stay equal wherever they stand.
 */
#include "platform/dialog_units.h"

static int Scale(int value, int numerator, int denominator)
{
    long long product = static_cast<long long>(value) * numerator;
    // Integer division drops the fraction, so half the divisor is added first, with the product's
    // sign: 18 / 4 becomes 20 / 4 = 5, and -18 / 4 becomes -5.
    return static_cast<int>((product + (product >= 0 ? denominator / 2 : -denominator / 2)) / denominator);
}

RECT DialogUnitsToPixels(DialogBaseUnits base, int x, int y, int width, int height)
{
    int left = Scale(x, base.x, 4);
    int top = Scale(y, base.y, 8);
    return { left, top, left + Scale(width, base.x, 4), top + Scale(height, base.y, 8) };
}
