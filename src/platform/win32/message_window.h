#pragma once

// A message-only window (never shown, no input) whose procedure finds
// `owner` in GWLP_USERDATA. For the backend's files that include
// <windows.h> themselves.

#include <windows.h>

namespace win32 {

inline HWND MakeMessageOnlyWindow(const wchar_t* className, WNDPROC procedure, void* owner)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className;
    RegisterClassExW(&windowClass); // fails harmlessly once registered
    HWND window = CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (window)
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    return window;
}

}
