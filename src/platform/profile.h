#pragma once

// Private settings files in the plain INI form:
//
//   [section]
//   Key=value
//
// A file name without a directory names a file in the user's configuration
// directory ($XDG_CONFIG_HOME, or ~/.config when that is unset). Sections and
// keys match without regard to letter case; blanks (spaces and tabs) around
// a section name, a key or a value do not count. Values are bytes otherwise,
// returned exactly as they stand (no quoting or escaping). A line ends with
// CR LF, LF or a lone CR; every line keeps its own end, and new lines take
// the file's. A rewrite leaves every other section, key and line of the file
// as it was and replaces the file atomically; only a regular file (or one a
// symbolic link leads to) is ever read or replaced, anything else refuses
// every write.

#include "platform/types.h"

#include <string>

// Copies the value of `key` in `section` into `buffer` (at most size - 1
// bytes, then a NUL), or `defaultValue` (null: empty) when the file, the
// section or the key is missing or null. Returns the number of bytes copied,
// without the NUL; 0, with nothing written, for a null buffer or a size
// below 1.
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
    LPSTR buffer, int size, LPCSTR fileName);

// Sets `key` in `section` to `value`, adding the section and key when they
// are missing. A null `value` deletes the key; a null `key` deletes the whole
// section. Returns FALSE when the file could not be written, or would not
// give the value back as it is (a line break, blanks at either end).
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// Replaces the whole of `section` in one rewrite: every copy of it goes, and
// it is written anew at the end of the file with the keys and values in
// `keysAndValues`, a run of "key=value" strings each ended by a NUL, the run
// ended by one more NUL. An empty run leaves no section. The bytes are those
// that deleting the section and then setting each key in turn would leave.
// Returns FALSE, and changes nothing, when any pair would not read back.
BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR keysAndValues, LPCSTR fileName);

// Deletes what a rewrite cut short (by a crash, say) left beside the file.
// Meant for start-up, while no rewrite of the file can be under way.
void RemoveStalePrivateProfileCopies(LPCSTR fileName);

// The full path of a settings file as the two functions above resolve it.
std::string PrivateProfilePath(LPCSTR fileName);
