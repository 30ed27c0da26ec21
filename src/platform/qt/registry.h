#pragma once

// Bookkeeping behind window handles: which Qt widget and which window object
// a handle stands for. Private to the Qt backend.

#include "platform/dialog_template.h"
#include "platform/window.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace qtbackend {

// Remote: a window of the program's running copy in another process.
enum class WindowKind { TopLevel, Control, Remote };

struct WindowRecord {
    HWND handle = 0;
    WindowKind kind = WindowKind::TopLevel;
    ControlKind controlKind = ControlKind::Label; // controls only
    HWND parent = 0;      // the dialog, for controls
    HWND owner = 0;       // top-level windows only
    int id = -1;
    CWnd* object = nullptr; // receives the window's messages (top-level) or is attached to it (controls)
    QPointer<QWidget> widget;
    QPointer<QWidget> pendingFocus; // focus asked for while the window was hidden
    bool destroying = false;
};

HWND Register(const WindowRecord& record);
void Unregister(HWND handle);
WindowRecord* Find(HWND handle);
HWND HandleOf(const QWidget* widget);
std::vector<HWND> ChildrenOf(HWND parent);
std::vector<HWND> TopLevelWindows();

// The widget of a control of the given kind, or null.
template<typename Widget>
Widget* ControlWidget(HWND handle, ControlKind kind)
{
    WindowRecord* record = Find(handle);
    if (!record || record->kind != WindowKind::Control || record->controlKind != kind)
        return nullptr;
    return static_cast<Widget*>(record->widget.data());
}

// Sends a control notification to the control's dialog.
void Notify(HWND control, WORD code);

QString Decode(std::string_view bytes);
std::string Encode(const QString& text);

}
