#pragma once

// The one way the tests wait for something to happen.

#include <chrono>
#include <functional>

// Checks `condition` until it holds or `timeout` has passed; false on
// timeout. Between checks the test's own Qt events are handled (when the
// test has an application object), so in-process windows go on working
// while the test waits on them or on another process.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));
