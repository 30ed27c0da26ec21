// The native side of windows: the program's dialog class and window
// procedure, the events it passes to the layer, the tags that name the
// layer's handle, and the window calls (texts, places, showing, the focus,
// the icon). All through the W calls: the A calls would take the
// program's UTF-8 for the ANSI code page.

#include "platform/win32/native_window.h"

#include "platform/win32/native_handles.h"

#include <commctrl.h>

#include <cstring>

namespace win32 {

namespace {

constexpr wchar_t kDialogClass[] = L"LinkweirDialog";

// Made at the first call, so it exists whenever a window procedure or SetEvents asks for it.
Events& TheEvents()
{
    static Events events;
    return events;
}

// A count rather than a flag, so that changes can nest: two guards take it to 2, and notifications
// stay held back until both are gone.
int g_programChanges = 0;

// A dialog procedure's return value only says whether the message was handled; the answer for the
// sender goes in DWLP_MSGRESULT, with TRUE returned.
LRESULT MessageResult(HWND dialog, LRESULT result)
{
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
    return TRUE;
}

// The text is taken by its length, with no NUL expected. The view points into memory that
// WM_COPYDATA lends only until the message returns, so a handler that keeps the request must copy
// it.
bool TakeShowRequest(const COPYDATASTRUCT* data)
{
    if (!data || data->dwData != kShowRequestData || !data->lpData || data->cbData > 4096 || !TheEvents().showRequest)
        return false;
    return TheEvents().showRequest(std::string_view(static_cast<const char*>(data->lpData), data->cbData));
}

// The messages the layer hears of; true when handled.
bool Handled(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    Tag tag = OwnTag(hwnd);
    Events& events = TheEvents();
    // A window without a tag is unknown to the layer, so its messages go on to the system's
    // default handling.
    if (!tag)
        return false;
    switch (message) {
    case WM_COMMAND:
        // With a control's window in lParam the high word of wParam is its notification code;
        // without one the low word is a command id.
        if (lParam) {
            Tag control = OwnTag(reinterpret_cast<HWND>(lParam));
            // Notifications raised while a ProgramChange lives are swallowed here, yet still count
            // as handled.
            if (control && !ProgramChange::Under() && events.notify)
                events.notify(control, HIWORD(wParam));
        } else if (events.command) {
            events.command(tag, LOWORD(wParam));
        }
        result = 0;
        return true;
    case WM_CLOSE:
        if (events.close)
            events.close(tag);
        result = 0;
        return true;
    case WM_PAINT:
        if (events.paint)
            events.paint(tag);
        // Reported but not handled: the default procedure must still paint, or the region stays
        // invalid and WM_PAINT keeps coming.
        return false;
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED && events.paint)
            events.paint(tag);
        return false;
    case WM_QUERYENDSESSION:
        // Without a handler the session may end; otherwise the handler's false holds it up.
        result = !events.queryEndSession || events.queryEndSession(tag) ? TRUE : FALSE;
        return true;
    case WM_ENDSESSION:
        if (events.endSession)
            events.endSession(tag, wParam != FALSE);
        result = 0;
        return true;
    case WM_COPYDATA:
        result = TakeShowRequest(reinterpret_cast<const COPYDATASTRUCT*>(lParam)) ? TRUE : FALSE;
        return true;
    default:
        return false;
    }
}

}

ProgramChange::ProgramChange() { ++g_programChanges; }
ProgramChange::~ProgramChange() { --g_programChanges; }
bool ProgramChange::Under() { return g_programChanges > 0; }

// Finds the first icon group once and remembers it, then loads it at the size asked for. LR_SHARED
// leaves the icon with the system, so callers must not destroy it.
HICON ProgramIcon(int size)
{
    static LPWSTR firstGroup = nullptr;
    static bool looked = false;
    HINSTANCE module = GetModuleHandleW(nullptr);
    if (!looked) {
        looked = true;
        EnumResourceNamesW(
            module, MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */,
            [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR) -> BOOL {
                // A numeric id fits in the pointer itself and can be kept. A string name is only
                // lent during the callback, so it is copied with its NUL: "APP" takes 4
                // characters. The copy stays for the life of the process, as the static pointer
                // does.
                if (IS_INTRESOURCE(name)) {
                    firstGroup = name;
                } else {
                    size_t length = wcslen(name) + 1;
                    firstGroup = new wchar_t[length];
                    std::memcpy(firstGroup, name, length * sizeof(wchar_t));
                }
                // FALSE ends the enumeration after the first group.
                return FALSE;
            },
            0);
    }
    if (firstGroup) {
        if (HANDLE icon = LoadImageW(module, firstGroup, IMAGE_ICON, size, size, LR_DEFAULTCOLOR | LR_SHARED))
            return static_cast<HICON>(icon);
    }
    return LoadIconW(nullptr, IDI_APPLICATION);
}

// Returning TRUE keeps DefDlgProcW from its own handling. For WM_CLOSE that means the window stays
// open until the layer decides otherwise.
INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return FALSE; // the layer gives the focus itself
    LRESULT result = 0;
    if (!Handled(dialog, message, wParam, lParam, result))
        return FALSE;
    if (message == WM_QUERYENDSESSION || message == WM_COPYDATA)
        return MessageResult(dialog, result);
    return TRUE;
}

void RegisterWindowClasses()
{
    // Later calls do nothing, so any path that needs the classes may call this first.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    HINSTANCE module = GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX controls { sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES };
    InitCommonControlsEx(&controls);

    // The program's dialogs have a class of their own, so that a later copy
    // finds the main window and never a message box with the same caption.
    WNDCLASSEXW dialogClass {};
    dialogClass.cbSize = sizeof(dialogClass);
    dialogClass.lpfnWndProc = DefDlgProcW;
    // The dialog manager keeps its own data in these extra bytes, DWLP_MSGRESULT among them; a
    // class run by DefDlgProcW needs them.
    dialogClass.cbWndExtra = DLGWINDOWEXTRA;
    dialogClass.hInstance = module;
    dialogClass.hIcon = ProgramIcon(GetSystemMetrics(SM_CXICON));
    dialogClass.hIconSm = ProgramIcon(GetSystemMetrics(SM_CXSMICON));
    dialogClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    dialogClass.lpszClassName = kDialogClass;
    RegisterClassExW(&dialogClass);
}

void SetEvents(Events events) { TheEvents() = std::move(events); }

void TagControl(Handle control, Tag tag)
{
    SetPropW(Hwnd(control), kTagProperty, reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(tag)));
}

void Destroy(Handle window)
{
    HWND hwnd = Hwnd(window);
    // A window that is already gone is passed over, so a second call does no harm.
    if (!IsWindow(hwnd))
        return;
    // The tags go first because DestroyWindow sends messages while it runs, and Handled passes on
    // nothing from an untagged window. Only direct children are walked.
    RemovePropW(hwnd, kTagProperty);
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        RemovePropW(child, kTagProperty);
    RemovePropW(hwnd, kDialogProperty);
    DestroyWindow(hwnd);
}

// Climbs through parents until a tag turns up: the inner edit field of a combo box yields the
// combo's tag. GA_PARENT does not follow owners, so a dialog never answers with its owner's tag.
Tag TagOf(Handle window)
{
    for (HWND hwnd = Hwnd(window); hwnd; hwnd = GetAncestor(hwnd, GA_PARENT)) {
        if (Tag tag = OwnTag(hwnd))
            return tag;
    }
    return 0;
}

bool IsVisible(Handle window) { return IsWindowVisible(Hwnd(window)) != FALSE; }
bool IsMinimised(Handle window) { return IsIconic(Hwnd(window)) != FALSE; }
bool IsEnabled(Handle window) { return IsWindowEnabled(Hwnd(window)) != FALSE; }

std::wstring Text(Handle window)
{
    int length = GetWindowTextLengthW(Hwnd(window));
    if (length <= 0)
        return {};
    // The length leaves out the NUL that GetWindowTextW writes: "abc" needs 4 characters and is
    // cut back to 3. The reported length may also be too large, so the count really copied
    // decides.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int got = GetWindowTextW(Hwnd(window), text.data(), length + 1);
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

void SetText(Handle window, const std::wstring& text)
{
    // An edit field sends its change notification before SetWindowTextW returns, so the guard need
    // only live as long as this call.
    ProgramChange change;
    SetWindowTextW(Hwnd(window), text.c_str());
}

Rect WindowRect(Handle window)
{
    // Zeroed first, so a failed call gives an empty rectangle rather than stray values.
    RECT r {};
    GetWindowRect(Hwnd(window), &r);
    return { r.left, r.top, r.right, r.bottom };
}

Rect ClientRect(Handle window)
{
    RECT r {};
    GetClientRect(Hwnd(window), &r);
    return { r.left, r.top, r.right, r.bottom };
}

void Move(Handle window, int x, int y)
{
    // A control's place is in its dialog's client area, a window's on the screen.
    SetWindowPos(Hwnd(window), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

// A window that a message box or modal dialog has disabled comes forward
// with that box on top and active, where the keys go.
void Forward(HWND hwnd)
{
    HWND popup = GetLastActivePopup(hwnd);
    // GetLastActivePopup gives the window itself when it has no popup; a hidden or disabled popup
    // is passed over for the window.
    HWND target = popup && IsWindowVisible(popup) && IsWindowEnabled(popup) ? popup : hwnd;
    SetForegroundWindow(target);
    BringWindowToTop(target);
}

}

void Show(Handle window, int showCommand)
{
    HWND hwnd = Hwnd(window);
    ShowWindow(hwnd, showCommand);
    // Only these two commands bring the window forward; showing it minimised or inactive leaves
    // the foreground alone.
    if (showCommand == SW_SHOWNORMAL || showCommand == SW_RESTORE)
        Forward(hwnd);
}

void BringForward(Handle window) { Forward(Hwnd(window)); }

void FocusControl(Handle dialog, Handle control)
{
    // WM_NEXTDLGCTL also moves the default button's border and selects an edit field's text, which
    // SetFocus alone would not. TRUE says that wParam is a window rather than a direction.
    if (GetPropW(Hwnd(dialog), kDialogProperty))
        SendMessageW(Hwnd(dialog), WM_NEXTDLGCTL, static_cast<WPARAM>(control), TRUE);
    else
        SetFocus(Hwnd(control));
}

const wchar_t* DialogClassName() { return kDialogClass; }

Handle Focused() { return Of(GetFocus()); }
Handle Active() { return Of(GetActiveWindow()); }
int SystemMetric(int index) { return GetSystemMetrics(index); }

void SetProgramIcon(Handle window)
{
    HWND hwnd = Hwnd(window);
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(ProgramIcon(GetSystemMetrics(SM_CXICON))));
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(ProgramIcon(GetSystemMetrics(SM_CXSMICON))));
}

void SetProgramIconOnLabel(Handle label)
{
    SendMessageW(Hwnd(label), STM_SETICON, reinterpret_cast<WPARAM>(ProgramIcon(GetSystemMetrics(SM_CXICON))), 0);
}

}
