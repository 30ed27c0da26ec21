// For the benchmarks under Wine: watches what linkweir.exe makes of a copy,
// and copies as a Windows program does (the clipboard's Unicode text).
//
//   windows_copier watch N TIMEOUT_S
//       prints "ready" once the list of linkweir.exe's main window answers,
//       then waits until it holds N more entries and the window answers
//       promptly again; prints "listed_at=... longest_silence_ms=...": when
//       the list first held them, in seconds since 1970 (the clock a Linux
//       program reads as the time of day), and the longest the window went
//       without answering meanwhile.
//   windows_copier copy FILE N TIMEOUT_S
//       copies FILE's text (UTF-8) as a Windows program would, then waits as
//       watch does for the N entries; prints "listed_ms=...
//       longest_silence_ms=...", from the copy until the list first held
//       them.
//   windows_copier burst COPIES GAP_MS WATCHER
//       copies COPIES different addresses, each GAP_MS milliseconds after
//       the one before was made, waits
//       until the watcher (linkweir, or bare for bare_win32_listener) has
//       been quiet for a second, and prints "caught=... missed=...".
//
// Exits 0 when it measured, 1 when the watcher was not found or the time
// ran out.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

namespace {

constexpr int kUrlList = 1001;       // the main window's list of addresses
constexpr UINT kBareCaught = WM_APP; // asks bare_win32_listener what it caught

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// A UTF-8 file's text.
std::optional<std::wstring> FileText(const wchar_t* name)
{
    FILE* file = _wfopen(name, L"rb");
    if (!file)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, got);
    std::fclose(file);
    int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(std::max(length, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), length);
    return text;
}

// Seconds since 1970, to the microsecond.
double TimeOfDay()
{
    FILETIME time;
    GetSystemTimePreciseAsFileTime(&time);
    ULARGE_INTEGER ticks;
    ticks.LowPart = time.dwLowDateTime;
    ticks.HighPart = time.dwHighDateTime;
    return static_cast<double>(ticks.QuadPart - 116444736000000000ULL) / 1e7;
}

// Puts `text` on the clipboard as one copy; a clipboard held open by a
// reader is tried again at once, as a program copying would.
bool Copy(const std::wstring& text)
{
    double deadline = Now() + 5000;
    while (!OpenClipboard(nullptr)) {
        if (Now() > deadline)
            return false;
        Sleep(0);
    }
    EmptyClipboard();
    size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool copied = false;
    if (memory) {
        std::memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
        copied = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        if (!copied)
            GlobalFree(memory);
    }
    CloseClipboard();
    return copied;
}

// The list of linkweir.exe's main window, or null.
HWND LinkweirList()
{
    for (HWND window = nullptr; (window = FindWindowExW(nullptr, window, L"LinkweirDialog", L"Linkweir"));) {
        if (!GetWindow(window, GW_OWNER))
            return GetDlgItem(window, kUrlList);
    }
    return nullptr;
}

HWND BareListener() { return FindWindowExW(HWND_MESSAGE, nullptr, L"BareClipboardListener", nullptr); }

// Asks `window` with `message`; false when it did not answer within
// `waitMs`.
bool Ask(HWND window, UINT message, LRESULT& answer, UINT waitMs)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, 0, 0, SMTO_NORMAL, waitMs, &result))
        return false;
    answer = static_cast<LRESULT>(result);
    return true;
}

// Waits for the list to hold `count` more entries; with `text`, copies it
// first and times from there.
int Watch(long count, double timeoutMs, const std::wstring* text)
{
    HWND list = LinkweirList();
    LRESULT before = 0;
    if (!list || !Ask(list, LB_GETCOUNT, before, 5000)) {
        std::fprintf(stderr, "windows_copier: no list of linkweir.exe answers\n");
        return 1;
    }
    if (!text) {
        std::printf("ready\n");
        std::fflush(stdout);
    } else {
        // A program's first copy takes tens of milliseconds to set up.
        if (!Copy(L"nothing to catch"))
            return 1;
        Sleep(300);
    }
    double copiedAt = Now();
    if (text && !Copy(*text)) {
        std::fprintf(stderr, "windows_copier: the copy could not be made\n");
        return 1;
    }
    // Each ask a little after the answer before; done once the entries are
    // there and the window has answered promptly for a while.
    constexpr double kSlowMs = 20, kQuietMs = 300, kGapMs = 2, kWatchGapMs = 0.2;
    double start = Now();
    double lastAnswer = start, promptSince = -1, longestSilence = 0, listedAt = -1, listedMs = 0;
    while (Now() - start < timeoutMs) {
        double asked = Now();
        LRESULT entries = 0;
        bool answered = Ask(list, LB_GETCOUNT, entries, 100);
        double now = Now();
        longestSilence = std::max(longestSilence, now - lastAnswer);
        if (!answered)
            continue;
        lastAnswer = now;
        if (entries - before >= count) {
            if (listedAt < 0) {
                listedAt = TimeOfDay();
                listedMs = now - copiedAt;
            }
            if (promptSince < 0 || now - asked > kSlowMs)
                promptSince = now;
            if (now - promptSince >= kQuietMs) {
                if (text)
                    std::printf("listed_ms=%.1f longest_silence_ms=%.1f\n", listedMs, longestSilence);
                else
                    std::printf("listed_at=%.6f longest_silence_ms=%.1f\n", listedAt, longestSilence);
                return 0;
            }
        }
        double next = Now() + (listedAt < 0 ? kWatchGapMs : kGapMs);
        while (Now() < next)
            Sleep(0);
    }
    std::fprintf(stderr, "windows_copier: the list did not take the %ld lines within %.0f s\n", count, timeoutMs / 1000);
    return 1;
}

int Burst(int copies, double gapMs, const std::wstring& watcher)
{
    bool bare = watcher == L"bare";
    HWND target = bare ? BareListener() : LinkweirList();
    UINT question = bare ? kBareCaught : LB_GETCOUNT;
    LRESULT before = 0;
    if (!target) {
        std::fprintf(stderr, "windows_copier: no watcher\n");
        return 1;
    }
    // A program's first copy takes tens of milliseconds to set up; that
    // one is not part of the burst.
    if (!Copy(L"nothing to catch")) {
        std::fprintf(stderr, "windows_copier: no copy could be made\n");
        return 1;
    }
    Sleep(200);
    if (!Ask(target, question, before, 5000)) {
        std::fprintf(stderr, "windows_copier: the watcher does not answer\n");
        return 1;
    }
    unsigned run = GetTickCount();
    for (int i = 0; i < copies; ++i) {
        wchar_t text[96];
        std::swprintf(text, 96, L"see https://burst.example/%u/%d", run, i);
        if (!Copy(text)) {
            std::fprintf(stderr, "windows_copier: copy %d could not be made\n", i);
            return 1;
        }
        double next = Now() + gapMs;
        while (Now() < next)
            ; // a millisecond is below the system's timer
    }
    // Done once what it caught has not grown for a second.
    LRESULT caught = before, last = -1;
    double quietSince = Now();
    while (Now() - quietSince < 1000) {
        Sleep(50);
        if (!Ask(target, question, caught, 5000)) {
            std::fprintf(stderr, "windows_copier: the watcher went silent\n");
            return 1;
        }
        if (caught != last) {
            last = caught;
            quietSince = Now();
        }
    }
    long got = static_cast<long>(caught - before);
    std::printf("caught=%ld missed=%ld\n", got, copies - got);
    return 0;
}

}

int wmain(int argc, wchar_t** argv)
{
    if (argc == 4 && std::wcscmp(argv[1], L"watch") == 0)
        return Watch(std::wcstol(argv[2], nullptr, 10), std::wcstod(argv[3], nullptr) * 1000, nullptr);
    if (argc == 5 && std::wcscmp(argv[1], L"copy") == 0) {
        std::optional<std::wstring> text = FileText(argv[2]);
        if (!text) {
            std::fprintf(stderr, "windows_copier: %ls cannot be read\n", argv[2]);
            return 1;
        }
        return Watch(std::wcstol(argv[3], nullptr, 10), std::wcstod(argv[4], nullptr) * 1000, &*text);
    }
    if (argc == 5 && std::wcscmp(argv[1], L"burst") == 0)
        return Burst(static_cast<int>(std::wcstol(argv[2], nullptr, 10)), std::wcstod(argv[3], nullptr), argv[4]);
    std::fprintf(stderr, "usage: windows_copier watch N TIMEOUT_S | copy FILE N TIMEOUT_S | burst COPIES GAP_MS linkweir|bare\n");
    return 2;
}
