/*
 * Turns the MB_ flags of a message box into a modal QMessageBox and the button clicked back into
 * an ID code. ShowMessageBoxOver does the work for both entry points: ShowMessageBox gives it the
 * owner's top-level widget, while MessageBoxOver reaches it through a callback handed to
 * RunMessageBox. The flags are taken apart by mask, each group choosing the buttons, the icon or
 * the default button.
 */
#include "platform/qt/message_box_qt.h"

#include "platform/message_box_rules.h"
#include "platform/qt/registry.h"
#include "platform/toolkit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>

#include <vector>

using namespace qtbackend;

static std::vector<std::pair<QMessageBox::StandardButton, int>> ButtonsFor(UINT type)
{
    // The order matters: MB_DEFMASK counts along this list, and the answer is looked up by
    // position in it. A type not named here gets a lone OK.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return { { QMessageBox::Ok, IDOK }, { QMessageBox::Cancel, IDCANCEL } };
    case MB_YESNOCANCEL:
        return { { QMessageBox::Yes, IDYES }, { QMessageBox::No, IDNO }, { QMessageBox::Cancel, IDCANCEL } };
    case MB_YESNO:
        return { { QMessageBox::Yes, IDYES }, { QMessageBox::No, IDNO } };
    default:
        return { { QMessageBox::Ok, IDOK } };
    }
}

static QMessageBox::Icon IconFor(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A box as narrow as a short text would have its title cut ("GetData
// Failed" under "Timer"): it is made wide enough for the title, the window
// manager's icon and buttons beside it.
static void WidenForTitle(QMessageBox& box)
{
    auto* layout = qobject_cast<QGridLayout*>(box.layout());
    if (!layout)
        return;
    QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    // With a title bar 24 high and a font 16 high this is 4 * 40 = 160, so a title 100 wide asks
    // for 260.
    int frameButtons = 4 * (box.style()->pixelMetric(QStyle::PM_TitleBarHeight) + metrics.height());
    int width = metrics.horizontalAdvance(box.windowTitle()) + frameButtons;
    // A spacer of no height in a new last row, across all columns, widens the grid without making
    // it taller. The layout owns it.
    layout->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), layout->rowCount(), 0, 1,
        layout->columnCount());
}

int toolkit::ShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    return ShowMessageBoxOver(OwnerWindow(owner), text, caption, type);
}

int qtbackend::MessageBoxOver(QWidget* parent, HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    // The callback ignores the handle it is given and uses the captured `parent`, which has no
    // handle to be found by.
    return RunMessageBox([parent](HWND, LPCSTR text, LPCSTR caption, UINT type) { return ShowMessageBoxOver(parent, text, caption, type); },
        owner, text, caption, type);
}

int qtbackend::ShowMessageBoxOver(QWidget* parent, LPCSTR text, LPCSTR caption, UINT type)
{
    QMessageBox box(parent);
    box.setWindowTitle(Decode(caption));
    box.setText(Decode(text));
    // Without this Qt guesses the format, and a text that looks like markup would lose its tags.
    box.setTextFormat(Qt::PlainText);
    box.setIcon(IconFor(type));
    auto buttons = ButtonsFor(type);
    std::vector<QAbstractButton*> made;
    for (auto& [standard, id] : buttons)
        made.push_back(box.addButton(standard));
    // MB_DEFBUTTON2 (0x100) gives 1, the second button. An index past the last button leaves the
    // choice to Qt.
    size_t defaultIndex = ((type & MB_DEFMASK) >> 8);
    if (defaultIndex < made.size())
        box.setDefaultButton(static_cast<QPushButton*>(made[defaultIndex]));
    // Needs the title set above, since it measures it.
    WidenForTitle(box);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (size_t i = 0; i < made.size(); ++i) {
        if (made[i] == clicked)
            return buttons[i].second;
    }
    // Closed without a button: the answer a box's Esc would give.
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : ((type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL);
}

void toolkit::Beep(UINT) { QApplication::beep(); }
