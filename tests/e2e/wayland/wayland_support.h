#pragma once

// Helpers for the tests under a headless sway: the compositor the test
// program brought up, and other programs run in the background against it.

#include "e2e/e2e_support.h"
#include "e2e/headless_sway.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace e2e {

// The compositor of this test program; null when it did not come up.
HeadlessSway* Sway();
std::string SwayProblem();

// A command run in the background under the compositor, ended by its pid
// at the end of its scope (if it has not ended by itself).
class BackgroundCommand {
public:
    explicit BackgroundCommand(const std::string& command);
    ~BackgroundCommand();
    BackgroundCommand(const BackgroundCommand&) = delete;
    BackgroundCommand& operator=(const BackgroundCommand&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Running();
    void End();

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
};

// Another program holding the clipboard with `bytes` as `type` (wl-copy
// picks text types itself when none is given), until it ends.
class CopiedBy {
public:
    explicit CopiedBy(const std::string& bytes, const std::string& type = {});
    bool Running() { return m_owner.Running(); }
    void End() { m_owner.End(); }

private:
    TempDir m_dir;
    BackgroundCommand m_owner;
};

}

// sway will not run as root; the tests run as an ordinary user.
#define REQUIRE_SWAY()                                                   \
    do {                                                                 \
        if (geteuid() == 0)                                              \
            GTEST_SKIP() << "sway does not run as root";                 \
        ASSERT_NE(e2e::Sway(), nullptr) << e2e::SwayProblem();           \
    } while (false)
