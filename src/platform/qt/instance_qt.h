#pragma once

// The running copy's channel on Qt, for an end that skips the program's own
// teardown (the display gone): private to the Qt backend.

namespace qtbackend {

// Removes the channel's socket, so that nothing of this copy is left where
// later copies meet; the lock goes with the process. Only for the moment
// before the process ends.
void StopAnsweringNow();

}
