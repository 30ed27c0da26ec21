/*
 * Maps window handles to Qt widgets in one process-wide table, together with the control waiting
 * for focus in each dialog. BindWidget must come before the other calls can find a handle; lookups
 * of an unbound one give null.
 */
#include "platform/qt/registry.h"

#include <QPointer>

#include <map>

namespace qtbackend {

namespace {

// Each QPointer turns null by itself when its widget is deleted, so an entry may outlive its
// widget.
struct Bound {
    QPointer<QWidget> widget;
    QPointer<QWidget> pendingFocus;
};

std::map<HWND, Bound>& Widgets()
{
    static std::map<HWND, Bound> widgets;
    return widgets;
}

Bound* Find(HWND handle)
{
    auto it = Widgets().find(handle);
    return it == Widgets().end() ? nullptr : &it->second;
}

}

// Binding a handle again replaces the whole entry, dropping any pending focus.
void BindWidget(HWND handle, QWidget* widget) { Widgets()[handle] = Bound { widget, nullptr }; }

void ForgetWidget(HWND handle) { Widgets().erase(handle); }

QWidget* Widget(HWND handle)
{
    Bound* bound = Find(handle);
    return bound ? bound->widget.data() : nullptr;
}

HWND HandleOf(const QWidget* widget)
{
    // A null argument would otherwise match an entry whose widget was deleted.
    if (!widget)
        return 0;
    for (auto& [handle, bound] : Widgets()) {
        if (bound.widget == widget)
            return handle;
    }
    return 0;
}

QWidget* OwnerWindow(HWND owner)
{
    QWidget* widget = Widget(owner);
    return widget ? widget->window() : nullptr;
}

void SetPendingFocus(HWND dialog, QWidget* control)
{
    if (Bound* bound = Find(dialog))
        bound->pendingFocus = control;
}

QWidget* TakePendingFocus(HWND dialog)
{
    Bound* bound = Find(dialog);
    if (!bound)
        return nullptr;
    QWidget* control = bound->pendingFocus;
    // Cleared on taking, so a second call returns null.
    bound->pendingFocus = nullptr;
    return control;
}

QString Decode(std::string_view bytes) { return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())); }

std::string Encode(const QString& text) { return text.toUtf8().toStdString(); }

}
