#pragma once

// What the native side's files share about the program's own windows: how
// a system HWND stands as a plain Handle, the properties its windows carry,
// and its one dialog class. Includes <windows.h>: only for the files that do
// (native_*.cpp), never for those that see the layer's types.

#include "platform/win32/native_window.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The layer's name for it, not Win32's macro.
#undef MessageBox

namespace win32 {

inline HWND Hwnd(Handle handle) { return reinterpret_cast<HWND>(handle); }
inline Handle Of(HWND hwnd) { return reinterpret_cast<Handle>(hwnd); }

// The layer's handle that a native window carries, 0 for none.
constexpr wchar_t kTagProperty[] = L"Linkweir.Tag";
// Marks the program's dialogs, whose messages go through the dialog manager.
constexpr wchar_t kDialogProperty[] = L"Linkweir.Dialog";
// WM_COPYDATA's dwData for a show request, "LWSR".
constexpr ULONG_PTR kShowRequestData = 0x4C575352;

inline Tag OwnTag(HWND hwnd)
{
    return hwnd ? static_cast<Tag>(reinterpret_cast<std::uintptr_t>(GetPropW(hwnd, kTagProperty))) : 0;
}

inline bool IsProgramDialog(HWND hwnd) { return hwnd && GetPropW(hwnd, kDialogProperty); }

// Held while the program itself changes a control, whose notifications are
// then not the user's.
class ProgramChange {
public:
    ProgramChange();
    ~ProgramChange();
    ProgramChange(const ProgramChange&) = delete;
    ProgramChange& operator=(const ProgramChange&) = delete;
    static bool Under();
};

// The exe's first icon resource at `size` pixels, or the system's
// application icon while it has none.
HICON ProgramIcon(int size);

// Registers the dialog class and the common controls, once.
void RegisterWindowClasses();
// The procedure of every program dialog.
INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}
