#pragma once

// One running copy of a program per user. The running copy holds a lock that
// the system lets go of when the copy ends, however it ends, and answers
// later copies on a local channel that only the same user can reach: they may
// find its windows by caption and ask it to show one of them.

#include "platform/types.h"

#include <memory>
#include <string>

// The directory where a user's running copies meet: $XDG_RUNTIME_DIR when it
// is a directory of the user's that nobody else may enter and short enough
// to hold their socket, otherwise /tmp/<name>-<uid>, made when missing and
// used only when it is such a directory. Empty when neither is.
std::string PrivateRuntimeDirectory(const std::string& name);

class RunningCopy {
public:
    explicit RunningCopy(const std::string& name);
    ~RunningCopy(); // lets go of the lock and stops answering
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;

    // TRUE when this process is now the running copy and answers later ones;
    // also TRUE, unguarded, when there is no private directory to meet in.
    // FALSE when another copy holds the lock.
    BOOL Claim();

    // After a failed Claim: the running copy's top-level window whose caption
    // is exactly `caption`, as a handle in this process that ShowWindow and
    // SetFocus act on; 0 when the copy has no such window or does not answer.
    HWND FindWindow(LPCSTR caption);

    struct Channel;

private:
    enum class Claimed { NotYet, ByThisCopy, ByAnother };

    std::unique_ptr<Channel> m_channel;
    Claimed m_claimed = Claimed::NotYet;
};
