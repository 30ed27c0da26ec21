#pragma once

// The one way the tests wait for something to happen.

#include <chrono>
#include <functional>
#include <source_location>
#include <string>

// How long a test waits for another program by default: generous, since a
// loaded two-core machine can take many seconds for what an idle one does
// at once. A wait that holds costs only the time until it holds.
inline constexpr std::chrono::milliseconds kWaitDeadline = std::chrono::seconds(30);

// Checks `condition` until it holds or `timeout` has passed; false on
// timeout, after saying on the standard error what it waited for (`what`,
// and where it was called) and how long; a zero timeout is one look.
// Between checks the test's own Qt events are handled (when the test has an
// application object), so in-process windows go on working while the test
// waits on them or on another process.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kWaitDeadline,
    std::source_location where = std::source_location::current());
bool WaitUntil(const std::string& what, const std::function<bool()>& condition,
    std::chrono::milliseconds timeout = kWaitDeadline, std::source_location where = std::source_location::current());

// Checks that `condition` stays false for all of `period`: true when it
// did. For what must not happen, where giving up is the expected end.
bool StaysFalseFor(const std::function<bool()>& condition, std::chrono::milliseconds period);
