#pragma once

// Where the settings files are kept: provided by each system's backend
// (profile_store.cpp in posix/ and in win32/), beneath the line model of
// platform/profile.cpp, which alone decides the bytes in them. A file name
// resolves as PrivateProfilePath (profile.h) says. Private to the platform
// layer.

#include "platform/types.h"

#include <string>
#include <string_view>

enum class ProfileRead {
    Read,
    Missing, // no such file: the settings are all empty
    Failed,  // there is one, but it cannot be read, is no regular file, or the name resolves to nothing
};

// Reads the whole file into `content` (emptied first). Never blocks on a pipe
// or device in the file's place.
ProfileRead ReadProfileFile(LPCSTR fileName, std::string& content);

// Replaces the whole file with `content` so that readers see the old file or
// the new one and never a part, the new one surviving a crash once this
// returns true. A file behind a symbolic link is replaced where it lies; only
// a regular file or a missing one is ever replaced. Makes the configuration
// directory when the name lies in it. False when nothing was replaced.
bool ReplaceProfileFile(LPCSTR fileName, std::string_view content);
