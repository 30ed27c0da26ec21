#include "platform/app.h"
#include "platform/dialog.h"
#include "platform/qt/registry.h"
#include "platform/qt/running_copy.h"
#include "platform/qt/widgets.h"
#include "platform/window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

using namespace qtbackend;

namespace qtbackend {
bool MessageLoopRunning();
}

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_WM_NCDESTROY()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

CWnd::~CWnd()
{
    if (!m_hWnd)
        return;
    WindowRecord* record = Find(m_hWnd);
    if (record && record->object == this) {
        if (record->kind == WindowKind::TopLevel && !record->destroying) {
            ::DestroyWindow(m_hWnd);
            record = Find(m_hWnd);
        }
        if (record && record->object == this)
            record->object = nullptr;
    }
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
    if (!record->object)
        record->object = this;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (WindowRecord* record = Find(hWnd); record && record->object == this)
        record->object = nullptr;
    m_hWnd = 0;
    return hWnd;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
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
    // A dialog ignores its controls' notifications while it exchanges data
    // with them.
    if (auto* dialog = dynamic_cast<CDialog*>(this); dialog && dialog->IsExchangingData() && LOWORD(lParam) != 0)
        return TRUE;
    if (CCmdTarget::OnCmdMsg(id, code, lParam))
        return TRUE;
    // Menu commands the window does not handle go to its owner, then to the
    // application object.
    bool isMenuCommand = LOWORD(lParam) == 0 && code == 0;
    if (!isMenuCommand || id < 0x8000 || id >= 0xF000)
        return FALSE;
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
    HWND hWnd = m_hWnd;
    if (WindowRecord* record = Find(hWnd); record && record->object == this)
        record->object = nullptr;
    m_hWnd = 0;
    PostNcDestroy();
}

BOOL CWnd::CreateWindowed(LPCSTR caption)
{
    if (m_hWnd)
        return FALSE;
    auto* widget = new DialogWidget(nullptr, Qt::Window);
    widget->setWindowTitle(Decode(caption ? caption : ""));
    WindowRecord record;
    record.kind = WindowKind::TopLevel;
    record.object = this;
    record.widget = widget;
    m_hWnd = Register(record);
    if (!m_hWnd) {
        delete widget;
        return FALSE;
    }
    widget->handle = m_hWnd;
    return TRUE;
}

BOOL CWnd::DestroyWindow() { return ::DestroyWindow(m_hWnd); }
BOOL CWnd::ShowWindow(int showCommand) { return ::ShowWindow(m_hWnd, showCommand); }

BOOL CWnd::IsIconic() const
{
    WindowRecord* record = Find(m_hWnd);
    return record && record->widget && (record->widget->windowState() & Qt::WindowMinimized) ? TRUE : FALSE;
}

BOOL CWnd::IsWindowVisible() const
{
    WindowRecord* record = Find(m_hWnd);
    return record && record->widget && record->widget->isVisible() ? TRUE : FALSE;
}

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

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(GetDlgItemHandle(id)); }

CWnd* CWnd::GetParent() const
{
    WindowRecord* record = Find(m_hWnd);
    if (!record)
        return nullptr;
    return FromHandle(record->kind == WindowKind::Control ? record->parent : record->owner);
}

CWnd* CWnd::GetOwner() const
{
    WindowRecord* record = Find(m_hWnd);
    return record && record->kind == WindowKind::TopLevel ? FromHandle(record->owner) : nullptr;
}

int CWnd::GetDlgCtrlID() const
{
    WindowRecord* record = Find(m_hWnd);
    return record ? record->id : 0;
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    WindowRecord* record = Find(m_hWnd);
    if (!record || !record->widget)
        return FALSE;
    BOOL wasDisabled = record->widget->isEnabled() ? FALSE : TRUE;
    record->widget->setEnabled(enable != FALSE);
    return wasDisabled;
}

void CWnd::SetWindowText(LPCSTR text)
{
    WindowRecord* record = Find(m_hWnd);
    if (!record || !record->widget)
        return;
    std::string bytes = text ? text : "";
    QWidget* widget = record->widget;
    if (record->kind == WindowKind::TopLevel) {
        widget->setWindowTitle(Decode(bytes));
        return;
    }
    switch (record->controlKind) {
    case ControlKind::Edit: {
        auto* edit = static_cast<EditWidget*>(widget);
        edit->bytes.Set(edit, bytes);
        break;
    }
    case ControlKind::ComboBox: {
        auto* combo = static_cast<ComboBoxWidget*>(widget);
        combo->editBytes.Set(combo->lineEdit(), bytes);
        break;
    }
    case ControlKind::Label:
        static_cast<QLabel*>(widget)->setText(Decode(bytes));
        break;
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
        static_cast<QAbstractButton*>(widget)->setText(Decode(bytes));
        break;
    default:
        break;
    }
}

CString CWnd::GetWindowText() const
{
    WindowRecord* record = Find(m_hWnd);
    if (!record || !record->widget)
        return {};
    QWidget* widget = record->widget;
    if (record->kind == WindowKind::TopLevel)
        return CString(Encode(widget->windowTitle()));
    switch (record->controlKind) {
    case ControlKind::Edit: {
        auto* edit = static_cast<EditWidget*>(widget);
        return CString(edit->bytes.Get(edit));
    }
    case ControlKind::ComboBox: {
        auto* combo = static_cast<ComboBoxWidget*>(widget);
        return CString(combo->editBytes.Get(combo->lineEdit()));
    }
    case ControlKind::Label:
        return CString(Encode(static_cast<QLabel*>(widget)->text()));
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
        return CString(Encode(static_cast<QAbstractButton*>(widget)->text()));
    default:
        return {};
    }
}

void CWnd::GetWindowRect(RECT* rect) const
{
    WindowRecord* record = Find(m_hWnd);
    if (!record || !record->widget)
        return;
    QWidget* widget = record->widget;
    QRect r = widget->isWindow() ? widget->frameGeometry()
                                 : QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    *rect = { r.left(), r.top(), r.left() + r.width(), r.top() + r.height() };
}

void CWnd::GetClientRect(RECT* rect) const
{
    WindowRecord* record = Find(m_hWnd);
    if (!record || !record->widget)
        return;
    *rect = { 0, 0, record->widget->width(), record->widget->height() };
}

void CWnd::MoveWindow(int x, int y, int width, int height)
{
    WindowRecord* record = Find(m_hWnd);
    if (!record || !record->widget)
        return;
    record->widget->move(x, y);
    record->widget->resize(width, height);
}

void CWnd::SetWindowPos(int x, int y)
{
    if (WindowRecord* record = Find(m_hWnd); record && record->widget)
        record->widget->move(x, y);
}

static int Centred(int areaStart, int areaSize, int windowSize, int screenSize)
{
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

namespace {

class PostedMessage : public QEvent {
public:
    static QEvent::Type Kind()
    {
        static const int kind = QEvent::registerEventType();
        return static_cast<QEvent::Type>(kind);
    }
    PostedMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(Kind()), hWnd(hWnd), message(message), wParam(wParam), lParam(lParam) { }
    HWND hWnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class PostedMessageReceiver : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() != PostedMessage::Kind())
            return QObject::event(event);
        auto* posted = static_cast<PostedMessage*>(event);
        SendMessage(posted->hWnd, posted->message, posted->wParam, posted->lParam);
        return true;
    }
};

PostedMessageReceiver& Receiver()
{
    static PostedMessageReceiver receiver;
    return receiver;
}

}

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!Find(hWnd) || !QCoreApplication::instance())
        return FALSE;
    QCoreApplication::postEvent(&Receiver(), new PostedMessage(hWnd, message, wParam, lParam));
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    // Like a posted WM_QUIT: the loop ends once the current message is done.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [exitCode] {
            if (MessageLoopRunning())
                QCoreApplication::exit(exitCode);
        },
        Qt::QueuedConnection);
}

BOOL IsWindow(HWND hWnd) { return Find(hWnd) ? TRUE : FALSE; }

BOOL DestroyWindow(HWND hWnd)
{
    WindowRecord* record = Find(hWnd);
    if (!record || record->destroying || record->kind == WindowKind::Remote)
        return FALSE;
    if (record->kind == WindowKind::Control) {
        if (record->object)
            record->object->m_hWnd = 0;
        if (record->widget)
            record->widget->deleteLater();
        Unregister(hWnd);
        return TRUE;
    }
    record->destroying = true;
    QPointer<QWidget> widget = record->widget;
    SendMessage(hWnd, WM_DESTROY, 0, 0);
    if (widget)
        widget->hide();
    for (HWND child : ChildrenOf(hWnd))
        DestroyWindow(child);
    SendMessage(hWnd, WM_NCDESTROY, 0, 0);
    // The object may be gone now; only the bookkeeping is left to clear.
    if (WindowRecord* left = Find(hWnd); left && left->object)
        left->object->m_hWnd = 0;
    Unregister(hWnd);
    if (widget) {
        if (auto* dialog = dynamic_cast<DialogWidget*>(widget.data()))
            dialog->handle = 0;
        widget->deleteLater();
    }
    return TRUE;
}

BOOL ShowWindow(HWND hWnd, int showCommand)
{
    if (IsRunningCopyWindow(hWnd))
        return ShowRunningCopyWindow(hWnd, showCommand);
    WindowRecord* record = Find(hWnd);
    if (!record || !record->widget)
        return FALSE;
    QWidget* widget = record->widget;
    BOOL wasVisible = widget->isVisible() ? TRUE : FALSE;
    switch (showCommand) {
    case SW_HIDE:
        widget->hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        widget->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        widget->showMaximized();
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
        widget->show();
        widget->raise();
        widget->activateWindow();
        break;
    default:
        widget->show();
        break;
    }
    if (widget->isVisible() && record->pendingFocus) {
        record->pendingFocus->setFocus(Qt::OtherFocusReason);
        record->pendingFocus = nullptr;
    }
    return wasVisible;
}

HWND SetFocus(HWND hWnd)
{
    HWND previous = GetFocus();
    if (IsRunningCopyWindow(hWnd)) {
        FocusRunningCopyWindow(hWnd);
        return previous;
    }
    WindowRecord* record = Find(hWnd);
    if (!record || !record->widget)
        return previous;
    QWidget* widget = record->widget;
    if (record->kind == WindowKind::TopLevel) {
        widget->raise();
        widget->activateWindow();
        return previous;
    }
    widget->setFocus(Qt::OtherFocusReason);
    // A window that is not on screen yet takes the focus when it is shown;
    // one on screen becomes the active window, as the focus is in it.
    if (WindowRecord* dialog = Find(record->parent); dialog && dialog->widget) {
        if (!dialog->widget->isVisible())
            dialog->pendingFocus = widget;
        else if (!dialog->widget->isActiveWindow())
            dialog->widget->activateWindow();
    }
    return previous;
}

HWND GetFocus()
{
    QWidget* focus = QApplication::focusWidget();
    while (focus) {
        if (HWND handle = HandleOf(focus))
            return handle;
        focus = focus->parentWidget();
    }
    return 0;
}

HWND GetActiveWindow() { return HandleOf(QApplication::activeWindow()); }

HWND FindWindow(LPCSTR, LPCSTR caption)
{
    if (!caption)
        return 0;
    QString wanted = Decode(caption);
    for (HWND handle : TopLevelWindows()) {
        WindowRecord* record = Find(handle);
        if (record->widget && record->widget->windowTitle() == wanted)
            return handle;
    }
    return FindRunningCopyWindow(caption);
}

int GetSystemMetrics(int index)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect area = screen ? screen->geometry() : QRect(0, 0, 640, 480);
    switch (index) {
    case SM_CXSCREEN:
        return area.width();
    case SM_CYSCREEN:
        return area.height();
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    default:
        return 0;
    }
}
