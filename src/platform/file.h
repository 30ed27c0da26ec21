#pragma once

// File calls for the bookmark file: open, seek, write, flush, resize, close.
// Handles are plain descriptors; HFILE_ERROR marks a failure.

#include "platform/types.h"

#include <climits>
#include <cstddef>

using HFILE = int;
constexpr HFILE HFILE_ERROR = -1;

// OpenFile styles.
constexpr UINT OF_READ = 0x0000;
constexpr UINT OF_WRITE = 0x0001;
constexpr UINT OF_READWRITE = 0x0002;
// Every write lands at the end of the file as one piece, even when another
// program appends to the same file at the same time.
constexpr UINT OF_APPEND = 0x0100;
// Creates a new, empty file; fails when the file already exists, so an
// existing file is never shortened.
constexpr UINT OF_CREATE = 0x1000;

struct OFSTRUCT {
    BYTE cBytes = sizeof(OFSTRUCT) > 255 ? 255 : sizeof(OFSTRUCT);
    BYTE fFixedDisk = 0;
    WORD nErrCode = 0; // errno of the last failure
    char szPathName[PATH_MAX] = {};
};

HFILE OpenFile(LPCSTR fileName, OFSTRUCT* info, UINT style);
// Returns the new position, or -1.
long _llseek(HFILE file, long offset, int origin);
// One write of `count` bytes; returns the number written, or -1.
long _lwrite(HFILE file, const char* data, size_t count);
// Flushes the file's data to the disk; FALSE on failure.
BOOL _lflush(HFILE file);
// Sets the file's length; FALSE on failure.
BOOL _lchsize(HFILE file, long length);
// Returns 0, or HFILE_ERROR when closing reported an error.
HFILE _lclose(HFILE file);
