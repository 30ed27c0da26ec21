#pragma once

// File calls for the bookmark file and the program's own small files: open,
// seek, read, write, flush, resize, close, delete, rename. OpenFile, its
// OF_ styles, _llseek, _lread, _lwrite and _lclose are Win16's calls; the
// rest are this program's own. Handles are plain descriptors; HFILE_ERROR
// marks a failure.

#include "platform/types.h"

#include <climits>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

using HFILE = int;
constexpr HFILE HFILE_ERROR = -1;

// OpenFile styles, as Win16 has them.
constexpr UINT OF_READ = 0x0000;
constexpr UINT OF_WRITE = 0x0001;
constexpr UINT OF_READWRITE = 0x0002;
// Deletes the file instead of opening it; returns 0, or HFILE_ERROR.
constexpr UINT OF_DELETE = 0x0200;
// Makes a new, empty file, to be written and read back. Unlike Win16's, it
// fails with EEXIST when the file is there already, so that an existing file
// is never shortened. A file directly in the settings folder
// (PrivateProfilePath) makes that folder when it is missing.
constexpr UINT OF_CREATE = 0x1000;

// What this program asks of an open beyond the styles above; none of it is
// Win16's.
struct FileOpenOptions {
    // Every write lands at the end of the file, even when another program
    // appends to the same file at the same time.
    bool append = false;
    // A file this creates can be read and written by its owner only, where
    // files carry modes of their own (on Windows its folder's rights decide).
    bool ownerOnly = false;
    // Opens only a plain file: never waits for one that is not (a named pipe,
    // a device), and fails with nErrCode set for a folder or anything else.
    bool plainFileOnly = false;
};

struct OFSTRUCT {
    BYTE cBytes = static_cast<BYTE>(sizeof(OFSTRUCT) > 255 ? 255 : sizeof(OFSTRUCT));
    BYTE fFixedDisk = 0;
    WORD nErrCode = 0; // errno of the last failure
    char szPathName[PATH_MAX] = {};
};

HFILE OpenFile(LPCSTR fileName, OFSTRUCT* info, UINT style, const FileOpenOptions& options = {});
// Returns the new position, or -1.
long _llseek(HFILE file, long offset, int origin);
// Reads up to `count` bytes, fewer only at the end of the file or when a
// read fails after some came; returns the number read, or -1 when the first
// read failed.
long _lread(HFILE file, char* buffer, size_t count);
// Writes all `count` bytes, going on after a short or interrupted write.
// Returns the number written, fewer than `count` only when the file took no
// more (errno says why), or -1 when it took none.
long _lwrite(HFILE file, const char* data, size_t count);
// Writes `pieces` one after the other as _lwrite writes one buffer, taking
// them from where they are in as few system calls as the system allows.
// Returns the number of bytes written, or -1 when the file took none.
long WriteGathered(HFILE file, std::span<const std::string_view> pieces);
// Has the file's data on the disk when it returns; FALSE on failure.
BOOL FlushToDisk(HFILE file);
// Has the disk start on what was written to the file so far without
// waiting for it, so that a later FlushToDisk has less left to wait for.
// Only a hint: it makes nothing durable, and a system without it does
// nothing.
void StartFlushToDisk(HFILE file);
// Cuts the file to `length` bytes; the position stays where it was. FALSE
// on failure.
BOOL TruncateFile(HFILE file, long length);
// Returns 0, or HFILE_ERROR when closing reported an error.
HFILE _lclose(HFILE file);
// Closes `file` and deletes `fileName`, the name it was opened by, in one
// step: the name is gone when this returns, as after _lclose and
// OpenFile with OF_DELETE in turn, while the storage of a large file may be
// given back afterwards, without the caller waiting. FALSE when the name
// could not be deleted (errno says why); the file is closed either way.
BOOL CloseAndDelete(HFILE file, LPCSTR fileName);

// What tells one file from another: it stays with the file when the file is
// renamed, and a new file made under the old name gets another.
struct FileIdentity {
    unsigned long long volume = 0;
    unsigned long long index = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
BOOL GetFileIdentity(HFILE file, FileIdentity* identity);

// Has what was done to the name `fileName` (the file made, renamed or
// deleted) outlast a power cut, as FlushToDisk has a file's bytes: writes
// the folder holding it to the disk. FALSE on failure.
BOOL FlushNameToDisk(LPCSTR fileName);
// Gives `existingName` (a file or a folder) the name `newName` in the same
// folder; fails, changing nothing, when `newName` is there already.
BOOL RenameFile(LPCSTR existingName, LPCSTR newName);
// Gives the file `existingName` the name `newName` in the same folder, in
// one step that takes the place of a file already called so: whoever opens
// `newName` finds the old file or the new one, never neither. The file
// called `newName` must not be open.
BOOL RenameReplacing(LPCSTR existingName, LPCSTR newName);

// `name` made absolute against the current directory, as opening it would
// resolve it; "." parts go, ".." parts stay (a symbolic link before them
// decides where they lead). Absolute names come back as they are; so does
// every name when the current directory cannot be found.
std::string FullPath(LPCSTR name);

// Where the file's own name in `path` begins: after the last folder separator.
size_t FileNameStart(std::string_view path);
// Makes the folder that holds `path` the current directory; FALSE, with the
// current directory as it was, when it cannot be entered.
BOOL EnterDirectoryOf(const std::string& path);
