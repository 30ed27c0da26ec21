// The toolkit view of support/toolkit_view.h on Win32: the native controls
// asked and sent messages as the system and the user would.

#include "support/toolkit_view.h"

#include "platform/toolkit.h"
#include "platform/win32/toolkit_widgets.h"
#include "platform/win32/utf16.h"
#include "platform/window.h"
#include "platform/window_table.h"

#include <cstdint>

// <windows.h> cannot come in beside the layer's own HWND, BOOL and WM_
// names, so the few user32 calls are declared here.
extern "C" {
__declspec(dllimport) std::intptr_t __stdcall SendMessageW(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
__declspec(dllimport) void* __stdcall GetParent(void* window);
}

namespace {

constexpr unsigned kChar = 0x0102;                // WM_CHAR
constexpr unsigned kCommand = 0x0111;             // WM_COMMAND
constexpr unsigned kButtonClick = 0x00F5;         // BM_CLICK
constexpr unsigned kComboSetSelection = 0x014E;   // CB_SETCURSEL
constexpr std::uintptr_t kComboSelectionChange = 1; // CBN_SELCHANGE
constexpr unsigned kListGetCurrentSelection = 0x0188; // LB_GETCURSEL
constexpr unsigned kListGetText = 0x0189;
constexpr unsigned kListGetTextLength = 0x018A;
constexpr unsigned kListGetCount = 0x018B;

void* Native(HWND handle) { return reinterpret_cast<void*>(win32::NativeOf(handle)); }

}

void TurnTheLoop()
{
    toolkit::Post([] { PostQuitMessage(0); });
    toolkit::RunMessageLoop();
}

std::vector<std::string> ShownRows(HWND list)
{
    std::vector<std::string> rows;
    void* native = Native(list);
    auto count = SendMessageW(native, kListGetCount, 0, 0);
    for (std::intptr_t row = 0; row < count; ++row) {
        auto length = SendMessageW(native, kListGetTextLength, static_cast<std::uintptr_t>(row), 0);
        std::wstring text(static_cast<size_t>(length), L'\0');
        SendMessageW(native, kListGetText, static_cast<std::uintptr_t>(row), reinterpret_cast<std::intptr_t>(text.data()));
        rows.push_back(win32::Utf8Of(text).value_or("(no UTF-8)"));
    }
    return rows;
}

// A single-selection list box's caret is its selection.
int ShownSelection(HWND list)
{
    auto selected = SendMessageW(Native(list), kListGetCurrentSelection, 0, 0);
    return selected < 0 ? -1 : static_cast<int>(selected);
}

void TypeInto(HWND edit, const std::string& text)
{
    for (wchar_t c : win32::Utf16Of(text).value_or(std::wstring()))
        SendMessageW(Native(edit), kChar, static_cast<std::uintptr_t>(c), 1);
}

void PickComboItem(HWND combo, int index)
{
    // As the system does when the user picks it: the selection, then the
    // notification to the dialog.
    void* native = Native(combo);
    windowing::WindowRecord* record = windowing::Find(combo);
    std::uintptr_t id = record ? static_cast<std::uint16_t>(record->id) : 0;
    SendMessageW(native, kComboSetSelection, static_cast<std::uintptr_t>(index), 0);
    SendMessageW(GetParent(native), kCommand, (kComboSelectionChange << 16) | id, reinterpret_cast<std::intptr_t>(native));
}

void Click(HWND button) { SendMessageW(Native(button), kButtonClick, 0, 0); }
