// Dialogs made from their templates, in four steps: the frame, its menu bar,
// the controls, and the tab order.

#include "platform/qt/dialog_builder.h"

#include "platform/qt/icons.h"
#include "platform/qt/registry.h"
#include "platform/qt/widgets.h"
#include "platform/resources.h"
#include "platform/toolkit.h"
#include "platform/window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

#include <vector>

using windowing::WindowKind;
using windowing::WindowRecord;

namespace qtbackend {

DialogBaseUnits DialogBaseUnitsOf(const QFont& font)
{
    QFontMetrics metrics(font);
    int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return { (letters / 26 + 1) / 2, metrics.height() };
}

QRect DialogUnitsToRect(DialogBaseUnits base, int x, int y, int width, int height)
{
    RECT pixels = DialogUnitsToPixels(base, x, y, width, height);
    return QRect(pixels.left, pixels.top, pixels.right - pixels.left, pixels.bottom - pixels.top);
}

namespace {

Qt::WindowFlags FlagsFor(DWORD style)
{
    Qt::WindowFlags flags = Qt::CustomizeWindowHint;
    flags |= (style & WS_MINIMIZEBOX) ? Qt::Window : Qt::Dialog;
    if ((style & WS_CAPTION) == WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    if (style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX)
        flags |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

// The frame, entered in the window table; null when no handle is left.
DialogWidget* MakeDialogFrame(const DialogTemplate& dialog, CWnd* object, HWND owner)
{
    auto* frame = new DialogWidget(Widget(owner), FlagsFor(dialog.style));
    frame->setWindowTitle(Decode(dialog.caption ? dialog.caption : ""));
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    WindowRecord record;
    record.kind = WindowKind::TopLevel;
    record.owner = owner;
    record.object = object;
    HWND handle = windowing::Register(record);
    if (!handle) {
        delete frame;
        return nullptr;
    }
    frame->handle = handle;
    BindWidget(handle, frame);
    return frame;
}

// The menu bar across the top of the frame, each item sending its command
// to the dialog. Returns its height, 0 when the dialog has no menu.
int AddMenuBar(DialogWidget* frame, const DialogTemplate& dialog, DialogBaseUnits base)
{
    const MenuResource* menu = dialog.menuId ? FindMenu(dialog.menuId) : nullptr;
    if (!menu)
        return 0;
    auto* bar = new QMenuBar(frame);
    HWND handle = frame->handle;
    for (int i = 0; i < menu->itemCount; ++i) {
        const MenuItem& popup = menu->items[i];
        if (popup.commandId != 0)
            continue;
        QMenu* submenu = bar->addMenu(Decode(popup.text));
        for (int j = 1; j <= popup.popupItemCount && i + j < menu->itemCount; ++j) {
            const MenuItem& item = menu->items[i + j];
            QAction* action = submenu->addAction(Decode(item.text));
            int command = item.commandId;
            QObject::connect(action, &QAction::triggered, bar, [handle, command] {
                SendMessage(handle, WM_COMMAND, static_cast<WPARAM>(command), 0);
            });
        }
        i += popup.popupItemCount;
    }
    int height = bar->sizeHint().height();
    bar->setGeometry(0, 0, DialogUnitsToRect(base, 0, 0, dialog.width, 0).width(), height);
    return height;
}

// The area below the menu bar that holds the controls. The frame takes its
// fixed size from it and its place from the template.
QWidget* AddClientArea(DialogWidget* frame, const DialogTemplate& dialog, DialogBaseUnits base, int menuHeight)
{
    auto* client = new QWidget(frame);
    QRect area = DialogUnitsToRect(base, 0, 0, dialog.width, dialog.height);
    client->setGeometry(0, menuHeight, area.width(), area.height());
    frame->setFixedSize(area.width(), area.height() + menuHeight);
    frame->move(DialogUnitsToRect(base, dialog.x, dialog.y, 0, 0).topLeft());
    return client;
}

// "Curren&t HTML File" is read out as "Current HTML File"; "&&" stands for
// an ampersand.
QString WithoutMnemonic(const QString& text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

// A combo box's edit field and drop-down list are heard on their own, so
// they carry its name too.
void Name(QWidget* control, const QString& name)
{
    control->setAccessibleName(name);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (combo->lineEdit())
            combo->lineEdit()->setAccessibleName(name);
        combo->view()->setAccessibleName(name);
    }
}

QWidget* MakeControl(const DialogItem& item, QWidget* client)
{
    QString text = item.text ? Decode(item.text) : QString();
    switch (item.kind) {
    case ControlKind::Label:
        return new QLabel(text, client);
    case ControlKind::Icon: {
        auto* label = new QLabel(client);
        // Drawn for the screen's density: on a screen scaled to twice the
        // size the 64 pixel rendering, not the 32 pixel picture enlarged.
        label->setPixmap(IconSet(item.iconId).pixmap(IconPixmap(item.iconId).size(), label->devicePixelRatioF()));
        return label;
    }
    case ControlKind::PushButton: {
        auto* button = new QPushButton(text, client);
        button->setAutoDefault(true);
        button->setDefault((item.style & BS_DEFPUSHBUTTON) != 0);
        return button;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(text, client);
    case ControlKind::Edit:
        return new EditWidget(client);
    case ControlKind::ListBox:
        return new ListBoxWidget(client, (item.style & LBS_NOTIFY) != 0);
    case ControlKind::ComboBox: {
        auto* combo = new ComboBoxWidget(client);
        if (!(item.style & CBS_AUTOHSCROLL))
            combo->LimitTypingToField();
        return combo;
    }
    }
    return nullptr;
}

// Buttons and check boxes are heard by their own caption; a label before
// them (the About box's version line before OK) only names what has none.
bool NamedByLabel(const DialogItem& item)
{
    return item.kind == ControlKind::Edit || item.kind == ControlKind::ListBox || item.kind == ControlKind::ComboBox;
}

void PlaceControl(QWidget* widget, const DialogItem& item, DialogBaseUnits base)
{
    QRect geometry = DialogUnitsToRect(base, item.x, item.y, item.width, item.height);
    if (item.kind == ControlKind::ComboBox)
        geometry.setHeight(widget->sizeHint().height()); // the height given includes the dropped list
    if (item.kind == ControlKind::Icon)
        geometry.setSize(IconPixmap(item.iconId).size()); // an icon shows at its own size
    widget->setGeometry(geometry);
    if (windowing::TakesFocus(item))
        widget->setFocusPolicy((item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    if (item.style & WS_DISABLED)
        widget->setEnabled(false);
}

void EnterControl(QWidget* widget, const DialogItem& item, HWND dialog)
{
    HWND handle = windowing::RegisterControl(item, dialog);
    if (!handle)
        return;
    BindWidget(handle, widget);
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        QObject::connect(button, &QAbstractButton::clicked, button, [handle] { windowing::Notify(handle, BN_CLICKED); });
}

// Every control where the template puts it, entered in the window table.
// A label names the control after it, for its mnemonic and, when that
// control has no caption, for screen readers. Returns the controls Tab stops at, in the template's order.
std::vector<QWidget*> AddControls(QWidget* client, const DialogTemplate& dialog, DialogBaseUnits base, HWND handle)
{
    std::vector<QWidget*> tabStops;
    QLabel* labelWaitingForBuddy = nullptr;
    for (int i = 0; i < dialog.itemCount; ++i) {
        const DialogItem& item = dialog.items[i];
        QWidget* widget = MakeControl(item, client);
        if (!widget)
            continue;
        PlaceControl(widget, item, base);
        if (labelWaitingForBuddy && item.kind != ControlKind::Label) {
            labelWaitingForBuddy->setBuddy(widget);
            if (NamedByLabel(item))
                Name(widget, WithoutMnemonic(labelWaitingForBuddy->text()));
            labelWaitingForBuddy = nullptr;
        }
        // A string resource with the control's id says what the control does
        // where its own text cannot (a button captioned "...").
        if (CString prompt = item.id > 0 ? LoadString(static_cast<UINT>(item.id)) : CString(); !prompt.IsEmpty()) {
            Name(widget, Decode(prompt.str()));
            widget->setToolTip(Decode(prompt.str()));
        }
        if (item.kind == ControlKind::Label)
            labelWaitingForBuddy = static_cast<QLabel*>(widget);
        if (item.style & WS_TABSTOP)
            tabStops.push_back(widget);
        EnterControl(widget, item, handle);
    }
    return tabStops;
}

void SetTabOrder(const std::vector<QWidget*>& tabStops)
{
    for (size_t i = 1; i < tabStops.size(); ++i)
        QWidget::setTabOrder(tabStops[i - 1], tabStops[i]);
}

}

}

HWND toolkit::BuildDialog(const DialogTemplate& dialog, CWnd* object, HWND owner)
{
    using namespace qtbackend;
    DialogWidget* frame = MakeDialogFrame(dialog, object, owner);
    if (!frame)
        return 0;
    // The template's font is not on this desktop; its metrics come from the
    // desktop's own dialog font instead.
    DialogBaseUnits base = DialogBaseUnitsOf(QApplication::font(frame));
    int menuHeight = AddMenuBar(frame, dialog, base);
    QWidget* client = AddClientArea(frame, dialog, base, menuHeight);
    SetTabOrder(AddControls(client, dialog, base, frame->handle));
    return frame->handle;
}
