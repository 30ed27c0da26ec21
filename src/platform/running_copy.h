#pragma once

// The layer's bookkeeping of the program's running copy (see
// platform/instance.h and the running-copy calls of platform/toolkit.h):
// whether this process claimed the lock (RunningCopy::Claim), and the
// running copy's windows in another process as handles in this one, the
// focus noted for the next show and the show request that carries it. The
// backend keeps only the lock and the conversation with the running copy:
// it provides the three calls below marked so and tells this bookkeeping
// when its channels go. Private to the platform layer.

#include "platform/instance.h"
#include "platform/show_request.h"
#include "platform/types.h"

#include <string>

namespace runningcopy {

// Provided by the backend: takes the lock that the running copy holds and,
// when it is this process's now, answers later copies through `channel`.
// False only when another copy holds it: where no lock can be had (nor a
// private place to meet) this copy runs unguarded, since it cannot tell
// whether another one runs. Asked once per channel.
bool ClaimLock(RunningCopy::Channel& channel);
// Provided by the backend: whether the running copy behind `channel` has a
// top-level window captioned `caption` now. Only asked for a caption a
// request can name, of a channel that failed to claim the lock.
bool PeerHasWindow(RunningCopy::Channel& channel, const std::string& caption);
// Provided by the backend: sends `request` (see platform/show_request.h) to
// the running copy behind `channel` for its window `caption`; true when the
// copy showed it.
bool SendShowRequest(RunningCopy::Channel& channel, const std::string& caption, const std::string& request);

// `channel` goes: so do the handles that stand for windows behind it.
void ForgetChannel(RunningCopy::Channel& channel);

// The running copy's side of a show request: shows this process's top-level
// window that `request` names, focusing it first when asked. False when
// there is no such window.
bool AnswerShowRequest(const ShowRequest& request);

}
