#pragma once

// The Win32 window calls the toolkit backend needs, in plain C++ types, so
// that the files that also see the layer's own HWND, BOOL, RECT and WM_
// names never include <windows.h>: the native_*.h headers are the only way
// from those files to the system. Native windows carry the layer's handle
// as their tag; events from them come back with that tag. Private to the
// Win32 backend.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

using Handle = std::uintptr_t; // a Win32 HWND
using Tag = std::uint16_t;     // the layer's handle of the window

// What the native windows report to the layer.
struct Events {
    std::function<void(Tag window)> close;
    // A menu item, or Enter or Esc when no button has that id.
    std::function<void(Tag window, int command)> command;
    // A control's notification code, as the control sent it.
    std::function<void(Tag control, int code)> notify;
    // The window was painted or minimised.
    std::function<void(Tag window)> paint;
    std::function<bool(Tag window)> queryEndSession;
    // The session ends (`ending`), or goes on after all.
    std::function<void(Tag window, bool ending)> endSession;
    // A later copy asks the running one to show a window; the request as the
    // running-copy protocol words it. True when a window was shown.
    std::function<bool(std::string_view request)> showRequest;
};
void SetEvents(Events events);

enum class ControlClass { Static, Button, Edit, ListBox, ComboBox };

struct ControlSpec {
    int id;
    ControlClass controlClass;
    std::wstring text;
    int x, y, width, height; // dialog units
    std::uint32_t style;
    std::uint32_t exStyle;
};

struct MenuEntry {
    std::wstring text;
    int command; // 0 for a popup
    std::vector<MenuEntry> items;
};

struct DialogSpec {
    std::wstring caption;
    int x, y, width, height; // dialog units
    std::uint32_t style;
    std::wstring fontName;
    int pointSize;
    std::vector<MenuEntry> menu;
    std::vector<ControlSpec> controls;
};

// A dialog from an in-memory template, hidden, owned by `owner`'s top-level
// window; `controls` gets the native controls in the template's order.
// 0 on failure.
Handle MakeDialog(const DialogSpec& layout, Handle owner, Tag tag, std::vector<Handle>& controls);
void TagControl(Handle control, Tag tag);
// Destroys the window without a word to the layer.
void Destroy(Handle window);
// The tag of `window` or of the nearest tagged window it lies in; 0 if none.
Tag TagOf(Handle window);

bool IsVisible(Handle window);
bool IsMinimised(Handle window);
bool IsEnabled(Handle window);
std::wstring Text(Handle window);
// While the program sets a text, the control's change notifications are
// not passed on.
void SetText(Handle window, const std::wstring& text);
struct Rect {
    int left, top, right, bottom;
};
Rect WindowRect(Handle window); // screen coordinates
Rect ClientRect(Handle window);
void Move(Handle window, int x, int y);
// The layer's show commands are Win32's.
void Show(Handle window, int showCommand);
void BringForward(Handle window);
// Gives a dialog's control the focus as Tab would.
void FocusControl(Handle dialog, Handle control);
Handle Focused();
Handle Active();
int SystemMetric(int index);

// The program's icon: the exe's first icon resource, or the system's
// application icon while it has none.
void SetProgramIcon(Handle window);
void SetProgramIconOnLabel(Handle label);

// The window class of the program's dialogs.
const wchar_t* DialogClassName();

}
