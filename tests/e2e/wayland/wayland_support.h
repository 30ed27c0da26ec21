#pragma once

// Helpers for the tests under a headless sway: the compositor the test
// program brought up, and other programs on its clipboard. Programs the
// tests start find the compositor through the environment.

#include "e2e/e2e_support.h"
#include "e2e/headless_sway.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace e2e {

// The compositor of this test program; null when it did not come up.
HeadlessSway* Sway();
std::string SwayProblem();

// Another program holding the clipboard with `bytes` as `type` (wl-copy
// picks text types itself when none is given), until it ends.
class CopiedBy {
public:
    explicit CopiedBy(const std::string& bytes, const std::string& type = {});
    ~CopiedBy() { End(); }
    CopiedBy(const CopiedBy&) = delete;
    CopiedBy& operator=(const CopiedBy&) = delete;
    void End();

private:
    TempDir m_dir;
    std::string m_name; // of the copied file, this copy's alone
    std::unique_ptr<Process> m_owner;
};

// Waits until the clipboard offers text, as it does once the program a
// CopiedBy started has taken it; false when it never does.
bool WaitForTextOnClipboard();

}

// sway refuses to run as root: these tests run as an ordinary user.
#define REQUIRE_SWAY()                                         \
    do {                                                       \
        ASSERT_UNPRIVILEGED();                                 \
        ASSERT_NE(e2e::Sway(), nullptr) << e2e::SwayProblem(); \
    } while (false)
