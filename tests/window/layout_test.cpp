// The main window as its template lays it out: where every control sits,
// how the controls behave, the menu, the tab order and the mnemonics, all
// checked on the real widgets with real key presses.

#include "platform/dialog.h"
#include "platform/resources.h"
#include "support/fixtures.h"
#include "support/widgets.h"
#include "window/main_dlg.h"
#include "window/resource_ids.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Compares the raw text with its mnemonic ampersand, so "Curren&t HTML File" has to be asked for
// as written. Null when no label matches.
QLabel* LabelCalled(QWidget* frame, const QString& text)
{
    for (QLabel* label : frame->findChildren<QLabel*>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

// The id of the control with the keyboard focus, or 0 when the focus is on no known window.
int FocusedId()
{
    return ControlIdOf(GetFocus());
}

// The main window's template with a table that only records the commands
// it receives, so that buttons can be pressed without running the program's
// commands.
class TemplateOnly : public CDialog {
public:
    TemplateOnly() { Create(IDD_MAIN, nullptr); }
    QWidget* Frame() const { return WidgetOf(m_hWnd); }
    QWidget* Control(int id) const { return WidgetOf(GetDlgItemHandle(id)); }
    // The ids received, oldest first. Tests clear it before a key press to see what that press
    // alone sends.
    std::vector<int> commands;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND) {
            // A button click has notification code 0 in the high word, so the whole wParam equals
            // the control's id. A notification with another code would be recorded as a larger
            // number and fail the comparisons.
            commands.push_back(wParam);
            // The command stops here and does not reach CDialog, so IDCANCEL does not close the
            // dialog and one dialog can serve a whole table of cases.
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
};

class Layout : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetClipboard();
    }
    // Handles what the test's windows left in the event queue, so that it does not run during the
    // next test.
    void TearDown() override { ProcessEvents(); }

    // Must come before key presses sent to QApplication::focusWidget(), which is null while no
    // window of the program is active.
    static void Activate(QWidget* frame)
    {
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }
};

struct Placement {
    const char* label; // the text of a label, or null for a control with an id
    int id;
    int x, y, width, height;
};

// Rectangles in dialog units, measured from the client area's corner. A label has no id of its own
// to be found by, so its row has -1 and is looked up by its text; the other rows go by id.
const Placement kPlacements[] = {
    { "Curren&t HTML File", -1, 6, 6, 60, 8 },
    { nullptr, IDC_CURRENT_FILE, 6, 20, 227, 81 },
    { "&Caught URLS", -1, 6, 39, 52, 8 },
    { nullptr, IDC_URL_LIST, 5, 51, 327, 101 },
    { "D&escription", -1, 6, 158, 85, 10 },
    { nullptr, IDC_DESCRIPTION, 5, 175, 273, 13 },
    { nullptr, IDOK, 282, 9, 50, 14 },
    { nullptr, IDCANCEL, 282, 25, 50, 14 },
    { nullptr, IDC_UPDATE_DESC, 285, 174, 47, 14 },
    { nullptr, IDC_BROWSE, 235, 20, 12, 12 },
    { nullptr, IDC_DELETE, 285, 154, 27, 14 },
    { nullptr, IDC_BEEP, 119, 38, 35, 10 },
};

TEST_F(Layout, EveryControlSitsWhereTheTemplatePutsIt)
{
    MainWindow window;
    QWidget* frame = WidgetOf(window.Handle());
    // The frame also holds the menu bar, so the client area is taken as the list's parent. A list
    // without a window gives null and ends the test at the next line.
    QWidget* client = window->m_listUrls.m_hWnd ? WidgetOf(window->m_listUrls.m_hWnd)->parentWidget() : nullptr;
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->size(), PixelsOfDialogUnits(frame, 0, 0, 339, 194).size());

    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(p.label ? p.label : std::to_string(p.id).c_str());
        QWidget* widget = p.label ? LabelCalled(frame, p.label) : WidgetOf(window->GetDlgItemHandle(p.id));
        ASSERT_NE(widget, nullptr);
        // pos() is relative to the parent, so the position below means what the template means
        // only if the parent is the client area.
        EXPECT_EQ(widget->parentWidget(), client);
        QRect expected = PixelsOfDialogUnits(frame, p.x, p.y, p.width, p.height);
        EXPECT_EQ(widget->pos(), expected.topLeft());
        EXPECT_EQ(widget->width(), expected.width());
        // The combo box's height in the template includes its dropped list.
        if (p.id != IDC_CURRENT_FILE) {
            EXPECT_EQ(widget->height(), expected.height());
        }
        EXPECT_TRUE(widget->isVisible());
    }
}

TEST_F(Layout, TheWindowCanBeMinimisedButNotResized)
{
    MainWindow window;
    QWidget* frame = WidgetOf(window.Handle());
    EXPECT_EQ(window->GetWindowText(), "Linkweir");
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
    // A widget whose smallest and largest sizes are equal is fixed in size, so the window system
    // has nothing to let the user resize.
    EXPECT_EQ(frame->minimumSize(), frame->maximumSize()) << "the window has a sizing border";
}

TEST_F(Layout, ControlsBehaveAsTheirStylesSay)
{
    MainWindow window;
    auto* list = WidgetOf<QListView>(window->m_listUrls.m_hWnd);
    EXPECT_TRUE(KeepsItemsSorted(window->m_listUrls.m_hWnd));
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    auto* combo = WidgetOf<QComboBox>(window->m_comboFile.m_hWnd);
    EXPECT_TRUE(KeepsItemsSorted(window->m_comboFile.m_hWnd));
    EXPECT_TRUE(combo->isEditable());

    for (int id : { IDOK, IDCANCEL, IDC_UPDATE_DESC, IDC_BROWSE, IDC_DELETE }) {
        auto* button = qobject_cast<QPushButton*>(WidgetOf(window->GetDlgItemHandle(id)));
        ASSERT_NE(button, nullptr) << id;
        // Of these buttons IDC_UPDATE_DESC alone may be the default, the one Enter presses from a
        // field or the list. The Enter test below relies on the same choice.
        EXPECT_EQ(button->isDefault(), id == IDC_UPDATE_DESC) << id;
    }
    EXPECT_EQ(qobject_cast<QPushButton*>(WidgetOf(window->GetDlgItemHandle(IDC_BROWSE)))->text().toStdString(), "...");

    auto* beep = qobject_cast<QCheckBox*>(WidgetOf(window->GetDlgItemHandle(IDC_BEEP)));
    ASSERT_NE(beep, nullptr);
    EXPECT_FALSE(beep->isChecked());
    QTest::mouseClick(beep, Qt::LeftButton);
    EXPECT_TRUE(beep->isChecked());
    QTest::mouseClick(beep, Qt::LeftButton);
    EXPECT_FALSE(beep->isChecked());
}

TEST_F(Layout, TheMenuHoldsExitAndAboutOnly)
{
    MainWindow window;
    auto* bar = WidgetOf(window.Handle())->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // The menu flattened to one string per entry, with a popup's items indented by two spaces. A
    // single comparison then checks order and nesting, and a stray separator or extra item fails
    // it.
    std::vector<std::string> shape;
    for (QAction* popup : bar->actions()) {
        shape.push_back(popup->text().toStdString());
        ASSERT_NE(popup->menu(), nullptr);
        for (QAction* item : popup->menu()->actions())
            shape.push_back("  " + (item->isSeparator() ? std::string("(separator)") : item->text().toStdString()));
    }
    EXPECT_THAT(shape, ElementsAre("&File", "  E&xit", "&Help", "  &About Linkweir..."));
}

TEST_F(Layout, TabVisitsTheControlsInTemplateOrder)
{
    TemplateOnly dialog;
    Activate(dialog.Frame());
    ASSERT_EQ(FocusedId(), IDC_CURRENT_FILE) << "the first tab stop takes the focus";
    // Starts with the stop after the focused control and ends on that control, so nine Tabs make
    // one full round and leave the focus where the backward round has to begin.
    const int forward[] = { IDC_URL_LIST, IDC_DESCRIPTION, IDOK, IDCANCEL, IDC_UPDATE_DESC, IDC_BROWSE, IDC_DELETE, IDC_BEEP,
        IDC_CURRENT_FILE };
    std::vector<int> visited;
    for (size_t i = 0; i < std::size(forward); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(FocusedId());
    }
    EXPECT_THAT(visited, ElementsAreArray(forward));

    visited.clear();
    for (size_t i = 0; i < std::size(forward); ++i) {
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier. The first press goes from
        // IDC_CURRENT_FILE round to IDC_BEEP, the last stop.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        visited.push_back(FocusedId());
    }
    EXPECT_THAT(visited, ElementsAre(IDC_BEEP, IDC_DELETE, IDC_BROWSE, IDC_UPDATE_DESC, IDCANCEL, IDOK, IDC_DESCRIPTION,
                             IDC_URL_LIST, IDC_CURRENT_FILE));
    // Moving the focus over the buttons must not press them.
    EXPECT_TRUE(dialog.commands.empty());
}

TEST_F(Layout, AltWithTheUnderlinedLetterReachesItsControl)
{
    struct Case {
        Qt::Key key;
        int focused;  // the control a label names, or 0
        int command;  // the command a button sends, or 0
    };
    // Each row fills in one of the two results: a label's letter moves the focus to the control it
    // names, a button's letter sends that button's command. A new row has to leave the other field
    // at 0, since the loop chooses its check by it.
    const Case cases[] = {
        { Qt::Key_T, IDC_CURRENT_FILE, 0 },
        { Qt::Key_C, IDC_URL_LIST, 0 },
        { Qt::Key_E, IDC_DESCRIPTION, 0 },
        { Qt::Key_S, 0, IDOK },
        { Qt::Key_X, 0, IDCANCEL },
        { Qt::Key_U, 0, IDC_UPDATE_DESC },
        { Qt::Key_D, 0, IDC_DELETE },
        { Qt::Key_B, 0, IDC_BEEP },
    };
    TemplateOnly dialog;
    Activate(dialog.Frame());
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        // Start from a control that is none of the targets.
        dialog.Control(IDC_BROWSE)->setFocus();
        // Cleared after the focus has moved, so that what is recorded comes from the key press.
        dialog.commands.clear();
        QTest::keyClick(QApplication::focusWidget(), c.key, Qt::AltModifier);
        if (c.command) {
            // Qt shows a button pressed by its mnemonic as held down for a moment before it
            // clicks, so the command arrives after keyClick has returned. The result needs no
            // check of its own: on a timeout the list is empty and the next line fails.
            WaitUntil([&] { return !dialog.commands.empty(); });
            EXPECT_THAT(dialog.commands, ElementsAre(c.command));
        } else {
            EXPECT_EQ(FocusedId(), c.focused);
            // The absence of a command cannot be waited for, so events run for a while to let a
            // late one turn up.
            ProcessEvents(150);
            EXPECT_TRUE(dialog.commands.empty());
        }
    }
    // The last row pressed Alt+B once on a box that started clear, so it must end up checked.
    EXPECT_TRUE(qobject_cast<QCheckBox*>(dialog.Control(IDC_BEEP))->isChecked()) << "Alt+B toggles Beep";
}

TEST_F(Layout, EnterPressesTheDefaultOrTheFocusedButtonAndEscCancels)
{
    struct Case {
        int focusOn;
        Qt::Key key;
        int command;
    };
    // From a field or the list, Enter presses the default button; on a focused button it presses
    // that one, so IDC_DELETE sends IDC_DELETE and not IDC_UPDATE_DESC. Key_Return is the main key
    // and Key_Enter the one on the keypad.
    const Case cases[] = {
        { IDC_DESCRIPTION, Qt::Key_Return, IDC_UPDATE_DESC },
        { IDC_DESCRIPTION, Qt::Key_Enter, IDC_UPDATE_DESC },
        { IDC_URL_LIST, Qt::Key_Return, IDC_UPDATE_DESC },
        { IDOK, Qt::Key_Return, IDOK },
        { IDC_DELETE, Qt::Key_Return, IDC_DELETE },
        { IDC_URL_LIST, Qt::Key_Escape, IDCANCEL },
        { IDC_DESCRIPTION, Qt::Key_Escape, IDCANCEL },
    };
    TemplateOnly dialog;
    Activate(dialog.Frame());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.focusOn) + " " + QKeySequence(c.key).toString().toStdString());
        dialog.Control(c.focusOn)->setFocus();
        dialog.commands.clear();
        QTest::keyClick(QApplication::focusWidget(), c.key);
        WaitUntil([&] { return !dialog.commands.empty(); });
        EXPECT_THAT(dialog.commands, ElementsAre(c.command));
    }
}

TEST_F(Layout, TypingIntoTheFileBoxStopsAtItsRightEdge)
{
    MainWindow window;
    Activate(WidgetOf(window.Handle()));
    QLineEdit* field = static_cast<QComboBox*>(WidgetOf(window->m_comboFile.m_hWnd))->lineEdit();
    field->setFocus();
    // W is among the widest letters, so 300 of them overrun the field. How many fit depends on the
    // font, which is why the checks below give bounds and not a number.
    QTest::keyClicks(field, QString(300, 'W'));
    QString typed = field->text();

    EXPECT_GT(typed.size(), 5);
    EXPECT_LT(typed.size(), 300);
    EXPECT_TRUE(typed.count('W') == typed.size());
    // Nothing scrolled out at the left: the first character is still at the
    // field's left edge.
    EXPECT_EQ(field->cursorPositionAt(QPoint(4, field->height() / 2)), 0);
    // Exchanging the last W for an i shows that the limit is the width of the text and not its
    // number of characters.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, "i");
    EXPECT_EQ(field->text(), typed.left(typed.size() - 1) + "i") << "a narrower letter still fits";

    // The program's own longer name stays whole, and the user may shorten it
    // but not lengthen it.
    std::string longName = "/home/someone/" + std::string(typed.size() * 2, 'W') + "/links.htm";
    window->m_comboFile.SetWindowText(longName.c_str());
    EXPECT_EQ(window->m_comboFile.GetWindowText(), longName);
    // Moves the caret to the end without selecting. With a selection the x would replace text and
    // could be accepted, which would spoil the check.
    field->end(false);
    QTest::keyClicks(field, "x");
    EXPECT_EQ(window->m_comboFile.GetWindowText(), longName);
    // The name is still too wide after losing one letter, so a deletion has to be let through even
    // when its result does not fit.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(window->m_comboFile.GetWindowText(), longName.substr(0, longName.size() - 1));

    // The description box scrolls sideways instead.
    QLineEdit* description = static_cast<QLineEdit*>(WidgetOf(window->m_editDesc.m_hWnd));
    description->setFocus();
    QTest::keyClicks(description, QString(300, 'W'));
    EXPECT_EQ(description->text().size(), 300);
}

TEST_F(Layout, TheResourcesHoldTheTitleTheFilterAndA32By32Icon)
{
    EXPECT_EQ(LoadString(IDS_APP_TITLE), "Linkweir");
    CString filter = LoadString(IDS_FILE_FILTER);
    // Pairs of a shown text and its pattern, with a bar after each part. The six parts have 17, 5,
    // 17, 5, 15 and 3 characters, and with the six bars that makes the 68 checked below.
    EXPECT_EQ(filter, "HTML Files(*.HTM)|*.htm|Text Files(*.TXT)|*.txt|All Files (*.*)|*.*|");
    EXPECT_EQ(filter.GetLength(), 68);

    const IconResource* icon = FindIcon(IDR_MAINFRAME);
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->width, 32);
    // Asserted and not just expected, because the loop below reads 32 rows.
    ASSERT_EQ(icon->height, 32);
    for (int y = 0; y < 32; ++y) {
        std::string row = icon->rows[y];
        EXPECT_EQ(row.size(), 32u) << "row " << y;
        // One character for each pixel of the row; npos means that nothing but the listed digits,
        // capitals and dots was found.
        EXPECT_EQ(row.find_first_not_of("0123456789ABCDEF."), std::string::npos) << "row " << y;
    }
}

}

namespace {

// What a screen reader should be told about one control: its kind, and its name without the
// mnemonic ampersand.
struct AccessibleControl {
    int id;
    QAccessible::Role role;
    const char* name;
};

TEST_F(Layout, ScreenReadersHearEveryControlByItsLabel)
{
    MainWindow window;
    // The combo box, the list and the field take their names from the labels beside them, so
    // "D&escription" is heard as "Description". The browse button shows just "..." and therefore
    // needs a spoken name that differs from its text.
    const AccessibleControl expected[] = {
        { IDC_CURRENT_FILE, QAccessible::ComboBox, "Current HTML File" },
        { IDC_URL_LIST, QAccessible::List, "Caught URLS" },
        { IDC_DESCRIPTION, QAccessible::EditableText, "Description" },
        { IDOK, QAccessible::Button, "Save" },
        { IDCANCEL, QAccessible::Button, "Exit" },
        { IDC_UPDATE_DESC, QAccessible::Button, "Updt. Desc." },
        { IDC_BROWSE, QAccessible::Button, "Browse for the HTML file" },
        { IDC_DELETE, QAccessible::Button, "Delete" },
        { IDC_BEEP, QAccessible::CheckBox, "Beep" },
    };
    for (const AccessibleControl& control : expected) {
        SCOPED_TRACE(control.name);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(WidgetOf(window->GetDlgItemHandle(control.id)));
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), control.role);
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), control.name);
    }

    // Walking the window as a screen reader does, nothing that takes the
    // focus is nameless.
    std::vector<QAccessibleInterface*> pending { QAccessible::queryAccessibleInterface(WidgetOf(window.Handle())) };
    int focusable = 0;
    while (!pending.empty()) {
        QAccessibleInterface* each = pending.back();
        pending.pop_back();
        ASSERT_NE(each, nullptr);
        // List items are left out: the check is about the controls that take the focus, not the
        // entries inside them.
        if (each->state().focusable && each->role() != QAccessible::ListItem) {
            ++focusable;
            EXPECT_FALSE(each->text(QAccessible::Name).isEmpty()) << "a " << each->role() << " without a name";
        }
        for (int i = 0; i < each->childCount(); ++i)
            pending.push_back(each->child(i));
    }
    // Guards against a walk that finds nothing and so passes without checking a name. It is a
    // lower bound because parts inside a control may be focusable too.
    EXPECT_GE(focusable, static_cast<int>(std::size(expected)));
}

TEST_F(Layout, TheBrowseButtonSaysWhatItDoesInItsTip)
{
    MainWindow window;
    // The same words as the button's accessible name in the test above, so the two have to be
    // changed together.
    EXPECT_EQ(WidgetOf(window->GetDlgItemHandle(IDC_BROWSE))->toolTip().toStdString(), "Browse for the HTML file");
}

TEST_F(Layout, ALongNameFromTheProgramShowsItsBeginningAndALongEntryNoSidewaysBar)
{
    MainWindow window;
    Activate(WidgetOf(window.Handle()));
    auto* combo = WidgetOf<QComboBox>(window->m_comboFile.m_hWnd);
    QLineEdit* field = combo->lineEdit();
    const std::string longName = "/home/someone/" + std::string(200, 'W') + "/links.htm";
    // Set while the field has the focus and while it has not, as a save and
    // the file chooser do.
    for (bool focused : { false, true }) {
        SCOPED_TRACE(focused ? "focused" : "not focused");
        if (focused)
            field->setFocus();
        else
            window->m_listUrls.SetFocus();
        window->m_comboFile.SetWindowText(longName.c_str());
        // The line edit settles its sideways scroll while painting, so it is painted at once
        // before the position is read.
        field->repaint();
        // Asks which character lies 4 pixels in from the left, at half height. 0 means that the
        // text has not scrolled.
        EXPECT_EQ(field->cursorPositionAt(QPoint(4, field->height() / 2)), 0) << "the first character is at the left edge";
        EXPECT_EQ(window->m_comboFile.GetWindowText(), longName);
    }

    auto* list = WidgetOf<QListView>(window->m_listUrls.m_hWnd);
    window->m_listUrls.AddString(("http://example.com/" + std::string(500, 'x')).c_str());
    ProcessEvents();
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    // The upright bar is expected even with this one entry added, where there is nothing to scroll
    // to.
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
}

TEST_F(Layout, CaretKeysSelectTheItemTheyMoveToAndTellTheWindow)
{
    struct Case {
        int entries;
        int selectedBefore; // -1: none
        Qt::Key key;
        int selectedAfter;
    };
    // From no selection, End goes to the last entry and the other keys tried go to the first.
    // PageDown from entry 0 of three reaches entry 2, as the three fit on one page, and the empty
    // list stays at -1.
    const Case cases[] = {
        { 1, -1, Qt::Key_Home, 0 },
        { 1, -1, Qt::Key_End, 0 },
        { 1, -1, Qt::Key_Up, 0 },
        { 1, -1, Qt::Key_Down, 0 },
        { 1, -1, Qt::Key_PageUp, 0 },
        { 1, -1, Qt::Key_PageDown, 0 },
        { 3, -1, Qt::Key_Home, 0 },
        { 3, -1, Qt::Key_End, 2 },
        { 3, 0, Qt::Key_Down, 1 },
        { 3, 2, Qt::Key_Up, 1 },
        { 3, 1, Qt::Key_Home, 0 },
        { 3, 0, Qt::Key_End, 2 },
        { 3, 0, Qt::Key_PageDown, 2 },
        { 3, 2, Qt::Key_PageUp, 0 },
        { 3, 0, Qt::Key_Home, 0 }, // stays: nothing changed, nothing told
        { 0, -1, Qt::Key_Down, -1 },
    };
    // Already in sorted order. The list sorts its items, and the expected indices count on
    // names[i] ending up at index i.
    const char* const names[] = { "http://a.example/", "http://b.example/", "http://c.example/" };
    MainWindow window;
    QWidget* frame = WidgetOf(window.Handle());
    Activate(frame);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.entries) + " entries, " + std::to_string(c.selectedBefore) + " selected, "
            + QKeySequence(c.key).toString().toStdString());
        // One window serves every row, so the entries of the row before are removed first.
        window->m_listUrls.ResetContent();
        for (int i = 0; i < c.entries; ++i)
            window->m_listUrls.AddString(names[i]);
        window->m_listUrls.SetCurSel(c.selectedBefore);
        // Written after SetCurSel, so that the text changes only if the key press makes the window
        // rewrite it.
        window->m_editDesc.SetWindowText("untouched");
        // Into the list with its mnemonic, as a user would.
        WidgetOf(window->m_editDesc.m_hWnd)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
        // Without the focus on the list the next key would go elsewhere, and a wrong selection
        // would say nothing about the list.
        ASSERT_EQ(GetFocus(), window->m_listUrls.m_hWnd);

        QTest::keyClick(QApplication::focusWidget(), c.key);
        EXPECT_EQ(window->m_listUrls.GetCurSel(), c.selectedAfter);
        // The selection change reaches the window, which shows the entry's
        // description: a bare address shows itself.
        bool told = c.selectedAfter != c.selectedBefore;
        EXPECT_EQ(window->m_editDesc.GetWindowText(), told ? CString(names[c.selectedAfter]) : CString("untouched"));
    }
}

}
