#pragma once

// What the file calls and the settings files share. Private to the
// platform layer.

#include <cstddef>
#include <string>

// The directory part of `path`: "." for a name without one, "/" for a name
// in the root directory.
std::string DirectoryOf(const std::string& path);

// Writes all `count` bytes to `fd`, going on after a short or interrupted
// write. Returns the number written, fewer than `count` only when a write
// failed (errno says why).
size_t WriteAll(int fd, const char* data, size_t count);

// Makes a write past the file-size limit fail like a full disk instead of
// ending the program. Called before writing rather than once, so that no
// other code restoring the default can undo it.
void IgnoreFileSizeSignal();

// Makes the folder the settings files are kept in, when `path` names a file
// directly in it; false for any other path, or when it cannot be made.
bool MakeSettingsFolderFor(const std::string& path);
