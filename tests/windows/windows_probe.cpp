// For the end-to-end tests, what a user or another program on Windows does:
//   windows_probe press CAPTION BUTTON  presses the button captioned BUTTON in
//       the top-level window captioned CAPTION, as a click would (BM_CLICK,
//       posted so this does not wait for what the click opens);
//   windows_probe clipboard  writes the clipboard's Unicode text as UTF-8.
// Exits 0 when it did so, 1 when not.

#include <cstdio>
#include <cwchar>
#include <string>

#include <windows.h>

namespace {

struct Search {
    const wchar_t* caption;
    HWND found = nullptr;
};

BOOL CALLBACK CheckChild(HWND child, LPARAM lParam)
{
    auto* search = reinterpret_cast<Search*>(lParam);
    wchar_t text[256] = {};
    GetWindowTextW(child, text, 256);
    if (std::wcscmp(text, search->caption) == 0) {
        search->found = child;
        return FALSE;
    }
    return TRUE;
}

int Press(const wchar_t* caption, const wchar_t* button)
{
    HWND window = FindWindowW(nullptr, caption);
    if (!window)
        return 1;
    Search search { button };
    EnumChildWindows(window, CheckChild, reinterpret_cast<LPARAM>(&search));
    if (!search.found)
        return 1;
    return PostMessageW(search.found, BM_CLICK, 0, 0) ? 0 : 1;
}

int PrintClipboard()
{
    if (!OpenClipboard(nullptr))
        return 1;
    int result = 1;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* text = static_cast<const wchar_t*>(GlobalLock(data))) {
            int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
            std::string bytes(length > 0 ? length : 1, '\0');
            WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), length, nullptr, nullptr);
            std::fwrite(bytes.data(), 1, bytes.size() - 1, stdout);
            GlobalUnlock(data);
            result = 0;
        }
    }
    CloseClipboard();
    return result;
}

}

int wmain(int argc, wchar_t** argv)
{
    if (argc == 4 && std::wcscmp(argv[1], L"press") == 0)
        return Press(argv[2], argv[3]);
    if (argc == 2 && std::wcscmp(argv[1], L"clipboard") == 0)
        return PrintClipboard();
    return 2;
}
