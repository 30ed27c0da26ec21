#pragma once

// The Win32 calls beneath the settings file store (win32/profile_store.cpp),
// in plain types. Names are UTF-8.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

// The user's roaming application data folder (%APPDATA%), or none.
std::optional<std::string> RoamingAppDataFolder();
// Makes the folder unless it is there; false when it is not there after.
bool MakeFolder(const std::string& folder);

enum class WholeRead { Read, Missing, Failed };
// Reads an ordinary file on a disk whole; a device, a pipe or a folder in
// its place is Failed, never read.
WholeRead ReadWholeNativeFile(const std::string& name, std::string& content);

// The file a replacement of `name` replaces: `name` itself or where a
// symbolic link leads; none when that is not an ordinary file (or missing).
std::optional<std::string> ReplaceableNativeTarget(const std::string& name);
// Writes `content` to a new file named `copyName` and flushes it to the disk,
// then moves it over `target` in one step. False, with the copy gone and
// `target` as it was, when any of that fails; EEXIST in errno when a file
// named `copyName` was there already.
bool ReplaceNativeFile(const std::string& target, const std::string& copyName, std::string_view content);

// Makes the program's own settings folder when `path` names a file in it
// (win32/profile_store.cpp); false for a file anywhere else, or when the
// folder could not be made.
bool MakeSettingsFolderFor(const std::string& path);

// The names of the ordinary files in `folder`.
std::vector<std::string> FilesIn(const std::string& folder);

}
