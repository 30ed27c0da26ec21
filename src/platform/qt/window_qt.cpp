// The toolkit's side of windows: the widgets behind handles, and the window
// calls that are Qt's own (the focus, the screen).

#include "platform/qt/registry.h"
#include "platform/qt/widgets.h"
#include "platform/toolkit.h"
#include "platform/window.h"

#include <QApplication>
#include <QAbstractButton>
#include <QLabel>
#include <QScreen>

using namespace qtbackend;
using windowing::WindowKind;
using windowing::WindowRecord;

namespace toolkit {

// The handle is dropped at once, the widget only later: deleteLater leaves the deletion to the
// event loop, so a widget can be discarded from within one of its own event handlers.
void DiscardWidget(HWND handle)
{
    QWidget* widget = Widget(handle);
    ForgetWidget(handle);
    if (!widget)
        return;
    // The dialog may still get events before it is deleted; a zero handle keeps them from naming a
    // window that is gone.
    if (auto* dialog = dynamic_cast<DialogWidget*>(widget))
        dialog->handle = 0;
    widget->deleteLater();
}

bool IsVisible(HWND handle)
{
    QWidget* widget = Widget(handle);
    return widget && widget->isVisible();
}

bool IsMinimised(HWND handle)
{
    QWidget* widget = Widget(handle);
    // The state is a set of flags: a window minimised while maximised carries both, hence a mask
    // and not a comparison.
    return widget && (widget->windowState() & Qt::WindowMinimized);
}

bool IsEnabled(HWND handle)
{
    QWidget* widget = Widget(handle);
    return widget && widget->isEnabled();
}

// Edit fields and combo boxes keep the bytes beside the decoded text, so that Text can give them
// back unchanged; titles, labels and buttons keep only what they show. Other controls ignore the
// call.
void SetText(HWND handle, const std::string& bytes)
{
    WindowRecord* record = windowing::Find(handle);
    QWidget* widget = Widget(handle);
    if (!record || !widget)
        return;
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

std::string Text(HWND handle)
{
    WindowRecord* record = windowing::Find(handle);
    QWidget* widget = Widget(handle);
    if (!record || !widget)
        return {};
    if (record->kind == WindowKind::TopLevel)
        return Encode(widget->windowTitle());
    switch (record->controlKind) {
    case ControlKind::Edit: {
        auto* edit = static_cast<EditWidget*>(widget);
        return edit->bytes.Get(edit);
    }
    case ControlKind::ComboBox: {
        auto* combo = static_cast<ComboBoxWidget*>(widget);
        return combo->editBytes.Get(combo->lineEdit());
    }
    case ControlKind::Label:
        return Encode(static_cast<QLabel*>(widget)->text());
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
        return Encode(static_cast<QAbstractButton*>(widget)->text());
    default:
        return {};
    }
}

bool GetWindowRect(HWND handle, RECT& rect)
{
    QWidget* widget = Widget(handle);
    if (!widget)
        return false;
    // A window is measured with its frame; a control's position is relative to its parent, so it
    // is mapped to the screen first.
    QRect r = widget->isWindow() ? widget->frameGeometry() : QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    // Right and bottom lie one past the last pixel, whereas QRect::right() is the last one: left
    // 10 and width 100 give 110 here, not 109.
    rect = { r.left(), r.top(), r.left() + r.width(), r.top() + r.height() };
    return true;
}

bool GetClientRect(HWND handle, RECT& rect)
{
    QWidget* widget = Widget(handle);
    if (!widget)
        return false;
    rect = { 0, 0, widget->width(), widget->height() };
    return true;
}

void Move(HWND handle, int x, int y)
{
    if (QWidget* widget = Widget(handle))
        widget->move(x, y);
}

BOOL Show(HWND handle, int showCommand)
{
    QWidget* widget = Widget(handle);
    if (!widget)
        return FALSE;
    // Read before the switch, because the caller is told whether the window was visible earlier,
    // not whether the call worked.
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
        // Only the minimised flag is cleared, so a window that was maximised before comes back
        // maximised.
        widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
        widget->show();
        widget->raise();
        widget->activateWindow();
        break;
    default:
        widget->show();
        break;
    }
    // A focus asked for while the dialog was hidden is applied now; after a hide it stays noted
    // for a later show.
    if (widget->isVisible()) {
        if (QWidget* focus = TakePendingFocus(handle))
            focus->setFocus(Qt::OtherFocusReason);
    }
    return wasVisible;
}

void Hide(HWND handle)
{
    if (QWidget* widget = Widget(handle))
        widget->hide();
}

void Focus(HWND handle)
{
    WindowRecord* record = windowing::Find(handle);
    QWidget* widget = Widget(handle);
    if (!record || !widget)
        return;
    if (record->kind == WindowKind::TopLevel) {
        widget->raise();
        widget->activateWindow();
        return;
    }
    widget->setFocus(Qt::OtherFocusReason);
    // A hidden dialog cannot take the focus yet, so the widget is noted for Show to focus once the
    // dialog is visible.
    if (QWidget* dialog = Widget(record->parent)) {
        if (!dialog->isVisible())
            SetPendingFocus(record->parent, widget);
        else if (!dialog->isActiveWindow())
            dialog->activateWindow();
    }
}

HWND TopLevelCaptioned(LPCSTR caption)
{
    // Captions are compared as decoded, so different bytes that decode alike match; the first such
    // window wins.
    QString wanted = Decode(caption);
    for (HWND handle : windowing::TopLevelWindows()) {
        QWidget* widget = Widget(handle);
        if (widget && widget->windowTitle() == wanted)
            return handle;
    }
    return 0;
}

}

HWND GetFocus()
{
    // The focused widget may be an inner part without a handle, such as a combo box's edit field,
    // so the search climbs to the nearest parent that has one.
    QWidget* focus = QApplication::focusWidget();
    while (focus) {
        if (HWND handle = HandleOf(focus))
            return handle;
        focus = focus->parentWidget();
    }
    return 0;
}

HWND GetActiveWindow() { return HandleOf(QApplication::activeWindow()); }

int GetSystemMetrics(int index)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, 640 by 480 stands in, so that callers still get a usable size.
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
