/*
 * Gives the copies of a program run by one user a private place to find each other: a directory
 * with a lock file and a local socket in it. The directory is chosen first, the file names follow
 * from it, and the lock tells which copy is the running one. Only the holder of the lock may call
 * ListenPrivately, since that removes the socket at the path even if a live copy is using it.
 */
#include "platform/posix/instance_guard.h"

#include "platform/ascii.h"
#include "platform/instance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Any permission bit for group or others fails the test. Without followLink a symbolic link is
// examined itself and so is no directory.
static bool IsPrivateDirectory(const std::string& path, bool followLink)
{
    struct stat info {};
    int result = followLink ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
    return result == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// "My App" becomes "my_app", ".x" becomes "copy.x"; a letter of two UTF-8 bytes becomes two
// underscores.
std::string SafeFileName(const std::string& name)
{
    std::string safe;
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        safe += plain ? LowerAscii(c) : '_';
    }
    return safe.empty() || safe[0] == '.' ? "copy" + safe : safe;
}

std::string PrivateRuntimeDirectory(const std::string& name)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && IsPrivateDirectory(runtime, true) && FitsASocket(MeetingFilesIn(runtime, name).socket))
        return runtime;
    // The user's id keeps different users apart in the shared /tmp.
    std::string own = "/tmp/" + SafeFileName(name) + "-" + std::to_string(geteuid());
    if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // mkdir also passes when the name already exists, so the owner, mode and kind are checked
    // here; an empty result means there is no place to meet.
    return IsPrivateDirectory(own, false) ? own : std::string();
}

MeetingFiles MeetingFilesIn(const std::string& directory, const std::string& name)
{
    std::string base = directory + "/" + SafeFileName(name);
    return { base + ".lock", base + ".socket" };
}

static bool SocketAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    // An equal size is refused too, which leaves a zero byte after the path. With 108 bytes, as on
    // Linux, 107 fit.
    if (path.empty() || path.size() >= sizeof address.sun_path || path.find('\0') != std::string::npos)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

bool FitsASocket(const std::string& path)
{
    sockaddr_un address;
    return SocketAddress(path, address);
}

int ListenPrivately(const std::string& path)
{
    sockaddr_un address;
    if (!SocketAddress(path, address))
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // bind() fails on a name that exists, even when nobody listens there.
    unlink(path.c_str()); // left by a copy that crashed
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    // Nobody can connect until it listens, so the mode the umask gave the
    // new file is never open to anyone.
    if (chmod(path.c_str(), 0600) != 0 || listen(fd, SOMAXCONN) != 0) {
        unlink(path.c_str());
        close(fd);
        return -1;
    }
    return fd;
}

std::string GreetingLine(const std::string& name) { return SafeFileName(name) + "-windows 1\n"; }

// The kernel drops the lock when the descriptor closes, also after a crash, so a lock file left
// behind does no harm.
LockState TakeLock(const std::string& path, int& fd)
{
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return LockState::Unavailable;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        return LockState::Held;
    bool heldByAnother = errno == EWOULDBLOCK;
    close(fd);
    fd = -1;
    return heldByAnother ? LockState::HeldByAnother : LockState::Unavailable;
}

// The kernel recorded these credentials when the connection was made; the other side does not send
// them itself.
bool PeerIsThisUser(int fd)
{
    struct ucred peer {};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == geteuid();
}
