/*
 * Gives the settings store whole-file reads, replacement through a copy, and folder lookups on
 * plain UTF-8 names. Names turn into UTF-16 through one check before they reach the system, and a
 * name that fails it makes the call fail before anything is opened. To save, a caller first asks
 * ReplaceableNativeTarget which file is really meant, then hands that to ReplaceNativeFile with
 * the name of a copy, which must not exist yet. No state is kept between calls; failures come back
 * as return values, and the replacement also sets errno when creating, writing or moving the copy
 * fails.
 */
#include "platform/win32/native_profile.h"

#include "platform/win32/utf16.h"

#include <algorithm>
#include <cerrno>

#include <windows.h>
#include <shlobj.h>

namespace win32 {

namespace {

// An embedded NUL is refused because the W calls stop at the first one: "a\0b" would quietly act
// on "a".
std::optional<std::wstring> WideName(const std::string& name)
{
    std::optional<std::wstring> wide = Utf16Of(name);
    if (!wide || wide->empty() || wide->find(L'\0') != std::wstring::npos)
        return std::nullopt;
    return wide;
}

// A handle that closes itself.
class Handle {
public:
    explicit Handle(HANDLE handle)
        : m_handle(handle)
    {
    }
    ~Handle()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return m_handle; }
    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    // Marks the handle invalid after closing, so that the destructor does not close it a second
    // time. ReplaceNativeFile needs the early close: its copy is opened without sharing and could
    // not be moved while still open.
    void Close()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle;
};

// An ordinary file on a disk, not a folder, a device or a pipe.
bool IsOrdinaryFile(HANDLE handle)
{
    // The type is asked first, so a pipe or a console never gets as far as the attribute query.
    BY_HANDLE_FILE_INFORMATION information;
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &information)
        && !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

std::optional<std::string> RoamingAppDataFolder()
{
    PWSTR path = nullptr;
    std::optional<std::string> folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &path)) && path && *path)
        folder = Utf8Of(path);
    // Runs on failure too: the shell asks callers to free the path whether or not the call
    // succeeded, and null is accepted.
    CoTaskMemFree(path);
    return folder;
}

bool MakeFolder(const std::string& folder)
{
    std::optional<std::wstring> name = WideName(folder);
    if (!name)
        return false;
    if (CreateDirectoryW(name->c_str(), nullptr))
        return true;
    // Creation also fails when the name exists already, so the attributes decide: a folder there
    // is success, a file of that name is not. Only the last part of the path is made; its parent
    // must exist.
    DWORD attributes = GetFileAttributesW(name->c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

WholeRead ReadWholeNativeFile(const std::string& utf8Name, std::string& content)
{
    content.clear();
    std::optional<std::wstring> name = WideName(utf8Name);
    if (!name)
        return WholeRead::Failed;
    // Sharing everything, deletion included, lets another process write, rename or replace the
    // file while it is read here.
    Handle file(CreateFileW(name->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        DWORD error = GetLastError();
        // Only an absent file or folder counts as Missing. A locked or forbidden file is Failed,
        // so the caller can tell it from a first start.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? WholeRead::Missing : WholeRead::Failed;
    }
    if (!IsOrdinaryFile(file.Get()))
        return WholeRead::Failed;
    char chunk[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr)) {
            content.clear();
            return WholeRead::Failed;
        }
        // A successful read of no bytes is the end of the file. 10000 bytes arrive as 4096, 4096
        // and 1808, then 0.
        if (got == 0)
            return WholeRead::Read;
        content.append(chunk, got);
    }
}

std::optional<std::string> ReplaceableNativeTarget(const std::string& utf8Name)
{
    std::optional<std::wstring> name = WideName(utf8Name);
    if (!name)
        return std::nullopt;
    DWORD attributes = GetFileAttributesW(name->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        // A missing file may still be created under this name, but a missing folder on the way
        // reports ERROR_PATH_NOT_FOUND and gives none.
        return error == ERROR_FILE_NOT_FOUND ? std::optional<std::string>(utf8Name) : std::nullopt;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return std::nullopt;
    // Opened to see what it is, and where a link leads.
    Handle file(CreateFileW(name->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid() || !IsOrdinaryFile(file.Get()))
        return std::nullopt;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return utf8Name;
    // Without a buffer the call returns the size with the closing NUL, with one the length without
    // it: a path of 20 characters gives 21, then 20. A second result of 21 or more means the path
    // grew in between.
    DWORD size = GetFinalPathNameByHandleW(file.Get(), nullptr, 0, VOLUME_NAME_DOS);
    if (size == 0)
        return std::nullopt;
    std::wstring target(size, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file.Get(), target.data(), size, VOLUME_NAME_DOS);
    if (length == 0 || length >= size)
        return std::nullopt;
    target.resize(length);
    return Utf8Of(target);
}

bool ReplaceNativeFile(const std::string& utf8Target, const std::string& utf8Copy, std::string_view content)
{
    std::optional<std::wstring> target = WideName(utf8Target);
    std::optional<std::wstring> copy = WideName(utf8Copy);
    if (!target || !copy)
        return false;
    // CREATE_NEW never opens an existing file, so the copy deleted on failure further down is one
    // made here.
    Handle file(CreateFileW(copy->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        errno = GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS ? EEXIST : EIO;
        return false;
    }
    bool written = true;
    for (size_t done = 0; written && done < content.size();) {
        // WriteFile counts in a DWORD, so content goes in pieces of at most 1 GiB; 2.5 GiB takes
        // pieces of 1, 1 and 0.5.
        DWORD piece = static_cast<DWORD>(std::min<size_t>(content.size() - done, 1u << 30));
        DWORD wrote = 0;
        // A write that succeeds with no bytes counts as failure, or the loop would never end.
        written = WriteFile(file.Get(), content.data() + done, piece, &wrote, nullptr) && wrote > 0;
        done += wrote;
    }
    // The content must be on the disk before the move, or a power cut could leave the target's
    // name on unwritten data.
    written = written && FlushFileBuffers(file.Get());
    file.Close();
    // MOVEFILE_WRITE_THROUGH: the move itself is on the disk once this returns.
    if (!written || !MoveFileExW(copy->c_str(), target->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(copy->c_str());
        errno = EIO;
        return false;
    }
    return true;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::optional<std::wstring> pattern = WideName(folder + "\\*");
    if (!pattern)
        return names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern->c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        // Links are left out along with folders, and a name that does not convert to UTF-8 is
        // skipped without ending the search.
        if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            if (std::optional<std::string> name = Utf8Of(found.cFileName))
                names.push_back(std::move(*name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

}
