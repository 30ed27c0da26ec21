// For the end-to-end tests, what a user or another program on Windows does:
//   windows_probe press CAPTION BUTTON  presses the button captioned BUTTON in
//       the top-level window captioned CAPTION, as a click would (BM_CLICK,
//       posted so this does not wait for what the click opens);
//   windows_probe clipboard  writes the clipboard's Unicode text as UTF-8;
//   windows_probe empty  empties the clipboard, as a program that copies
//       nothing would, so that what an earlier test copied is not there;
//   windows_probe list CAPTION  writes the lines of the list box in the
//       top-level window captioned CAPTION that has no owner (a main window);
//   windows_probe count CAPTION  writes how many lines that list box holds;
//   windows_probe box CAPTION  writes the texts of an owned window captioned
//       CAPTION (a message box), one a line;
//   windows_probe texts CAPTION  the same for any top-level window captioned
//       CAPTION, owned or not, with its buttons' texts too;
//   windows_probe version FILE  writes the product version FILE's version
//       information names, and its four-part file version.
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

HWND FindTopLevel(const wchar_t* caption, bool owned);

int Press(const wchar_t* caption, const wchar_t* button)
{
    HWND window = FindTopLevel(caption, false);
    if (!window)
        window = FindTopLevel(caption, true);
    if (!window)
        return 1;
    Search search { button };
    EnumChildWindows(window, CheckChild, reinterpret_cast<LPARAM>(&search));
    if (!search.found)
        return 1;
    return PostMessageW(search.found, BM_CLICK, 0, 0) ? 0 : 1;
}

void PrintUtf8(const std::wstring& text)
{
    int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(length > 0 ? length : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), length, nullptr, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size() - 1, stdout);
    std::fputc('\n', stdout);
}

struct TopLevel {
    const wchar_t* caption;
    bool owned;
    HWND found = nullptr;
};

BOOL CALLBACK CheckTopLevel(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<TopLevel*>(lParam);
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    // A caption the window ends with blanks (an installer's page) matches too.
    size_t length = std::wcslen(text);
    while (length > 0 && text[length - 1] == L' ')
        text[--length] = L'\0';
    if (IsWindowVisible(window) && std::wcscmp(text, search->caption) == 0
        && (GetWindow(window, GW_OWNER) != nullptr) == search->owned) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindTopLevel(const wchar_t* caption, bool owned)
{
    TopLevel search { caption, owned };
    EnumWindows(CheckTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK PrintListBox(HWND child, LPARAM printed)
{
    wchar_t className[64] = {};
    GetClassNameW(child, className, 64);
    if (_wcsicmp(className, L"ListBox") != 0)
        return TRUE;
    LRESULT count = SendMessageW(child, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::wstring line(static_cast<size_t>(SendMessageW(child, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
        SendMessageW(child, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()));
        line.resize(std::wcslen(line.c_str()));
        PrintUtf8(line);
    }
    *reinterpret_cast<bool*>(printed) = true;
    return FALSE;
}

BOOL CALLBACK PrintListCount(HWND child, LPARAM printed)
{
    wchar_t className[64] = {};
    GetClassNameW(child, className, 64);
    if (_wcsicmp(className, L"ListBox") != 0)
        return TRUE;
    std::printf("%ld\n", static_cast<long>(SendMessageW(child, LB_GETCOUNT, 0, 0)));
    *reinterpret_cast<bool*>(printed) = true;
    return FALSE;
}

int PrintListCount(const wchar_t* caption)
{
    HWND window = FindTopLevel(caption, false);
    bool printed = false;
    if (window)
        EnumChildWindows(window, PrintListCount, reinterpret_cast<LPARAM>(&printed));
    return printed ? 0 : 1;
}

int PrintList(const wchar_t* caption)
{
    HWND window = FindTopLevel(caption, false);
    bool printed = false;
    if (window)
        EnumChildWindows(window, PrintListBox, reinterpret_cast<LPARAM>(&printed));
    return printed ? 0 : 1;
}

BOOL CALLBACK PrintStatic(HWND child, LPARAM)
{
    wchar_t className[64] = {};
    GetClassNameW(child, className, 64);
    if (_wcsicmp(className, L"Static") == 0) {
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(child)) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(child, text.data(), static_cast<int>(text.size()))));
        if (!text.empty())
            PrintUtf8(text);
    }
    return TRUE;
}

BOOL CALLBACK PrintText(HWND child, LPARAM)
{
    wchar_t className[64] = {};
    GetClassNameW(child, className, 64);
    if (_wcsicmp(className, L"Static") == 0 || _wcsicmp(className, L"Button") == 0) {
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(child)) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(child, text.data(), static_cast<int>(text.size()))));
        if (!text.empty() && IsWindowVisible(child))
            PrintUtf8(text);
    }
    return TRUE;
}

int PrintTexts(const wchar_t* caption)
{
    HWND window = FindTopLevel(caption, false);
    if (!window)
        window = FindTopLevel(caption, true);
    if (!window)
        return 1;
    EnumChildWindows(window, PrintText, 0);
    return 0;
}

int PrintVersion(const wchar_t* file)
{
    DWORD unused = 0;
    DWORD size = GetFileVersionInfoSizeW(file, &unused);
    if (size == 0)
        return 1;
    std::string data(size, '\0');
    if (!GetFileVersionInfoW(file, 0, size, data.data()))
        return 1;
    struct Translation {
        WORD language, codePage;
    };
    Translation* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length)
        || length < sizeof(Translation))
        return 1;
    wchar_t name[64];
    std::swprintf(name, 64, L"\\StringFileInfo\\%04x%04x\\ProductVersion", translation->language, translation->codePage);
    wchar_t* product = nullptr;
    if (!VerQueryValueW(data.data(), name, reinterpret_cast<void**>(&product), &length))
        return 1;
    PrintUtf8(product);
    VS_FIXEDFILEINFO* fixed = nullptr;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || length < sizeof(VS_FIXEDFILEINFO))
        return 1;
    std::printf("%lu.%lu.%lu.%lu\n", fixed->dwFileVersionMS >> 16, fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16,
        fixed->dwFileVersionLS & 0xFFFF);
    return 0;
}

int PrintBox(const wchar_t* caption)
{
    HWND box = FindTopLevel(caption, true);
    if (!box)
        return 1;
    EnumChildWindows(box, PrintStatic, 0);
    return 0;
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

int EmptyTheClipboard()
{
    if (!OpenClipboard(nullptr))
        return 1;
    int result = EmptyClipboard() ? 0 : 1;
    CloseClipboard();
    return result;
}

}

int wmain(int argc, wchar_t** argv)
{
    if (argc == 4 && std::wcscmp(argv[1], L"press") == 0)
        return Press(argv[2], argv[3]);
    if (argc == 3 && std::wcscmp(argv[1], L"list") == 0)
        return PrintList(argv[2]);
    if (argc == 3 && std::wcscmp(argv[1], L"count") == 0)
        return PrintListCount(argv[2]);
    if (argc == 3 && std::wcscmp(argv[1], L"box") == 0)
        return PrintBox(argv[2]);
    if (argc == 3 && std::wcscmp(argv[1], L"texts") == 0)
        return PrintTexts(argv[2]);
    if (argc == 3 && std::wcscmp(argv[1], L"version") == 0)
        return PrintVersion(argv[2]);
    if (argc == 2 && std::wcscmp(argv[1], L"clipboard") == 0)
        return PrintClipboard();
    if (argc == 2 && std::wcscmp(argv[1], L"empty") == 0)
        return EmptyTheClipboard();
    return 2;
}
