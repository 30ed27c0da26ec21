// The toolkit's side of windows on Win32: the native window behind each
// handle with the bytes behind its text, the events the native windows
// report, and the window calls that are the system's own (the focus, the
// screen).

#include "platform/toolkit.h"
#include "platform/win32/native_controls.h"
#include "platform/win32/toolkit_widgets.h"
#include "platform/window.h"
#include "platform/window_table.h"

#include <map>
#include <memory>

using windowing::WindowKind;
using windowing::WindowRecord;

namespace win32 {

namespace {

// Held in a local static, so the map is built at the first call and does not depend on the order
// in which globals are initialised. Nothing here locks it.
std::map<HWND, std::unique_ptr<Widget>>& Widgets()
{
    static std::map<HWND, std::unique_ptr<Widget>> widgets;
    return widgets;
}

}

namespace {

// What the user typed, as UTF-8.
std::string Typed(const std::wstring& text) { return Utf8Of(text).value_or(std::string()); }

}

// The bytes are noted first because the text sent to the window is taken from m_text; the other
// way round, the window would get the text noted before.
void ByteText::Set(win32::Handle window, const std::string& bytes)
{
    Showing(bytes);
    win32::SetText(window, m_text.ProgramText());
}

// The native text is read afresh at each call, since typing changes it without m_text being told.
// Typed turns into UTF-8 what the user entered, and gives an empty string when that fails.
std::string ByteText::Get(win32::Handle window) const { return m_text.Bytes(win32::Text(window), Typed); }

void ByteText::Showing(const std::string& bytes) { m_text.Showing(bytes, win32::Utf16ForDisplay(bytes)); }

// Binding a handle a second time destroys its earlier Widget, so pointers got from WidgetOf before
// then dangle. The earlier native window is not destroyed.
Widget& BindWidget(HWND handle, win32::Handle window)
{
    auto& widget = Widgets()[handle];
    widget = std::make_unique<Widget>();
    widget->window = window;
    return *widget;
}

// Drops the record only. Whoever still needs the native window must fetch it with NativeOf
// beforehand, as DiscardWidget does.
void ForgetWidget(HWND handle) { Widgets().erase(handle); }

Widget* WidgetOf(HWND handle)
{
    auto it = Widgets().find(handle);
    return it == Widgets().end() ? nullptr : it->second.get();
}

win32::Handle NativeOf(HWND handle)
{
    Widget* widget = WidgetOf(handle);
    return widget ? widget->window : 0;
}

// The kind is looked up in the window table because a Widget does not record what kind of control
// it stands for.
Widget* ControlWidget(HWND handle, ControlKind kind)
{
    return windowing::FindControl(handle, kind) ? WidgetOf(handle) : nullptr;
}

std::wstring ShownEntry(std::string_view bytes)
{
    ShownStart shown = ShownStartOf(bytes);
    return shown.cut ? win32::Utf16ForDisplay(shown.start) + L'\u2026' : win32::Utf16ForDisplay(shown.start);
}

namespace {

// Only the notifications the layer knows of for each kind of control; the
// native codes of different kinds overlap.
bool Passes(ControlKind kind, int code)
{
    // For example, code 2 from a list box is LBN_DBLCLK and passes, while a combo box's own
    // double-click, also 2, is dropped.
    switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
        return code == BN_CLICKED;
    case ControlKind::ListBox:
        return code == LBN_SELCHANGE || code == LBN_DBLCLK;
    case ControlKind::Edit:
        return code == EN_CHANGE;
    case ControlKind::ComboBox:
        return code == CBN_SELCHANGE || code == CBN_EDITCHANGE;
    default:
        return false;
    }
}

void TakeNotification(win32::Tag control, int code)
{
    WindowRecord* record = windowing::Find(control);
    Widget* widget = WidgetOf(control);
    if (!record || !widget || record->kind != WindowKind::Control || !Passes(record->controlKind, code))
        return;
    // Noted before Notify runs, so that a handler asking for the text gets the item's own bytes.
    // An index outside comboItems, such as a negative one, leaves the noted text alone.
    if (record->controlKind == ControlKind::ComboBox && code == CBN_SELCHANGE) {
        // The item the user picked goes into the edit field with its bytes.
        int index = win32::ComboSelected(widget->window);
        if (index >= 0 && index < static_cast<int>(widget->comboItems.size()))
            widget->text.Showing(widget->comboItems[static_cast<size_t>(index)]);
    }
    windowing::Notify(control, static_cast<WORD>(code));
}

}

void InstallEvents()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    win32::Events events;
    events.close = [](win32::Tag window) { SendMessage(window, WM_CLOSE, 0, 0); };
    // The zero lParam names no control and carries no code, which is how CWnd::OnCmdMsg recognises
    // a menu command that may go on to the owner and the application.
    events.command = [](win32::Tag window, int command) { SendMessage(window, WM_COMMAND, static_cast<WPARAM>(command), 0); };
    events.notify = TakeNotification;
    events.paint = [](win32::Tag window) { SendMessage(window, WM_PAINT, 0, 0); };
    // CWnd::Default answers TRUE to this message, so a window class without a handler for it
    // agrees to the session's end.
    events.queryEndSession = [](win32::Tag window) { return SendMessage(window, WM_QUERYENDSESSION, 0, 0) != 0; };
    events.endSession = [](win32::Tag window, bool ending) { SendMessage(window, WM_ENDSESSION, ending ? TRUE : FALSE, 0); };
    events.showRequest = AnswerShowRequest;
    win32::SetEvents(std::move(events));
}

}

using namespace win32;

namespace {

// On false `rect` is left untouched. CWnd::CenterWindow counts on this: it fills in a rectangle
// beforehand, which stands when there is no window to measure.
bool RectOf(HWND handle, win32::Rect (*measure)(win32::Handle), RECT& rect)
{
    win32::Handle window = NativeOf(handle);
    if (!window)
        return false;
    win32::Rect r = measure(window);
    rect = { r.left, r.top, r.right, r.bottom };
    return true;
}

}

namespace toolkit {

void DiscardWidget(HWND handle)
{
    // The native window is read before the record goes, since NativeOf would answer 0 afterwards.
    // The record goes before Destroy, so a notification raised during destruction finds no widget
    // and TakeNotification drops it.
    win32::Handle window = NativeOf(handle);
    ForgetWidget(handle);
    if (window)
        win32::Destroy(window);
}

bool IsVisible(HWND handle)
{
    win32::Handle window = NativeOf(handle);
    return window && win32::IsVisible(window);
}

bool IsMinimised(HWND handle)
{
    win32::Handle window = NativeOf(handle);
    return window && win32::IsMinimised(window);
}

bool IsEnabled(HWND handle)
{
    win32::Handle window = NativeOf(handle);
    return window && win32::IsEnabled(window);
}

std::string Text(HWND handle)
{
    Widget* widget = WidgetOf(handle);
    WindowRecord* record = windowing::Find(handle);
    if (!widget || !record)
        return {};
    // Icons and list boxes have no text in this layer: reading gives an empty string, and SetText
    // ignores them by the same test.
    if (record->kind == WindowKind::Control && (record->controlKind == ControlKind::Icon || record->controlKind == ControlKind::ListBox))
        return {};
    return widget->text.Get(widget->window);
}

void SetText(HWND handle, const std::string& bytes)
{
    Widget* widget = WidgetOf(handle);
    WindowRecord* record = windowing::Find(handle);
    if (!widget || !record)
        return;
    if (record->kind == WindowKind::Control && (record->controlKind == ControlKind::Icon || record->controlKind == ControlKind::ListBox))
        return;
    widget->text.Set(widget->window, bytes);
}

bool GetWindowRect(HWND handle, RECT& rect) { return RectOf(handle, win32::WindowRect, rect); }

bool GetClientRect(HWND handle, RECT& rect) { return RectOf(handle, win32::ClientRect, rect); }

void Move(HWND handle, int x, int y)
{
    if (win32::Handle window = NativeOf(handle))
        win32::Move(window, x, y);
}

BOOL Show(HWND handle, int showCommand)
{
    Widget* widget = WidgetOf(handle);
    if (!widget)
        return FALSE;
    BOOL wasVisible = win32::IsVisible(widget->window) ? TRUE : FALSE;
    win32::Show(widget->window, showCommand);
    // Visibility is asked again after the call, so a command that hides the window keeps the
    // pending focus for later. The field is cleared before the focus moves, so it is given once. A
    // control destroyed meanwhile has no native window and is skipped.
    if (win32::IsVisible(widget->window) && widget->pendingFocus) {
        HWND focus = widget->pendingFocus;
        widget->pendingFocus = 0;
        if (win32::Handle control = NativeOf(focus))
            win32::FocusControl(widget->window, control);
    }
    return wasVisible;
}

void Hide(HWND handle)
{
    if (win32::Handle window = NativeOf(handle))
        win32::Show(window, SW_HIDE);
}

void Focus(HWND handle)
{
    WindowRecord* record = windowing::Find(handle);
    win32::Handle window = NativeOf(handle);
    if (!record || !window)
        return;
    if (record->kind == WindowKind::TopLevel) {
        win32::BringForward(window);
        return;
    }
    Widget* dialog = WidgetOf(record->parent);
    if (!dialog)
        return;
    // A control in a hidden dialog cannot take the focus yet, so the wish is kept in the dialog's
    // widget until Show or RunModal grants it. A later call before then replaces the earlier wish.
    if (win32::IsVisible(dialog->window))
        win32::FocusControl(dialog->window, window);
    else
        dialog->pendingFocus = handle;
}

bool SetWindowIcon(HWND handle, HICON)
{
    // The program has one icon, the exe's own.
    win32::Handle window = NativeOf(handle);
    if (!window)
        return false;
    win32::SetProgramIcon(window);
    return true;
}

// Compares the program's bytes, not the decoded caption, so two captions that look alike on screen
// but differ in bytes do not match. The first match in the table's order wins.
HWND TopLevelCaptioned(LPCSTR caption)
{
    if (!caption)
        return 0;
    for (HWND handle : windowing::TopLevelWindows()) {
        if (WidgetOf(handle) && Text(handle) == caption)
            return handle;
    }
    return 0;
}

// The system draws the look itself: common controls 6, through the exe's
// manifest.
bool Put3dLookOn() { return true; }
// Nothing to undo, since Put3dLookOn changes nothing.
void Take3dLookOff() { }

}

HWND GetFocus() { return win32::TagOf(win32::Focused()); }

HWND GetActiveWindow() { return win32::TagOf(win32::Active()); }

int GetSystemMetrics(int index)
{
    // The layer's indices are the system's.
    return win32::SystemMetric(index);
}
