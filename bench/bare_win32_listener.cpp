// The Windows benchmarks' peer: the least a Win32 program does to read
// every copy. A message-only window hears each change, and the clipboard's
// Unicode text is read whole at once. Asked with WM_APP, it answers how many
// copies it caught: reads that found another text than the read before
// (windows_copier burst makes every copy's text its own).

#include <cstddef>
#include <cstdint>

#include <windows.h>

namespace {

size_t g_read = 0;             // so that the read is not left out
std::uint64_t g_lastText = 0;  // the last text read, as a hash
LRESULT g_caught = 0;

void ReadText()
{
    if (!OpenClipboard(nullptr))
        return;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* text = static_cast<const wchar_t*>(GlobalLock(data))) {
            size_t size = GlobalSize(data) / sizeof(wchar_t);
            std::uint64_t hash = 14695981039346656037u;
            for (size_t i = 0; i < size && text[i]; ++i) {
                g_read += static_cast<size_t>(text[i] != 0);
                hash = (hash ^ text[i]) * 1099511628211u;
            }
            GlobalUnlock(data);
            if (hash != g_lastText)
                ++g_caught;
            g_lastText = hash;
        }
    }
    CloseClipboard();
}

LRESULT CALLBACK ListenerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLIPBOARDUPDATE) {
        ReadText();
        return 0;
    }
    if (message == WM_APP)
        return g_caught;
    return DefWindowProcW(window, message, wParam, lParam);
}

}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = ListenerProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"BareClipboardListener";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!window || !AddClipboardFormatListener(window))
        return 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}
