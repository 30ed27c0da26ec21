#include "platform/file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// A write past the file-size limit must fail like a full disk instead of
// ending the program. Set at every open rather than once, so that no other
// code restoring the default can undo it.
void IgnoreFileSizeSignal()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

int OpenFlags(UINT style)
{
    int flags = O_CLOEXEC;
    if (style & OF_READWRITE)
        flags |= O_RDWR;
    else if (style & OF_WRITE)
        flags |= O_WRONLY;
    else if (style & OF_CREATE)
        flags |= O_RDWR; // a file is created to be written
    else
        flags |= O_RDONLY;
    if (style & OF_APPEND)
        flags |= O_APPEND;
    if (style & OF_CREATE)
        flags |= O_CREAT | O_EXCL;
    return flags;
}

} // namespace

HFILE OpenFile(LPCSTR fileName, OFSTRUCT* info, UINT style)
{
    IgnoreFileSizeSignal();
    if (info) {
        info->nErrCode = 0;
        size_t length = fileName ? strnlen(fileName, sizeof info->szPathName - 1) : 0;
        if (length > 0)
            std::memcpy(info->szPathName, fileName, length);
        info->szPathName[length] = '\0';
    }

    int fd = -1;
    if (!fileName || !*fileName) {
        errno = ENOENT;
    } else {
        do
            fd = open(fileName, OpenFlags(style), 0666);
        while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) {
        if (info)
            info->nErrCode = static_cast<WORD>(errno);
        return HFILE_ERROR;
    }
    return fd;
}

long _llseek(HFILE file, long offset, int origin)
{
    int whence;
    switch (origin) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: errno = EINVAL; return -1;
    }
    off_t position = lseek(file, offset, whence);
    return position < 0 ? -1 : static_cast<long>(position);
}

// One write() only: with O_APPEND the kernel then places the whole block at
// the end in one piece, where a loop over partial writes could let another
// appender's data land in the middle of it. A short count is the caller's to
// judge.
long _lwrite(HFILE file, const char* data, size_t count)
{
    if (count > SSIZE_MAX)
        count = SSIZE_MAX;
    ssize_t written;
    do
        written = write(file, data, count);
    while (written < 0 && errno == EINTR);
    return written < 0 ? -1 : static_cast<long>(written);
}

BOOL _lflush(HFILE file)
{
    return fsync(file) == 0 ? TRUE : FALSE;
}

BOOL _lchsize(HFILE file, long length)
{
    if (length < 0) {
        errno = EINVAL;
        return FALSE;
    }
    int result;
    do
        result = ftruncate(file, length);
    while (result < 0 && errno == EINTR);
    return result == 0 ? TRUE : FALSE;
}

HFILE _lclose(HFILE file)
{
    return close(file) == 0 ? 0 : HFILE_ERROR;
}
