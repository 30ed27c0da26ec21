// Dialog units to pixels, rounded as the old platform rounded them: a
// template laid out there lands on the same pixels here.

#include "platform/dialog_units.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogUnits, ScaleByTheFontAndRoundHalvesAwayFromZero)
{
    struct Case {
        DialogBaseUnits base;
        int x, y, width, height;
        RECT pixels;
    };
    const Case cases[] = {
        { { 6, 13 }, 0, 0, 0, 0, { 0, 0, 0, 0 } },
        { { 6, 13 }, 4, 8, 4, 8, { 6, 13, 12, 26 } },
        { { 6, 13 }, 5, 20, 5, 20, { 8, 33, 16, 66 } },     // 7.5 and 32.5 round up
        { { 6, 13 }, -5, -20, 1, 1, { -8, -33, -6, -31 } }, // and -7.5, -32.5 down
        { { 7, 16 }, 339, 194, 1, 3, { 593, 388, 595, 394 } },
        { { 8, 16 }, 3, 3, 3, 3, { 6, 6, 12, 12 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.base.x) + "x" + std::to_string(c.base.y) + " at " + std::to_string(c.x) + ","
            + std::to_string(c.y));
        RECT pixels = DialogUnitsToPixels(c.base, c.x, c.y, c.width, c.height);
        EXPECT_EQ(pixels.left, c.pixels.left);
        EXPECT_EQ(pixels.top, c.pixels.top);
        EXPECT_EQ(pixels.right, c.pixels.right);
        EXPECT_EQ(pixels.bottom, c.pixels.bottom);
    }
}

}
