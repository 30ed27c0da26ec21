#include "platform/posix/file_system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>

#include <unistd.h>

std::string DirectoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The first write() asks for everything: with O_APPEND the kernel then puts
// the whole block at the end in one piece. Only what a write leaves over
// (a signal, a full disk, more than one call can take) needs another.
size_t WriteAll(int fd, const char* data, size_t count)
{
    size_t done = 0;
    while (done < count) {
        ssize_t written = write(fd, data + done, std::min<size_t>(count - done, SSIZE_MAX));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += static_cast<size_t>(written);
    }
    return done;
}

void IgnoreFileSizeSignal()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}
