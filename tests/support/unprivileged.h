#pragma once

// Root passes every permission check, so tests that rely on one are named
// Unprivileged* (see tests/CMakeLists.txt) and scripts/test.sh runs them as
// an unprivileged user. Run as root anyway, they fail rather than pass on
// nothing.

#include <gtest/gtest.h>

#include <unistd.h>

#define ASSERT_UNPRIVILEGED() \
    ASSERT_NE(geteuid(), 0u) << "root passes every permission check: run this test as an unprivileged user, as scripts/test.sh does"
