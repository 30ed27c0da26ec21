#pragma once

// Helpers for the tests under a headless sway: the compositor the test
// program brought up, and other programs on its clipboard. Programs the
// tests start find the compositor through the environment.

#include "e2e/e2e_support.h"
#include "e2e/headless_sway.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>

namespace e2e {

// The compositor of this test program; null when it did not come up.
HeadlessSway* Sway();
std::string SwayProblem();

// Another program holding the clipboard with `bytes` as `type` (wl-copy
// picks text types itself when none is given), until it ends.
class CopiedBy {
public:
    explicit CopiedBy(const std::string& bytes, const std::string& type = {});
    void End() { m_owner->Kill(); }

private:
    TempDir m_dir;
    std::unique_ptr<Process> m_owner;
};

}

// sway will not run as root; the tests run as an ordinary user.
#define REQUIRE_SWAY()                                                   \
    do {                                                                 \
        if (geteuid() == 0)                                              \
            GTEST_SKIP() << "sway does not run as root";                 \
        ASSERT_NE(e2e::Sway(), nullptr) << e2e::SwayProblem();           \
    } while (false)
