/*
 * Carries messages to window objects and takes windows down. SendMessage finds the object through
 * the window table and calls its WindowProc, which sends WM_COMMAND through OnCmdMsg and other
 * messages through the message map, with Default as the fallback. An object's m_hWnd and its
 * record's object pointer refer to each other, so code that ends the link has to clear both.
 * Destroying a top-level window runs from WM_DESTROY through its children to WM_NCDESTROY, after
 * which the object may have deleted itself.
 */
#include "platform/window.h"

#include "platform/app.h"
#include "platform/toolkit.h"
#include "platform/window_table.h"

using namespace windowing;

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_WM_NCDESTROY()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

// Lets go of the window's record when this object is the one bound to it.
static void Unbind(HWND hWnd, const CWnd* object)
{
    if (WindowRecord* record = Find(hWnd); record && record->object == object)
        record->object = nullptr;
}

// Destroys the window only when this object is the one bound to a top-level window; a control
// merely loses its object. The derived part is already gone here, so messages sent by the
// destruction no longer reach a derived class's overrides.
CWnd::~CWnd()
{
    if (!m_hWnd)
        return;
    WindowRecord* record = Find(m_hWnd);
    if (record && record->object == this && record->kind == WindowKind::TopLevel && !record->destroying)
        ::DestroyWindow(m_hWnd);
    Unbind(m_hWnd, this);
    m_hWnd = 0;
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    WindowRecord* record = Find(hWnd);
    return record ? record->object : nullptr;
}

BOOL CWnd::Attach(HWND hWnd)
{
    WindowRecord* record = Find(hWnd);
    if (!record || m_hWnd)
        return FALSE;
    m_hWnd = hWnd;
    // The first object attached keeps the binding. A later one can still act on the window through
    // its m_hWnd, but FromHandle does not return it.
    if (!record->object)
        record->object = this;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    Unbind(hWnd, this);
    m_hWnd = 0;
    return hWnd;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        // wParam holds the command or control id, the high word of lParam the notification code,
        // and its low word the control, zero for a menu.
        if (OnCmdMsg(wParam, HIWORD(lParam), lParam))
            return 0;
        return Default(message, wParam, lParam);
    }
    if (const MessageEntry* entry = FindMessageEntry(message, 0, 0))
        return entry->handler(this, wParam, lParam);
    return Default(message, wParam, lParam);
}

LRESULT CWnd::Default(UINT message, WPARAM, LPARAM)
{
    if (message == WM_QUERYENDSESSION)
        return TRUE;
    return 0;
}

BOOL CWnd::OnCmdMsg(UINT id, WORD code, LPARAM lParam)
{
    if (CCmdTarget::OnCmdMsg(id, code, lParam))
        return TRUE;
    // Menu commands the window does not handle go to its owner, then to the
    // application object.
    bool isMenuCommand = LOWORD(lParam) == 0 && code == 0;
    // Only ids from 0x8000 to 0xEFFF travel on. Id 0x8001 with a zero lParam goes to the owner; id
    // 1 stops here, so a dialog's own button never triggers a command in its owner.
    if (!isMenuCommand || id < 0x8000 || id >= 0xF000)
        return FALSE;
    // The owner runs this same method, so an unhandled command climbs the whole chain of owners.
    if (CWnd* owner = GetOwner(); owner && owner != this && owner->OnCmdMsg(id, code, lParam))
        return TRUE;
    if (CWinApp* app = AfxGetApp())
        return app->OnCmdMsg(id, code, lParam);
    return FALSE;
}

void CWnd::OnPaint() { }

void CWnd::OnDestroy() { }

void CWnd::OnClose() { DestroyWindow(); }

void CWnd::OnNcDestroy()
{
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
    Unbind(m_hWnd, this);
    m_hWnd = 0;
    // Must stay last: an override may delete the object, so no member may be touched after it.
    PostNcDestroy();
}

BOOL CWnd::DestroyWindow() { return ::DestroyWindow(m_hWnd); }
BOOL CWnd::ShowWindow(int showCommand) { return ::ShowWindow(m_hWnd, showCommand); }
BOOL CWnd::IsIconic() const { return toolkit::IsMinimised(m_hWnd) ? TRUE : FALSE; }
BOOL CWnd::IsWindowVisible() const { return toolkit::IsVisible(m_hWnd) ? TRUE : FALSE; }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }

HWND CWnd::GetDlgItemHandle(int id) const
{
    for (HWND child : ChildrenOf(m_hWnd)) {
        if (Find(child)->id == id)
            return child;
    }
    return 0;
}

CWnd* CWnd::GetOwner() const
{
    WindowRecord* record = Find(m_hWnd);
    return record && record->kind == WindowKind::TopLevel ? FromHandle(record->owner) : nullptr;
}

void CWnd::SetWindowText(LPCSTR text) { toolkit::SetText(m_hWnd, text ? text : ""); }
CString CWnd::GetWindowText() const { return CString(toolkit::Text(m_hWnd)); }
void CWnd::GetWindowRect(RECT* rect) const { toolkit::GetWindowRect(m_hWnd, *rect); }
void CWnd::GetClientRect(RECT* rect) const { toolkit::GetClientRect(m_hWnd, *rect); }

void CWnd::SetWindowPos(int x, int y) { toolkit::Move(m_hWnd, x, y); }

// Where a window of `windowSize` goes to be centred over an area, kept on
// the screen when it fits there.
static int Centred(int areaStart, int areaSize, int windowSize, int screenSize)
{
    // With a screen of 800, an area starting at 700 of size 200 and a window of 300, this gives
    // 700 + 100 - 150 = 650. The window would end at 950, so it is moved back to 500. A window of
    // 900 centred on the screen gives -50 and starts at 0.
    int position = areaStart + areaSize / 2 - windowSize / 2;
    if (position < 0)
        return 0;
    if (position + windowSize > screenSize)
        return screenSize - windowSize;
    return position;
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    RECT window {};
    GetWindowRect(&window);
    int width = window.right - window.left;
    int height = window.bottom - window.top;
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    CWnd* over = alternateOwner ? alternateOwner : GetOwner();
    // The screen is the area to centre over unless an owner's rectangle replaces it.
    RECT area { 0, 0, screenWidth, screenHeight };
    if (over && over->m_hWnd)
        over->GetWindowRect(&area);
    SetWindowPos(Centred(area.left, area.right - area.left, width, screenWidth),
        Centred(area.top, area.bottom - area.top, height, screenHeight));
}

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* record = Find(hWnd);
    if (!record || !record->object || record->kind != WindowKind::TopLevel)
        return 0;
    return record->object->WindowProc(message, wParam, lParam);
}

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!Find(hWnd))
        return FALSE;
    // The task keeps the handle, not the object, and SendMessage looks it up when the task runs,
    // so an object unbound by then is not called. Whatever lParam points to must live until then.
    return toolkit::Post([=] { SendMessage(hWnd, message, wParam, lParam); }) ? TRUE : FALSE;
}

BOOL IsWindow(HWND hWnd) { return Find(hWnd) ? TRUE : FALSE; }

BOOL DestroyWindow(HWND hWnd)
{
    WindowRecord* record = Find(hWnd);
    if (!record || record->destroying || record->kind == WindowKind::Remote)
        return FALSE;
    if (record->kind == WindowKind::Control) {
        // A control gets no messages on its way out. Its object survives with a zero handle.
        if (record->object)
            record->object->m_hWnd = 0;
        toolkit::DiscardWidget(hWnd);
        Unregister(hWnd);
        return TRUE;
    }
    // Set before the first message, so a handler or destructor that calls DestroyWindow again gets
    // FALSE instead of starting over.
    record->destroying = true;
    SendMessage(hWnd, WM_DESTROY, 0, 0);
    toolkit::Hide(hWnd);
    // Children go between the two messages: a WM_DESTROY handler can still read the controls, a
    // WM_NCDESTROY handler cannot.
    for (HWND child : ChildrenOf(hWnd))
        DestroyWindow(child);
    SendMessage(hWnd, WM_NCDESTROY, 0, 0);
    // The object may be gone now; only the bookkeeping is left to clear.
    if (WindowRecord* left = Find(hWnd); left && left->object)
        left->object->m_hWnd = 0;
    Unregister(hWnd);
    toolkit::DiscardWidget(hWnd);
    return TRUE;
}

BOOL ShowWindow(HWND hWnd, int showCommand)
{
    if (toolkit::IsRunningCopyWindow(hWnd))
        return toolkit::ShowRunningCopyWindow(hWnd, showCommand);
    return toolkit::Show(hWnd, showCommand);
}

HWND SetFocus(HWND hWnd)
{
    // Read before the focus moves, as it is the return value.
    HWND previous = GetFocus();
    if (toolkit::IsRunningCopyWindow(hWnd))
        toolkit::FocusRunningCopyWindow(hWnd);
    else
        toolkit::Focus(hWnd);
    return previous;
}

// The class name is ignored. The handle may stand for the running copy's window, which ShowWindow
// and SetFocus pass on to that copy and DestroyWindow refuses.
HWND FindWindow(LPCSTR, LPCSTR caption)
{
    if (!caption)
        return 0;
    if (HWND local = toolkit::TopLevelCaptioned(caption))
        return local;
    return toolkit::FindRunningCopyWindow(caption);
}
