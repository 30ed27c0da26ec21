#pragma once

// The rules of the one-copy-per-user guard (see platform/instance.h) that
// need no toolkit: the private directory where copies meet, the names of
// their files there, the lock the running copy holds, and who may talk to
// it. Private to the platform layer.

#include <string>

// `name` as a file name: ASCII letters in lower case, digits, '-', '_' and
// '.' kept, every other byte '_'; "copy" goes in front of an empty name or
// one that would start with a dot.
std::string SafeFileName(const std::string& name);

// The files of the copies named `name` in their meeting directory.
struct MeetingFiles {
    std::string lock;
    std::string socket;
};
MeetingFiles MeetingFilesIn(const std::string& directory, const std::string& name);

// Whether a local socket can be made at `path`: the system takes socket
// paths only up to a short, fixed length.
bool FitsASocket(const std::string& path);

// A local socket listening at `path`, made there directly and open to this
// user alone before it listens, whatever the umask; whatever was at `path`
// is replaced. -1 when it cannot be made.
int ListenPrivately(const std::string& path);

// The first line the running copy says to each later one; it names the
// program, so that copies of different programs do not take each other for
// their own.
std::string GreetingLine(const std::string& name);

enum class LockState {
    Held,          // by this process, for as long as `fd` stays open
    HeldByAnother, // another copy is running
    Unavailable,   // no lock can be had at all
};
// `fd` is the lock file's descriptor while Held, else -1.
LockState TakeLock(const std::string& path, int& fd);

// Whether the process at the other end of the connected local socket `fd`
// runs as this process's user; false when that cannot be told.
bool PeerIsThisUser(int fd);
