#pragma once

// Private settings files in the plain INI form:
//
//   [section]
//   Key=value
//
// A file name without a directory names a file in the user's configuration
// directory ($XDG_CONFIG_HOME, or ~/.config when that is unset). Sections and
// keys match without regard to letter case; values are bytes, stored and
// returned exactly as they stand (no quoting or escaping). Reading accepts
// CR LF and LF line ends. A rewrite leaves every other section, key and line
// of the file as it was and replaces the file atomically.

#include "platform/types.h"

#include <string>

// Copies the value of `key` in `section` into `buffer` (at most size - 1
// bytes, then a NUL), or `defaultValue` when the file, the section or the key
// is missing. Returns the number of bytes copied, without the NUL.
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
    LPSTR buffer, int size, LPCSTR fileName);

// Sets `key` in `section` to `value`, adding the section and key when they
// are missing. A null `value` deletes the key; a null `key` deletes the whole
// section. Returns FALSE when the file could not be written.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// The full path of a settings file as the two functions above resolve it.
std::string PrivateProfilePath(LPCSTR fileName);
