#pragma once

// The open-file dialog: the user picks an existing file or names a new one.

#include "platform/types.h"

// Changes nothing about the process's current directory; without it the
// directory of the chosen file becomes the current one.
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
// A file that does not exist yet is accepted once the user agrees to create
// it, and only in a directory that exists. The dialog itself creates nothing.
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
// Refuses a file that cannot be written, and any file in a directory that
// cannot be written.
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;

struct OPENFILENAME {
    DWORD lStructSize = 0; // sizeof(OPENFILENAME)
    HWND hwndOwner = 0;
    // Pairs of NUL-terminated strings (shown name, then pattern; several
    // patterns separated by ';'), ended by an empty string. "*.*" shows every
    // file, and "*.htm" also the longer extensions it begins, like ".html".
    LPCSTR lpstrFilter = nullptr;
    // 1-based index of the filter shown first; on success, the one in use.
    DWORD nFilterIndex = 0;
    // In: the name the dialog starts with. Out: the chosen file's full path.
    LPSTR lpstrFile = nullptr;
    DWORD nMaxFile = 0;
    // Out, when given: the chosen file's name without its directory, cut to fit.
    LPSTR lpstrFileTitle = nullptr;
    DWORD nMaxFileTitle = 0;
    // Where the dialog opens; null or empty means the current directory.
    LPCSTR lpstrInitialDir = nullptr;
    // Null gives the dialog's default title.
    LPCSTR lpstrTitle = nullptr;
    DWORD Flags = 0;
};

// Shows the dialog, modal to its owner. TRUE when the user chose a file;
// FALSE when the user cancelled, or the chosen path does not fit in
// `lpstrFile` (a cut path would name another file).
BOOL GetOpenFileName(OPENFILENAME* ofn);
