#pragma once

// The widget behind each window handle of the window table. Private to the
// Qt backend.

#include "platform/window_table.h"

#include <QString>
#include <QWidget>

#include <string>
#include <string_view>

namespace qtbackend {

// Makes `widget` the one behind `handle` until ForgetWidget.
void BindWidget(HWND handle, QWidget* widget);
void ForgetWidget(HWND handle);
// The widget behind `handle`; null when there is none or it was deleted.
QWidget* Widget(HWND handle);
HWND HandleOf(const QWidget* widget);

// The window that a box or dialog owned by `owner` is shown over: the
// owner's top-level widget, or null.
QWidget* OwnerWindow(HWND owner);

// A control of `dialog` asked for the focus while the dialog was hidden; it
// gets it when the dialog shows.
void SetPendingFocus(HWND dialog, QWidget* control);
QWidget* TakePendingFocus(HWND dialog);

// The widget of a control of the given kind, or null.
template<typename Widget>
Widget* ControlWidget(HWND handle, ControlKind kind)
{
    return windowing::FindControl(handle, kind) ? static_cast<Widget*>(qtbackend::Widget(handle)) : nullptr;
}

// The program's bytes as Qt's text, and back, as UTF-8. Bytes that are no
// UTF-8 do not survive the round trip: whatever must come back byte for byte
// keeps its bytes beside the widget (see ByteText in platform/qt/widgets.h).
QString Decode(std::string_view bytes);
std::string Encode(const QString& text);

}
