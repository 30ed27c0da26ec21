// The Win32 side of the toolkit backend: dialogs from in-memory templates,
// their controls, the message loop and the common dialogs, all through the
// W calls (the A calls would take the program's UTF-8 for the ANSI code
// page).

#include "platform/win32/native_window.h"

#include "platform/win32/event_loop_win32.h"
#include "platform/win32/utf16.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
// The layer's name for it, not Win32's macro.
#undef MessageBox

#include <algorithm>
#include <cstring>

namespace win32 {

namespace {

constexpr wchar_t kTagProperty[] = L"Linkweir.Tag";
constexpr wchar_t kDialogProperty[] = L"Linkweir.Dialog";
constexpr wchar_t kDialogClass[] = L"LinkweirDialog";
// WM_COPYDATA's dwData for a show request, "LWSR".
constexpr ULONG_PTR kShowRequestData = 0x4C575352;

Events& TheEvents()
{
    static Events events;
    return events;
}

// Set while the program itself changes a control, whose notifications are
// then not the user's.
int g_programChanges = 0;

struct ProgramChange {
    ProgramChange() { ++g_programChanges; }
    ~ProgramChange() { --g_programChanges; }
};

HWND Hwnd(Handle handle) { return reinterpret_cast<HWND>(handle); }
Handle Of(HWND hwnd) { return reinterpret_cast<Handle>(hwnd); }

Tag OwnTag(HWND hwnd)
{
    return hwnd ? static_cast<Tag>(reinterpret_cast<std::uintptr_t>(GetPropW(hwnd, kTagProperty))) : 0;
}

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
                if (IS_INTRESOURCE(name)) {
                    firstGroup = name;
                } else {
                    size_t length = wcslen(name) + 1;
                    firstGroup = new wchar_t[length];
                    std::memcpy(firstGroup, name, length * sizeof(wchar_t));
                }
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

LRESULT MessageResult(HWND dialog, LRESULT result)
{
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
    return TRUE;
}

bool TakeShowRequest(const COPYDATASTRUCT* data)
{
    if (!data || data->dwData != kShowRequestData || !data->lpData || data->cbData > 4096 || !TheEvents().showRequest)
        return false;
    return TheEvents().showRequest(std::string_view(static_cast<const char*>(data->lpData), data->cbData));
}

// Messages shared by dialogs and plain frames; true when handled.
bool Common(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    Tag tag = OwnTag(hwnd);
    Events& events = TheEvents();
    if (!tag)
        return false;
    switch (message) {
    case WM_COMMAND:
        if (lParam) {
            Tag control = OwnTag(reinterpret_cast<HWND>(lParam));
            if (control && g_programChanges == 0 && events.notify)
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
        return false;
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED && events.paint)
            events.paint(tag);
        return false;
    case WM_QUERYENDSESSION:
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

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return FALSE; // the layer gives the focus itself
    LRESULT result = 0;
    if (!Common(dialog, message, wParam, lParam, result))
        return FALSE;
    if (message == WM_QUERYENDSESSION || message == WM_COPYDATA)
        return MessageResult(dialog, result);
    return TRUE;
}

// The toolkit's posted tasks; made with the first, and kept.
win32::MessageLoopTasks& PostedTasks()
{
    static auto* tasks = new win32::MessageLoopTasks;
    return *tasks;
}

void RegisterClasses()
{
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
    dialogClass.cbWndExtra = DLGWINDOWEXTRA;
    dialogClass.hInstance = module;
    dialogClass.hIcon = ProgramIcon(GetSystemMetrics(SM_CXICON));
    dialogClass.hIconSm = ProgramIcon(GetSystemMetrics(SM_CXSMICON));
    dialogClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    dialogClass.lpszClassName = kDialogClass;
    RegisterClassExW(&dialogClass);
}

// An in-memory extended dialog template, DWORD-aligned as the dialog
// manager requires.
class TemplateWriter {
public:
    void Word(WORD value) { Raw(&value, sizeof(value)); }
    void DWord(DWORD value) { Raw(&value, sizeof(value)); }
    void Short(short value) { Raw(&value, sizeof(value)); }
    void Byte(BYTE value) { Raw(&value, sizeof(value)); }
    void String(const std::wstring& text) { Raw(text.c_str(), (text.size() + 1) * sizeof(wchar_t)); }
    void Align()
    {
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
    }
    std::vector<DWORD> Aligned() const
    {
        std::vector<DWORD> words((m_bytes.size() + 3) / 4);
        std::memcpy(words.data(), m_bytes.data(), m_bytes.size());
        return words;
    }

private:
    void Raw(const void* data, size_t size)
    {
        auto* bytes = static_cast<const unsigned char*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    }
    std::vector<unsigned char> m_bytes;
};

WORD ClassAtom(ControlClass kind)
{
    switch (kind) {
    case ControlClass::Button:
        return 0x0080;
    case ControlClass::Edit:
        return 0x0081;
    case ControlClass::Static:
        return 0x0082;
    case ControlClass::ListBox:
        return 0x0083;
    case ControlClass::ComboBox:
        return 0x0085;
    }
    return 0x0082;
}

std::vector<DWORD> BuildTemplate(const DialogSpec& layout)
{
    TemplateWriter out;
    out.Word(1);      // version
    out.Word(0xFFFF); // extended
    out.DWord(0);     // help id
    out.DWord(0);     // extended style
    out.DWord(layout.style);
    out.Word(static_cast<WORD>(layout.controls.size()));
    out.Short(static_cast<short>(layout.x));
    out.Short(static_cast<short>(layout.y));
    out.Short(static_cast<short>(layout.width));
    out.Short(static_cast<short>(layout.height));
    out.Word(0); // no menu: it is set once the dialog exists
    out.String(kDialogClass);
    out.String(layout.caption);
    out.Word(static_cast<WORD>(layout.pointSize));
    out.Word(FW_NORMAL);
    out.Byte(FALSE);
    out.Byte(DEFAULT_CHARSET);
    out.String(layout.fontName);
    for (const ControlSpec& control : layout.controls) {
        out.Align();
        out.DWord(0); // help id
        out.DWord(control.exStyle);
        out.DWord(control.style);
        out.Short(static_cast<short>(control.x));
        out.Short(static_cast<short>(control.y));
        out.Short(static_cast<short>(control.width));
        out.Short(static_cast<short>(control.height));
        out.DWord(static_cast<DWORD>(control.id));
        out.Word(0xFFFF);
        out.Word(ClassAtom(control.controlClass));
        out.String(control.text);
        out.Word(0); // no creation data
    }
    return out.Aligned();
}

HMENU BuildMenu(const std::vector<MenuEntry>& entries, bool popup)
{
    HMENU menu = popup ? CreatePopupMenu() : CreateMenu();
    for (const MenuEntry& entry : entries) {
        if (entry.command == 0)
            AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(BuildMenu(entry.items, true)), entry.text.c_str());
        else
            AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(entry.command), entry.text.c_str());
    }
    return menu;
}

}

void SetEvents(Events events) { TheEvents() = std::move(events); }

Handle MakeDialog(const DialogSpec& layout, Handle owner, Tag tag, std::vector<Handle>& controls)
{
    RegisterClasses();
    std::vector<DWORD> dialogTemplate = BuildTemplate(layout);
    HWND ownerWindow = owner ? GetAncestor(Hwnd(owner), GA_ROOT) : nullptr;
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
        ownerWindow, DialogProc, 0);
    if (!dialog)
        return 0;
    SetPropW(dialog, kDialogProperty, reinterpret_cast<HANDLE>(1));
    SetPropW(dialog, kTagProperty, reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(tag)));
    // The dialog's own controls, in the order they were made: the
    // template's. A combo box's edit field is its child, not theirs.
    controls.clear();
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        controls.push_back(Of(child));
    if (!layout.menu.empty()) {
        SetMenu(dialog, BuildMenu(layout.menu, false));
        // The template's size is that of the client area, below the menu.
        RECT client { 0, 0, layout.width, layout.height };
        MapDialogRect(dialog, &client);
        AdjustWindowRectEx(&client, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), TRUE,
            static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
        SetWindowPos(dialog, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetProgramIcon(Of(dialog));
    return Of(dialog);
}

void TagControl(Handle control, Tag tag)
{
    SetPropW(Hwnd(control), kTagProperty, reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(tag)));
}

void Destroy(Handle window)
{
    HWND hwnd = Hwnd(window);
    if (!IsWindow(hwnd))
        return;
    RemovePropW(hwnd, kTagProperty);
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        RemovePropW(child, kTagProperty);
    RemovePropW(hwnd, kDialogProperty);
    DestroyWindow(hwnd);
}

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
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int got = GetWindowTextW(Hwnd(window), text.data(), length + 1);
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

void SetText(Handle window, const std::wstring& text)
{
    ProgramChange change;
    SetWindowTextW(Hwnd(window), text.c_str());
}

Rect WindowRect(Handle window)
{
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
    HWND target = popup && IsWindowVisible(popup) && IsWindowEnabled(popup) ? popup : hwnd;
    SetForegroundWindow(target);
    BringWindowToTop(target);
}

}

void Show(Handle window, int showCommand)
{
    HWND hwnd = Hwnd(window);
    ShowWindow(hwnd, showCommand);
    if (showCommand == SW_SHOWNORMAL || showCommand == SW_RESTORE)
        Forward(hwnd);
}

void BringForward(Handle window) { Forward(Hwnd(window)); }

void FocusControl(Handle dialog, Handle control)
{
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

namespace {

// The lists that draw nothing until the loop runs again.
std::vector<HWND>& RedrawHeld()
{
    static std::vector<HWND> held;
    return held;
}

// A list box redraws itself at every insert, which makes a copy of
// thousands of lines take minutes: from the first insert on it draws
// nothing until the loop runs again, and then once.
void HoldRedrawUntilTheLoop(HWND list)
{
    std::vector<HWND>& held = RedrawHeld();
    if (std::find(held.begin(), held.end(), list) != held.end())
        return;
    held.push_back(list);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    auto redraw = [list] {
        std::vector<HWND>& held = RedrawHeld();
        held.erase(std::remove(held.begin(), held.end(), list), held.end());
        if (!IsWindow(list))
            return;
        SendMessageW(list, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(list, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    };
    if (!Post(redraw))
        redraw();
}

}

void ListInsert(Handle list, int index, const std::wstring& text)
{
    HoldRedrawUntilTheLoop(Hwnd(list));
    SendMessageW(Hwnd(list), LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
}

void ListRebuild(Handle list, const std::vector<std::wstring>& rows)
{
    HWND hwnd = Hwnd(list);
    HoldRedrawUntilTheLoop(hwnd);
    SendMessageW(hwnd, LB_RESETCONTENT, 0, 0);
    size_t characters = 0;
    for (const std::wstring& row : rows)
        characters += row.size() + 1;
    SendMessageW(hwnd, LB_INITSTORAGE, static_cast<WPARAM>(rows.size()), static_cast<LPARAM>(characters * sizeof(wchar_t)));
    // Each at the end: nothing moves.
    for (size_t row = 0; row < rows.size(); ++row)
        SendMessageW(hwnd, LB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(rows[row].c_str()));
}

int ListTop(Handle list) { return static_cast<int>(SendMessageW(Hwnd(list), LB_GETTOPINDEX, 0, 0)); }
void ListSetTop(Handle list, int index) { SendMessageW(Hwnd(list), LB_SETTOPINDEX, static_cast<WPARAM>(index), 0); }

void ListDelete(Handle list, int index) { SendMessageW(Hwnd(list), LB_DELETESTRING, static_cast<WPARAM>(index), 0); }
void ListReset(Handle list) { SendMessageW(Hwnd(list), LB_RESETCONTENT, 0, 0); }
int ListSelected(Handle list) { return static_cast<int>(SendMessageW(Hwnd(list), LB_GETCURSEL, 0, 0)); }
void ListSelect(Handle list, int index) { SendMessageW(Hwnd(list), LB_SETCURSEL, static_cast<WPARAM>(index), 0); }

void ComboInsert(Handle combo, int index, const std::wstring& text)
{
    ProgramChange change;
    SendMessageW(Hwnd(combo), CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
}

void ComboDelete(Handle combo, int index)
{
    ProgramChange change;
    SendMessageW(Hwnd(combo), CB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void ComboReset(Handle combo)
{
    ProgramChange change;
    SendMessageW(Hwnd(combo), CB_RESETCONTENT, 0, 0);
}

int ComboSelected(Handle combo) { return static_cast<int>(SendMessageW(Hwnd(combo), CB_GETCURSEL, 0, 0)); }

void ComboSelect(Handle combo, int index)
{
    ProgramChange change;
    SendMessageW(Hwnd(combo), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

bool EditModified(Handle edit) { return SendMessageW(Hwnd(edit), EM_GETMODIFY, 0, 0) != 0; }
void SetEditModified(Handle edit, bool modified) { SendMessageW(Hwnd(edit), EM_SETMODIFY, modified ? TRUE : FALSE, 0); }
bool Checked(Handle button) { return SendMessageW(Hwnd(button), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void SetChecked(Handle button, bool checked)
{
    ProgramChange change;
    SendMessageW(Hwnd(button), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

namespace {

// Tab, Enter, Esc and mnemonics for the program's dialogs.
bool DialogTakes(MSG& message)
{
    HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    return root && GetPropW(root, kDialogProperty) && IsDialogMessageW(root, &message);
}

}

int RunLoop()
{
    MSG message;
    for (;;) {
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0)
            return static_cast<int>(message.wParam);
        if (got == -1)
            return 1;
        if (!DialogTakes(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

void Quit(int exitCode) { PostQuitMessage(exitCode); }

bool Post(std::function<void()> task) { return PostedTasks().Post(std::move(task)); }

bool RunModal(Handle dialog, const std::function<void()>& shown, const std::function<bool()>& ended)
{
    HWND hwnd = Hwnd(dialog);
    if (ended())
        return true;
    HWND owner = GetWindow(hwnd, GW_OWNER);
    bool disabled = owner && IsWindowEnabled(owner);
    if (disabled)
        EnableWindow(owner, FALSE);
    if (!IsWindowVisible(hwnd))
        ShowWindow(hwnd, SW_SHOW);
    shown();
    bool quit = false;
    MSG message;
    while (!ended() && IsWindow(hwnd)) {
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(message.wParam));
            quit = true;
            break;
        }
        if (got == -1)
            break;
        if (!DialogTakes(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // The owner is enabled again before the dialog goes, so that it, not
    // another program, becomes the active window.
    if (disabled)
        EnableWindow(owner, TRUE);
    if (IsWindow(hwnd))
        ShowWindow(hwnd, SW_HIDE);
    return !quit;
}

int MessageBox(Handle owner, const std::wstring& text, const std::wstring& caption, unsigned type)
{
    HWND ownerWindow = owner ? GetAncestor(Hwnd(owner), GA_ROOT) : nullptr;
    // Without an owner the box still keeps the program's windows waiting.
    UINT modality = ownerWindow ? 0 : MB_TASKMODAL;
    return MessageBoxW(ownerWindow, text.c_str(), caption.c_str(), type | modality);
}

void Beep(unsigned type) { MessageBeep(type); }

std::optional<std::wstring> OpenFile(const OpenFileRequest& request, int& filterIndex)
{
    std::wstring filter;
    for (const auto& [shown, patterns] : request.filters) {
        filter += shown;
        filter += L'\0';
        filter += patterns;
        filter += L'\0';
    }
    filter += L'\0';
    std::vector<wchar_t> file(32768, L'\0');
    size_t start = std::min(request.fileName.size(), file.size() - 1);
    std::memcpy(file.data(), request.fileName.data(), start * sizeof(wchar_t));

    OPENFILENAMEW dialog {};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = request.owner ? GetAncestor(Hwnd(request.owner), GA_ROOT) : nullptr;
    dialog.lpstrFilter = request.filters.empty() ? nullptr : filter.c_str();
    dialog.nFilterIndex = static_cast<DWORD>(request.filterIndex);
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = request.directory.empty() ? nullptr : request.directory.c_str();
    dialog.lpstrTitle = request.title ? request.title->c_str() : nullptr;
    // The layer changes the current directory itself, in its own way.
    dialog.Flags = request.flags | OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&dialog))
        return std::nullopt;
    filterIndex = static_cast<int>(dialog.nFilterIndex);
    return std::wstring(file.data());
}

}
