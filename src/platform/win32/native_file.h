#pragma once

// The Win32 file calls beneath platform/file.h, in plain types so that
// neither side sees the other's names. A file is the handle's value as an
// int: the system keeps handle values within 32 bits so that they survive
// that. Failures return -1 or false and set errno to the nearest C error
// (ENOENT for a name that is not there, EEXIST, EACCES, ENOSPC, EINVAL).

#include <cstddef>
#include <optional>
#include <string>

namespace win32 {

struct OpenRequest {
    bool read = true;
    bool write = false;
    // Every write goes to the end of the file, wherever the file ended then.
    bool append = false;
    // A new file, failing when one is there.
    bool createNew = false;
    // Only a file on a disk: a pipe, a device or a folder is refused (EINVAL,
    // EISDIR) rather than opened.
    bool plainFile = false;
};

int OpenNativeFile(const std::string& utf8Name, const OpenRequest& request);
bool DeleteNativeFile(const std::string& utf8Name);
// origin: 0 from the start, 1 from the position, 2 from the end.
long long SeekNativeFile(int file, long long offset, int origin);
// Returns the number read (0 at the end of the file), or -1.
long long ReadNativeFile(int file, char* buffer, size_t count);
// Writes all `count` bytes, at the end of the file as it is at that moment
// when `append`; returns how many went out, fewer only on failure.
size_t WriteNativeFile(int file, const char* data, size_t count, bool append);
bool FlushNativeFile(int file);
bool ResizeNativeFile(int file, long long length);
bool CloseNativeFile(int file);
bool NativeFileIdentity(int file, unsigned long long& volume, unsigned long long& index);
// Writes the folder's own entries (names made, renamed or deleted there) to
// the disk.
bool FlushNativeFolder(const std::string& utf8Folder);
// Renames within a folder, written through; fails when `utf8To` exists.
bool RenameNativeFile(const std::string& utf8From, const std::string& utf8To);
// Renames within a folder, written through, taking the place of a file
// called `utf8To` in one step.
bool ReplaceNativeFile(const std::string& utf8From, const std::string& utf8To);

// A name made absolute as the system would resolve it to open it, in UTF-8.
std::optional<std::string> FullNativePath(const std::string& utf8Name);
bool EnterNativeDirectory(const std::string& utf8Directory);

// Whether `c` separates folders in a Windows path.
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

}
