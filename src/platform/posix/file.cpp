/*
 * Opens, reads, writes, renames and deletes files through POSIX and Linux calls. An HFILE is the
 * plain file descriptor, so nothing is kept here between calls, and the caller ends what OpenFile
 * began with _lclose or CloseAndDelete. A new file is sure to outlast a crash only once both its
 * bytes and its name are on disk: FlushToDisk while it is open, then FlushNameToDisk for its
 * folder.
 */
#include "platform/file.h"

#include "platform/c_buffer.h"
#include "platform/posix/file_system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// OF_READWRITE is tested first, so it wins when OF_WRITE is set as well; with no access bit and no
// OF_CREATE the file is opened for reading.
int OpenFlags(UINT style, const FileOpenOptions& options)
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
    if (options.append)
        flags |= O_APPEND;
    // O_EXCL makes creation fail with EEXIST when the name is taken, so an existing file is never
    // opened or emptied this way.
    if (style & OF_CREATE)
        flags |= O_CREAT | O_EXCL;
    // Without this, opening a FIFO for reading would wait until some process opened it for
    // writing.
    if (options.plainFileOnly)
        flags |= O_NONBLOCK;
    return flags;
}

} // namespace

HFILE OpenFile(LPCSTR fileName, OFSTRUCT* info, UINT style, const FileOpenOptions& options)
{
    // The write and truncate calls below do not do this themselves; they rely on the file having
    // come through here.
    IgnoreFileSizeSignal();
    if (info) {
        info->nErrCode = 0;
        std::string_view name = fileName ? std::string_view(fileName, strnlen(fileName, sizeof info->szPathName)) : "";
        CopyCut(name, info->szPathName, sizeof info->szPathName);
    }

    int fd = -1;
    if (!fileName || !*fileName) {
        // Each failing path leaves its reason in errno, which the end of the function copies into
        // nErrCode.
        errno = ENOENT;
    } else if (style & OF_DELETE) {
        // Nothing is opened for OF_DELETE: the 0 means success and is not a descriptor to close.
        if (unlink(fileName) == 0)
            return 0;
    } else {
        do
            fd = open(fileName, OpenFlags(style, options), options.ownerOnly ? 0600 : 0666);
        while (fd < 0 && errno == EINTR);
        // The settings folder is made by the first file written there, a
        // setting or the list's record, whichever comes first.
        if (fd < 0 && errno == ENOENT && (style & OF_CREATE) && MakeSettingsFolderFor(fileName)) {
            // Tried again only after the folder was made, and only for OF_CREATE, so a failed read
            // never creates a folder.
            do
                fd = open(fileName, OpenFlags(style, options), options.ownerOnly ? 0600 : 0666);
            while (fd < 0 && errno == EINTR);
        }
        struct stat status = {};
        if (fd >= 0 && options.plainFileOnly) {
            if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
                // When fstat itself failed, status is still all zero and the reason becomes
                // EINVAL. It is put in errno after the close, which may set errno itself.
                int why = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
                close(fd);
                fd = -1;
                errno = why;
            } else {
                // Only the open was not to wait; reads and writes of a plain
                // file never do anyway.
                fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            }
        }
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

// Goes on after short reads, so fewer than `count` bytes mean the end of the file or an error
// after some bytes came in. -1 is returned only when an error struck before the first byte.
long _lread(HFILE file, char* buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        ssize_t got = read(file, buffer + done, std::min<size_t>(count - done, SSIZE_MAX));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return done > 0 ? static_cast<long>(done) : -1;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<long>(done);
}

long _lwrite(HFILE file, const char* data, size_t count)
{
    size_t done = WriteAll(file, data, count);
    // A write cut short reports the bytes that went out, so callers must compare the result with
    // `count`, not just look for -1.
    return done == 0 && count > 0 ? -1 : static_cast<long>(done);
}

long WriteGathered(HFILE file, std::span<const std::string_view> pieces)
{
    // writev refuses more than IOV_MAX pieces in one call; longer lists go out in several rounds.
    constexpr size_t kMaxPieces = IOV_MAX;
    iovec gathered[kMaxPieces];
    size_t done = 0;
    size_t next = 0;      // the first piece not yet gathered
    size_t skip = 0;      // bytes of that piece already written
    while (next < pieces.size()) {
        size_t count = 0;
        for (size_t i = next; i < pieces.size() && count < kMaxPieces; ++i) {
            std::string_view piece = i == next ? pieces[i].substr(skip) : pieces[i];
            if (piece.empty())
                continue;
            gathered[count++] = { const_cast<char*>(piece.data()), piece.size() };
        }
        // Only empty pieces are left. Going on would make writev return 0, which is taken for a
        // failure below.
        if (count == 0)
            break;
        ssize_t written = writev(file, gathered, static_cast<int>(count));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return done > 0 ? static_cast<long>(done) : -1;
        done += static_cast<size_t>(written);
        // Step over what went out; a piece cut short is taken up again at its rest.
        for (size_t left = static_cast<size_t>(written); left > 0 && next < pieces.size();) {
            size_t rest = pieces[next].size() - skip;
            if (left < rest) {
                skip += left;
                left = 0;
            } else {
                left -= rest;
                ++next;
                skip = 0;
            }
        }
        while (next < pieces.size() && pieces[next].size() == skip) {
            ++next;
            skip = 0;
        }
    }
    return static_cast<long>(done);
}

BOOL FlushToDisk(HFILE file)
{
    return fsync(file) == 0 ? TRUE : FALSE;
}

void StartFlushToDisk(HFILE file)
{
    // Offset 0 and length 0 cover the whole file. This only starts the writing of its changed
    // pages and neither waits for them nor flushes metadata, so it cannot stand in for
    // FlushToDisk.
    sync_file_range(file, 0, 0, SYNC_FILE_RANGE_WRITE);
}

BOOL TruncateFile(HFILE file, long length)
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
    // Not repeated on EINTR: Linux has already freed the descriptor by then, and a second close
    // could hit one that another thread has just opened.
    return close(file) == 0 ? 0 : HFILE_ERROR;
}

// The descriptor is given up whatever happens; the result tells only whether the name was deleted.
BOOL CloseAndDelete(HFILE file, LPCSTR fileName)
{
    if (!fileName || !*fileName) {
        close(file);
        errno = ENOENT;
        return FALSE;
    }
    // Deleted while still open, the name goes at once and the file's pages
    // and blocks only at the last close: milliseconds for a large file,
    // spent on a thread of their own.
    bool deleted = unlink(fileName) == 0;
    // Kept because starting the thread or closing here may change errno before the caller reads
    // it.
    int why = errno;
    try {
        std::thread([file] { close(file); }).detach();
    } catch (const std::system_error&) {
        // No thread could be started, so the close is done here and the caller waits for it.
        close(file);
    }
    errno = why;
    return deleted ? TRUE : FALSE;
}

BOOL GetFileIdentity(HFILE file, FileIdentity* identity)
{
    struct stat status = {};
    if (!identity || fstat(file, &status) != 0)
        return FALSE;
    // Inode numbers are unique only within one device, so both values must match for two handles
    // to be the same file.
    identity->volume = static_cast<unsigned long long>(status.st_dev);
    identity->index = static_cast<unsigned long long>(status.st_ino);
    return TRUE;
}

BOOL FlushNameToDisk(LPCSTR fileName)
{
    if (!fileName || !*fileName) {
        errno = ENOENT;
        return FALSE;
    }
    int folder = open(DirectoryOf(fileName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return FALSE;
    bool flushed = fsync(folder) == 0;
    close(folder);
    return flushed ? TRUE : FALSE;
}

BOOL RenameFile(LPCSTR existingName, LPCSTR newName)
{
    if (!existingName || !newName || !*existingName || !*newName) {
        errno = ENOENT;
        return FALSE;
    }
    if (renameat2(AT_FDCWD, existingName, AT_FDCWD, newName, RENAME_NOREPLACE) == 0)
        return TRUE;
    // EINVAL and ENOSYS are how a file system or kernel without RENAME_NOREPLACE answers; other
    // errors, EEXIST among them, are final.
    if (errno != EINVAL && errno != ENOSYS)
        return FALSE;
    // A file system that cannot refuse to replace: look first.
    struct stat status = {};
    // lstat looks at a symbolic link itself, so a link that leads nowhere still counts as a taken
    // name.
    if (lstat(newName, &status) == 0) {
        errno = EEXIST;
        return FALSE;
    }
    return rename(existingName, newName) == 0 ? TRUE : FALSE;
}

BOOL RenameReplacing(LPCSTR existingName, LPCSTR newName)
{
    if (!existingName || !newName || !*existingName || !*newName) {
        errno = ENOENT;
        return FALSE;
    }
    return rename(existingName, newName) == 0 ? TRUE : FALSE;
}

// In /tmp, "./a//b/" becomes "/tmp/a/b/": empty and "." parts are dropped. ".." is kept, since
// cutting it together with the part before would be wrong where that part is a symbolic link.
// Nothing needs to exist at the path.
std::string FullPath(LPCSTR name)
{
    std::string_view relative = name ? name : "";
    if (relative.empty() || relative.front() == '/')
        return std::string(relative);
    char* current = getcwd(nullptr, 0);
    // Without a current directory the name is returned as given, still relative.
    if (!current)
        return std::string(relative);
    std::string path = current;
    std::free(current);
    while (!relative.empty()) {
        size_t slash = relative.find('/');
        std::string_view part = relative.substr(0, slash);
        if (!part.empty() && part != ".") {
            if (path.back() != '/')
                path += '/';
            path += part;
        }
        relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
    }
    // "name/" must still fail on a file that is not a folder.
    if (std::string_view(name).back() == '/' && path.back() != '/')
        path += '/';
    return path;
}

size_t FileNameStart(std::string_view path)
{
    size_t slash = path.rfind('/');
    // "/tmp/a" gives 5 and "a" gives 0; a path ending in '/' gives its own length, an empty file
    // name.
    return slash == std::string_view::npos ? 0 : slash + 1;
}

BOOL EnterDirectoryOf(const std::string& path)
{
    // Changes the directory of the whole process, so relative names used afterwards, FullPath's
    // included, start from there.
    return chdir(DirectoryOf(path).c_str()) == 0 ? TRUE : FALSE;
}
