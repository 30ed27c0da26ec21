#pragma once

// The Win32 window calls the toolkit backend needs, in plain C++ types, so
// that the files that also see the layer's own HWND, BOOL, RECT and WM_
// names never include <windows.h>. Native windows carry the layer's handle
// as their tag; events from them come back with that tag. Private to the
// Win32 backend.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// List boxes: inserts at `index`, never sorting.
void ListInsert(Handle list, int index, const std::wstring& text);
// Makes the list anew with `rows`, in one go, leaving nothing selected.
void ListRebuild(Handle list, const std::vector<std::wstring>& rows);
int ListTop(Handle list);
void ListSetTop(Handle list, int index);
void ListDelete(Handle list, int index);
void ListReset(Handle list);
int ListSelected(Handle list); // -1 for none
void ListSelect(Handle list, int index); // -1 clears
// Combo boxes: the same for their lists. Selecting shows the item in the
// edit field.
void ComboInsert(Handle combo, int index, const std::wstring& text);
void ComboDelete(Handle combo, int index);
void ComboReset(Handle combo);
int ComboSelected(Handle combo);
void ComboSelect(Handle combo, int index);
bool EditModified(Handle edit);
void SetEditModified(Handle edit, bool modified);
bool Checked(Handle button);
void SetChecked(Handle button, bool checked);

// The window class of the program's dialogs.
const wchar_t* DialogClassName();

// The message loop: every message of a dialog goes through the dialog
// manager first, for Tab, Enter, Esc and mnemonics.
int RunLoop();
void Quit(int exitCode);
// Runs `task` from the loop after what waits there already, also while the
// thread's queue is full; false when no window to post to can be made.
bool Post(std::function<void()> task);
// Shows `dialog` with its owner disabled, calls `shown`, and runs the loop until `ended`
// says so after a message. False when the loop was told to quit meanwhile
// (the quit is then left for the outer loop).
bool RunModal(Handle dialog, const std::function<void()>& shown, const std::function<bool()>& ended);

int MessageBox(Handle owner, const std::wstring& text, const std::wstring& caption, unsigned type);
void Beep(unsigned type);

struct OpenFileRequest {
    Handle owner = 0;
    std::vector<std::pair<std::wstring, std::wstring>> filters; // shown name, patterns
    int filterIndex = 1;
    std::wstring fileName;
    std::wstring directory;
    std::uint32_t flags = 0;
    std::optional<std::wstring> title;
};
// The chosen full path, or none for Cancel; `filterIndex` is the filter in use.
std::optional<std::wstring> OpenFile(const OpenFileRequest& request, int& filterIndex);

}
