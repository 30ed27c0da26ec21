#include "platform/qt/dialog_builder.h"

#include "platform/qt/icons.h"
#include "platform/qt/registry.h"
#include "platform/qt/widgets.h"
#include "platform/resources.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

namespace qtbackend {

QSize DialogBaseUnits(const QFont& font)
{
    QFontMetrics metrics(font);
    int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return QSize((letters / 26 + 1) / 2, metrics.height());
}

static int Scale(int value, int numerator, int denominator)
{
    // Rounded like the old platform's MulDiv.
    long long product = static_cast<long long>(value) * numerator;
    return static_cast<int>((product + (product >= 0 ? denominator / 2 : -denominator / 2)) / denominator);
}

QRect DialogUnitsToPixels(const QSize& base, int x, int y, int width, int height)
{
    return QRect(Scale(x, base.width(), 4), Scale(y, base.height(), 8),
        Scale(width, base.width(), 4), Scale(height, base.height(), 8));
}

// "Curren&t HTML File" is read out as "Current HTML File"; "&&" stands for
// an ampersand.
static QString WithoutMnemonic(const QString& text)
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
static void Name(QWidget* control, const QString& name)
{
    control->setAccessibleName(name);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (combo->lineEdit())
            combo->lineEdit()->setAccessibleName(name);
        combo->view()->setAccessibleName(name);
    }
}

static Qt::WindowFlags FlagsFor(DWORD style)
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

static QWidget* MakeControl(const DialogItem& item, QWidget* client)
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
        return new ListBoxWidget(client, (item.style & LBS_SORT) != 0, (item.style & LBS_NOTIFY) != 0);
    case ControlKind::ComboBox: {
        auto* combo = new ComboBoxWidget(client, (item.style & CBS_SORT) != 0);
        if (!(item.style & CBS_AUTOHSCROLL))
            combo->LimitTypingToField();
        return combo;
    }
    }
    return nullptr;
}

static void AddMenu(QMenuBar* bar, const MenuResource& menu, HWND dialog)
{
    for (int i = 0; i < menu.itemCount; ++i) {
        const MenuItem& popup = menu.items[i];
        if (popup.commandId != 0)
            continue;
        QMenu* submenu = bar->addMenu(Decode(popup.text));
        for (int j = 1; j <= popup.popupItemCount && i + j < menu.itemCount; ++j) {
            const MenuItem& item = menu.items[i + j];
            QAction* action = submenu->addAction(Decode(item.text));
            int command = item.commandId;
            QObject::connect(action, &QAction::triggered, bar, [dialog, command] {
                SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(command), 0);
            });
        }
        i += popup.popupItemCount;
    }
}

HWND BuildDialog(const DialogTemplate& dialog, CWnd* object, HWND owner)
{
    WindowRecord* ownerRecord = Find(owner);
    QWidget* ownerWidget = ownerRecord ? ownerRecord->widget.data() : nullptr;
    auto* frame = new DialogWidget(ownerWidget, FlagsFor(dialog.style));
    frame->setWindowTitle(Decode(dialog.caption ? dialog.caption : ""));
    frame->setAttribute(Qt::WA_DeleteOnClose, false);

    // The template's font is not on this desktop; its metrics come from the
    // desktop's own dialog font instead.
    QSize base = DialogBaseUnits(QApplication::font(frame));

    WindowRecord record;
    record.kind = WindowKind::TopLevel;
    record.owner = owner;
    record.object = object;
    record.widget = frame;
    HWND handle = Register(record);
    if (!handle) {
        delete frame;
        return 0;
    }
    frame->handle = handle;

    int menuHeight = 0;
    if (dialog.menuId) {
        if (const MenuResource* menu = FindMenu(dialog.menuId)) {
            auto* bar = new QMenuBar(frame);
            AddMenu(bar, *menu, handle);
            menuHeight = bar->sizeHint().height();
            bar->setGeometry(0, 0, DialogUnitsToPixels(base, 0, 0, dialog.width, 0).width(), menuHeight);
        }
    }
    auto* client = new QWidget(frame);
    QRect clientRect = DialogUnitsToPixels(base, 0, 0, dialog.width, dialog.height);
    client->setGeometry(0, menuHeight, clientRect.width(), clientRect.height());
    frame->setFixedSize(clientRect.width(), clientRect.height() + menuHeight);
    QRect position = DialogUnitsToPixels(base, dialog.x, dialog.y, 0, 0);
    frame->move(position.topLeft());

    QWidget* previousFocusable = nullptr;
    QLabel* labelWaitingForBuddy = nullptr;
    for (int i = 0; i < dialog.itemCount; ++i) {
        const DialogItem& item = dialog.items[i];
        QWidget* widget = MakeControl(item, client);
        if (!widget)
            continue;
        QRect geometry = DialogUnitsToPixels(base, item.x, item.y, item.width, item.height);
        if (item.kind == ControlKind::ComboBox)
            geometry.setHeight(widget->sizeHint().height()); // the height given includes the dropped list
        if (item.kind == ControlKind::Icon)
            geometry.setSize(IconPixmap(item.iconId).size()); // an icon shows at its own size
        widget->setGeometry(geometry);
        bool focusable = (item.style & WS_TABSTOP) != 0;
        if (item.kind != ControlKind::Label && item.kind != ControlKind::Icon)
            widget->setFocusPolicy(focusable ? Qt::StrongFocus : Qt::ClickFocus);
        if (item.style & WS_DISABLED)
            widget->setEnabled(false);
        if (labelWaitingForBuddy && item.kind != ControlKind::Label) {
            labelWaitingForBuddy->setBuddy(widget);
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
        if (focusable) {
            if (previousFocusable)
                QWidget::setTabOrder(previousFocusable, widget);
            previousFocusable = widget;
        }

        WindowRecord control;
        control.kind = WindowKind::Control;
        control.controlKind = item.kind;
        control.parent = handle;
        control.id = item.id;
        control.widget = widget;
        HWND controlHandle = Register(control);
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            QObject::connect(button, &QAbstractButton::clicked, button, [controlHandle] { Notify(controlHandle, BN_CLICKED); });
        }
    }
    return handle;
}

}
