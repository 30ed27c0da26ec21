#pragma once

// Tests that need a real X server skip, saying so, when there is none.

#include <gtest/gtest.h>

// True when DISPLAY names an X server that answers, and the test program's
// own windows (if it has an application object) are on it rather than on
// the offscreen platform.
bool XServerAvailable();

// In a test body or SetUp: skips the test when XServerAvailable() is false.
#define SKIP_WITHOUT_X_SERVER()                     \
    do {                                            \
        if (!XServerAvailable())                    \
            GTEST_SKIP() << "needs an X server";    \
    } while (false)
