/*
 * Reads how the process was started and carries messages back to whoever started it. Text is UTF-8
 * on the callers' side and is converted here for the wide system calls. Tell tries its outlets in
 * turn and stops at the first whose write succeeds.
 */
#include "platform/win32/native_app.h"

#include "platform/win32/utf16.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

namespace win32 {

int StartupShowCommand()
{
    STARTUPINFOW startup {};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWNORMAL;
}

std::vector<std::string> Arguments()
{
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return arguments;
    // An argument that cannot be converted becomes an empty string, so those after it keep their
    // positions.
    for (int i = 0; i < count; ++i)
        arguments.push_back(Utf8Of(wide[i]).value_or(std::string()));
    // The array and its strings are one block, freed together once copied.
    LocalFree(wide);
    return arguments;
}

namespace {

bool Usable(HANDLE stream) { return stream && stream != INVALID_HANDLE_VALUE && GetFileType(stream) != FILE_TYPE_UNKNOWN; }

bool WriteTo(HANDLE stream, const std::string& text)
{
    DWORD mode = 0;
    // This succeeds only for a console, which takes UTF-16; files and pipes get the UTF-8 bytes
    // unchanged.
    if (GetConsoleMode(stream, &mode)) {
        std::wstring wide = Utf16ForDisplay(text);
        DWORD written = 0;
        return WriteConsoleW(stream, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != FALSE;
    }
    size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        // A write may be partial: 4 of 10 bytes leaves 6 to send from offset 4. Zero progress
        // counts as failure, or the loop might never end.
        if (!WriteFile(stream, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

}

void Tell(const std::string& text, bool isError, const std::string& caption)
{
    HANDLE stream = GetStdHandle(isError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (Usable(stream) && WriteTo(stream, text))
        return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
            OPEN_EXISTING, 0, nullptr);
        bool written = console != INVALID_HANDLE_VALUE && WriteTo(console, text);
        if (console != INVALID_HANDLE_VALUE)
            CloseHandle(console);
        // A process can have only one console, so a later AttachConsole would fail without this.
        FreeConsole();
        if (written)
            return;
    }
    MessageBoxW(nullptr, Utf16ForDisplay(text).c_str(), Utf16ForDisplay(caption).c_str(), MB_OK | (isError ? MB_ICONERROR : MB_ICONINFORMATION));
}

}
