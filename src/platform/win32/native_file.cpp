/*
 * Opens, reads, writes, resizes, renames and identifies files through Win32 calls, turning UTF-8
 * names into UTF-16 on the way in and system errors into errno on the way out. Opening yields a
 * handle squeezed into an int, which the calls on open files widen again and which stays valid
 * until it is closed. Calls that take a name convert it first and stop before touching the system
 * if it is unusable. No state is kept here between calls; an open file's position and the current
 * directory live in the system.
 */
#include "platform/win32/native_file.h"

#include "platform/win32/utf16.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>

#include <windows.h>

namespace win32 {

namespace {

// Widens with the sign, the reverse of HandleToLong in OpenNativeFile, so a handle comes back with
// the value it had.
HANDLE HandleOf(int file) { return LongToHandle(file); }

// The C error that says the same as the system's last error.
void SetErrnoFromLastError()
{
    // Has to run straight after the call that failed, since another system call in between may
    // replace the last error.
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        errno = ENOENT;
        break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        errno = EEXIST;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        errno = EACCES;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        errno = ENOSPC;
        break;
    case ERROR_INVALID_HANDLE:
        errno = EBADF;
        break;
    case ERROR_DIRECTORY:
        errno = ENOTDIR;
        break;
    case ERROR_FILENAME_EXCED_RANGE:
        errno = ENAMETOOLONG;
        break;
    // Whatever is not listed, such as a seek to before the start of the file, becomes a general
    // input/output error.
    default:
        errno = EIO;
        break;
    }
}

// Converts a name for the calls below, or sets errno and returns none. A zero inside the name is
// refused because the system would stop reading there: "a", zero, "b" would open "a".
std::optional<std::wstring> NameOf(const std::string& utf8Name)
{
    std::optional<std::wstring> name = Utf16Of(utf8Name);
    if (!name || name->empty() || name->find(L'\0') != std::wstring::npos) {
        // An empty name counts as one that is not there, ENOENT; one that does not convert or
        // holds a zero is EINVAL.
        errno = name && name->empty() ? ENOENT : EINVAL;
        return std::nullopt;
    }
    return name;
}

} // namespace

int OpenNativeFile(const std::string& utf8Name, const OpenRequest& request)
{
    std::optional<std::wstring> name = NameOf(utf8Name);
    if (!name)
        return -1;
    // Appending keeps full write access, so that a save can cut the file
    // back; each write then asks for the end of the file itself.
    DWORD access = (request.read ? GENERIC_READ : 0) | (request.write || request.append ? GENERIC_WRITE : 0);
    // Others may read, write, rename and delete the file meanwhile, as on
    // the systems the program came from.
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // CREATE_NEW tests for the file and makes it in one step, so two programs cannot both succeed
    // in creating the same name.
    HANDLE handle = CreateFileW(name->c_str(), access, share, nullptr,
        request.createNew ? CREATE_NEW : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // A folder cannot be opened as a file at all; say what it is.
        DWORD attributes = request.plainFile ? GetFileAttributesW(name->c_str()) : INVALID_FILE_ATTRIBUTES;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            errno = EISDIR;
        else
            SetErrnoFromLastError();
        return -1;
    }
    // A pipe or device can open without error, so its type is asked of the open handle, which is
    // closed again before the refusal.
    if (request.plainFile && GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        errno = EINVAL;
        return -1;
    }
    return HandleToLong(handle);
}

bool DeleteNativeFile(const std::string& utf8Name)
{
    std::optional<std::wstring> name = NameOf(utf8Name);
    if (!name)
        return false;
    if (DeleteFileW(name->c_str()))
        return true;
    SetErrnoFromLastError();
    return false;
}

long long SeekNativeFile(int file, long long offset, int origin)
{
    // In the order of `origin`, which is used as the index and therefore checked before the
    // lookup.
    static constexpr DWORD kMethods[] = { FILE_BEGIN, FILE_CURRENT, FILE_END };
    if (origin < 0 || origin > 2) {
        errno = EINVAL;
        return -1;
    }
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    // With a distance of 0 from the current position nothing moves, and the position comes back.
    if (!SetFilePointerEx(HandleOf(file), distance, &position, kMethods[origin])) {
        SetErrnoFromLastError();
        return -1;
    }
    return position.QuadPart;
}

long long ReadNativeFile(int file, char* buffer, size_t count)
{
    DWORD got = 0;
    // The system counts in 32 bits. Capping a read at 1 GiB keeps the cast from wrapping: 4 GiB
    // would become 0 and look like the end of the file. A caller wanting more has to read again.
    if (!ReadFile(HandleOf(file), buffer, static_cast<DWORD>(std::min<size_t>(count, 1u << 30)), &got, nullptr)) {
        // A pipe whose writer has closed ends this way; that is the end of the data, not a
        // failure.
        if (GetLastError() == ERROR_HANDLE_EOF || GetLastError() == ERROR_BROKEN_PIPE)
            return 0;
        SetErrnoFromLastError();
        return -1;
    }
    return got;
}

size_t WriteNativeFile(int file, const char* data, size_t count, bool append)
{
    HANDLE handle = HandleOf(file);
    size_t done = 0;
    // Large data goes out in pieces of at most 1 GiB, so 2.5 GiB takes three writes when each is
    // complete. A short write is carried on from where it stopped, and a count of 0 writes
    // nothing.
    while (done < count) {
        // An offset of all ones writes at the end of the file as it is at
        // that moment, as a file opened for appending only would.
        OVERLAPPED atEnd = {};
        atEnd.Offset = 0xFFFFFFFF;
        atEnd.OffsetHigh = 0xFFFFFFFF;
        DWORD written = 0;
        DWORD piece = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
        // Without the offset the write goes to the file's own position and moves it on. On failure
        // the bytes already out still count in the result, and errno tells why it is short.
        if (!WriteFile(handle, data + done, piece, &written, append ? &atEnd : nullptr)) {
            SetErrnoFromLastError();
            break;
        }
        // A write that succeeds but takes nothing would keep this loop going for ever, so it is
        // treated as a full disk.
        if (written == 0) {
            errno = ENOSPC;
            break;
        }
        done += written;
    }
    return done;
}

bool FlushNativeFile(int file)
{
    if (FlushFileBuffers(HandleOf(file)))
        return true;
    SetErrnoFromLastError();
    return false;
}

bool ResizeNativeFile(int file, long long length)
{
    HANDLE handle = HandleOf(file);
    LARGE_INTEGER zero = {};
    LARGE_INTEGER position;
    LARGE_INTEGER end;
    end.QuadPart = length;
    // The first call moves by zero just to learn the position; the second goes to the new end,
    // because SetEndOfFile cuts or extends the file at the current position.
    if (!SetFilePointerEx(handle, zero, &position, FILE_CURRENT) || !SetFilePointerEx(handle, end, nullptr, FILE_BEGIN)) {
        SetErrnoFromLastError();
        return false;
    }
    // The error is read before the position is put back, as that call may change it.
    bool resized = SetEndOfFile(handle);
    if (!resized)
        SetErrnoFromLastError();
    // The position stays where it was, as ftruncate leaves it.
    SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
    return resized;
}

bool CloseNativeFile(int file)
{
    if (CloseHandle(HandleOf(file)))
        return true;
    SetErrnoFromLastError();
    return false;
}

// The serial number of the volume the open file is on, as the volume's root
// reports it: Wine's file information loses it once an open file is renamed.
std::optional<DWORD> VolumeSerialOf(HANDLE handle)
{
    wchar_t path[MAX_PATH + 16];
    DWORD length = GetFinalPathNameByHandleW(handle, path, MAX_PATH + 16, VOLUME_NAME_DOS);
    // For a path too long for the buffer the system returns the size it needs, not a length. The
    // caller then falls back on the other serial number.
    if (length == 0 || length >= MAX_PATH + 16)
        return std::nullopt;
    std::wstring_view name(path, length);
    // The system's answer starts with this prefix: \\?\C:\dir\f is cut to C:\dir\f.
    if (name.starts_with(L"\\\\?\\"))
        name.remove_prefix(4);
    std::wstring root;
    if (name.starts_with(L"UNC\\")) {
        // \\server\share\ is the root of a network name.
        size_t server = name.find(L'\\', 4);
        // Finds the backslashes after the server and after the share. In UNC\srv\data\f.txt they
        // are at 7 and 12.
        size_t share = server == std::wstring_view::npos ? server : name.find(L'\\', server + 1);
        if (share == std::wstring_view::npos)
            return std::nullopt;
        root = L"\\" + std::wstring(name.substr(3, share - 2));
    } else if (name.size() >= 3 && name[1] == L':') {
        root = std::wstring(name.substr(0, 3));
    } else {
        return std::nullopt;
    }
    DWORD serial = 0;
    if (!GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
        return std::nullopt;
    return serial;
}

// Two open files are the same one when both numbers agree; the index alone repeats from volume to
// volume. On failure neither output is touched.
bool NativeFileIdentity(int file, unsigned long long& volume, unsigned long long& index)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(HandleOf(file), &information)) {
        SetErrnoFromLastError();
        return false;
    }
    volume = VolumeSerialOf(HandleOf(file)).value_or(information.dwVolumeSerialNumber);
    // Joins the two halves: high 1 and low 2 give 0x100000002.
    index = (static_cast<unsigned long long>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

std::optional<std::string> FullNativePath(const std::string& utf8Name)
{
    std::optional<std::wstring> name = NameOf(utf8Name);
    if (!name)
        return std::nullopt;
    // Asked with no buffer, the system returns the size with the terminating zero; the second call
    // returns the length without it. For C:\a that is 5 and then 4.
    DWORD size = GetFullPathNameW(name->c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return std::nullopt;
    std::wstring full(size, L'\0');
    DWORD length = GetFullPathNameW(name->c_str(), size, full.data(), nullptr);
    // The current directory can change between the two calls and make the path longer than the
    // buffer.
    if (length == 0 || length >= size)
        return std::nullopt;
    full.resize(length);
    return Utf8Of(full);
}

bool EnterNativeDirectory(const std::string& utf8Directory)
{
    std::optional<std::wstring> name = NameOf(utf8Directory);
    if (!name)
        return false;
    // The current directory belongs to the whole process, so this changes what relative names mean
    // on every thread.
    if (SetCurrentDirectoryW(name->c_str()))
        return true;
    SetErrnoFromLastError();
    return false;
}

bool FlushNativeFolder(const std::string& utf8Folder)
{
    std::optional<std::wstring> name = NameOf(utf8Folder);
    if (!name)
        return false;
    // A folder opens only with backup semantics; flushing it needs write access.
    HANDLE folder = CreateFileW(name->c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        SetErrnoFromLastError();
        return false;
    }
    // As above, errno is set before CloseHandle can change the last error.
    bool flushed = FlushFileBuffers(folder) != 0;
    if (!flushed)
        SetErrnoFromLastError();
    CloseHandle(folder);
    return flushed;
}

bool RenameNativeFile(const std::string& utf8From, const std::string& utf8To)
{
    std::optional<std::wstring> from = NameOf(utf8From);
    // The second name is converted only when the first was good, so errno speaks of the first one
    // that failed.
    std::optional<std::wstring> to = from ? NameOf(utf8To) : std::nullopt;
    if (!to)
        return false;
    // No MOVEFILE_REPLACE_EXISTING: a name that is taken stays as it is.
    if (MoveFileExW(from->c_str(), to->c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    SetErrnoFromLastError();
    return false;
}

bool ReplaceNativeFile(const std::string& utf8From, const std::string& utf8To)
{
    std::optional<std::wstring> from = NameOf(utf8From);
    std::optional<std::wstring> to = from ? NameOf(utf8To) : std::nullopt;
    if (!to)
        return false;
    if (MoveFileExW(from->c_str(), to->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    // Copying is not among the flags, so a move to another volume fails and ends up here too.
    SetErrnoFromLastError();
    return false;
}

}
