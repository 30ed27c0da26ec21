#include "platform/file.h"

#include "platform/c_buffer.h"
#include "platform/win32/native_file.h"
#include "platform/win32/native_profile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_set>

namespace {

// The files opened to append, whose every write goes to the end.
class AppendingFiles {
public:
    void Add(HFILE file)
    {
        std::lock_guard lock(m_mutex);
        m_files.insert(file);
    }
    void Remove(HFILE file)
    {
        std::lock_guard lock(m_mutex);
        m_files.erase(file);
    }
    bool Contains(HFILE file)
    {
        std::lock_guard lock(m_mutex);
        return m_files.count(file) > 0;
    }

private:
    std::mutex m_mutex;
    std::unordered_set<HFILE> m_files;
};

AppendingFiles& Appending()
{
    static AppendingFiles files;
    return files;
}

win32::OpenRequest RequestOf(UINT style, const FileOpenOptions& options)
{
    win32::OpenRequest request;
    request.read = !(style & OF_WRITE) || (style & OF_READWRITE);
    request.write = (style & (OF_WRITE | OF_READWRITE | OF_CREATE)) != 0;
    request.append = options.append;
    request.createNew = (style & OF_CREATE) != 0;
    request.plainFile = options.plainFileOnly;
    if (style & OF_CREATE)
        request.read = true; // a file is created to be written, and read back
    return request;
}

bool IsAbsolute(std::string_view name)
{
    if (!name.empty() && win32::IsPathSeparator(name.front()))
        return true; // the root of the current drive, or \\server\share
    return name.size() >= 3 && name[1] == ':' && win32::IsPathSeparator(name[2]);
}

// The folder part of `path`: "." without one, "X:\" for a file in a
// drive's root.
std::string DirectoryOf(const std::string& path)
{
    size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos)
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
    if (separator == 0 || (separator == 2 && path[1] == ':'))
        return path.substr(0, separator + 1);
    return path.substr(0, separator);
}

} // namespace

HFILE OpenFile(LPCSTR fileName, OFSTRUCT* info, UINT style, const FileOpenOptions& options)
{
    if (info) {
        info->nErrCode = 0;
        std::string_view name = fileName ? std::string_view(fileName, strnlen(fileName, sizeof info->szPathName)) : "";
        CopyCut(name, info->szPathName, sizeof info->szPathName);
    }

    HFILE file = HFILE_ERROR;
    if (!fileName || !*fileName) {
        errno = ENOENT;
    } else if (style & OF_DELETE) {
        if (win32::DeleteNativeFile(fileName))
            return 0;
    } else {
        file = win32::OpenNativeFile(fileName, RequestOf(style, options));
        // The program's folder under %APPDATA% is made by the first file
        // written there, a setting or the list's record, whichever comes first.
        if (file == HFILE_ERROR && errno == ENOENT && (style & OF_CREATE) && win32::MakeSettingsFolderFor(fileName))
            file = win32::OpenNativeFile(fileName, RequestOf(style, options));
    }
    if (file == HFILE_ERROR) {
        if (info)
            info->nErrCode = static_cast<WORD>(errno);
        return HFILE_ERROR;
    }
    if (options.append)
        Appending().Add(file);
    return file;
}

long _llseek(HFILE file, long offset, int origin)
{
    long long position = win32::SeekNativeFile(file, offset, origin);
    if (position > LONG_MAX) {
        errno = EOVERFLOW;
        return -1;
    }
    return static_cast<long>(position);
}

long _lread(HFILE file, char* buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        long long got = win32::ReadNativeFile(file, buffer + done, count - done);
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
    size_t done = win32::WriteNativeFile(file, data, count, Appending().Contains(file));
    return done == 0 && count > 0 ? -1 : static_cast<long>(done);
}

// There is no gathering write for ordinary files: the pieces are copied
// together so that a block goes out in one write, and so lands at the end
// in one piece when appending, as a gathering write would.
long WriteGathered(HFILE file, std::span<const std::string_view> pieces)
{
    constexpr size_t kBlock = 1 << 20;
    const bool append = Appending().Contains(file);
    std::string block;
    size_t done = 0;
    auto writeOut = [&](std::string_view bytes) {
        size_t written = win32::WriteNativeFile(file, bytes.data(), bytes.size(), append);
        done += written;
        return written == bytes.size();
    };
    for (std::string_view piece : pieces) {
        if (block.size() + piece.size() > kBlock && !block.empty()) {
            if (!writeOut(block))
                return done > 0 ? static_cast<long>(done) : -1;
            block.clear();
        }
        if (piece.size() >= kBlock) {
            if (!writeOut(piece))
                return done > 0 ? static_cast<long>(done) : -1;
        } else {
            block.append(piece);
        }
    }
    if (!block.empty() && !writeOut(block))
        return done > 0 ? static_cast<long>(done) : -1;
    return static_cast<long>(done);
}

BOOL FlushToDisk(HFILE file) { return win32::FlushNativeFile(file) ? TRUE : FALSE; }

BOOL TruncateFile(HFILE file, long length)
{
    if (length < 0) {
        errno = EINVAL;
        return FALSE;
    }
    return win32::ResizeNativeFile(file, length) ? TRUE : FALSE;
}

HFILE _lclose(HFILE file)
{
    // HFILE_ERROR is also the value of the process's own handle, which
    // CloseHandle would close without complaint.
    if (file == HFILE_ERROR) {
        errno = EBADF;
        return HFILE_ERROR;
    }
    Appending().Remove(file);
    return win32::CloseNativeFile(file) ? 0 : HFILE_ERROR;
}

// FlushFileBuffers is the only flush here, and it waits.
void StartFlushToDisk(HFILE) { }

BOOL CloseAndDelete(HFILE file, LPCSTR fileName)
{
    // A file open here cannot lose its name: closed first.
    _lclose(file);
    if (!fileName || !*fileName) {
        errno = ENOENT;
        return FALSE;
    }
    return win32::DeleteNativeFile(fileName) ? TRUE : FALSE;
}

BOOL GetFileIdentity(HFILE file, FileIdentity* identity)
{
    if (!identity)
        return FALSE;
    return win32::NativeFileIdentity(file, identity->volume, identity->index) ? TRUE : FALSE;
}

// The system resolves ".." without looking at the disk, so resolving it
// here names the same file opening the name would.
std::string FullPath(LPCSTR name)
{
    std::string_view relative = name ? name : "";
    if (relative.empty() || IsAbsolute(relative))
        return std::string(relative);
    return win32::FullNativePath(std::string(relative)).value_or(std::string(relative));
}

size_t FileNameStart(std::string_view path)
{
    size_t separator = path.find_last_of("\\/");
    if (separator == std::string_view::npos)
        return path.size() >= 2 && path[1] == ':' ? 2 : 0;
    return separator + 1;
}

BOOL EnterDirectoryOf(const std::string& path)
{
    return win32::EnterNativeDirectory(DirectoryOf(path)) ? TRUE : FALSE;
}

BOOL FlushNameToDisk(LPCSTR fileName)
{
    if (!fileName || !*fileName) {
        errno = ENOENT;
        return FALSE;
    }
    return win32::FlushNativeFolder(DirectoryOf(fileName)) ? TRUE : FALSE;
}

BOOL RenameFile(LPCSTR existingName, LPCSTR newName)
{
    if (!existingName || !*existingName || !newName || !*newName) {
        errno = ENOENT;
        return FALSE;
    }
    return win32::RenameNativeFile(existingName, newName) ? TRUE : FALSE;
}

BOOL RenameReplacing(LPCSTR existingName, LPCSTR newName)
{
    if (!existingName || !*existingName || !newName || !*newName) {
        errno = ENOENT;
        return FALSE;
    }
    return win32::ReplaceNativeFile(existingName, newName) ? TRUE : FALSE;
}
