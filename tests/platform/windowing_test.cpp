// Message tables, command routing, dialogs, data exchange and the controls,
// on a small dialog of the tests' own.

#include "platform/app.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "support/fixtures.h"
#include "support/widgets.h"
#include "window/resource_script.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using ::testing::ElementsAre;

namespace {

// Builds a small dialog from tables in memory and checks the window, dialog, list, combo and
// message box classes against the Qt widgets behind them. The fixture installs the tables and
// creates a fresh dialog for each of its tests, then takes it down and puts the program's own
// resources back. Tests drive the dialog from two sides: through the program's calls and messages,
// and through simulated keys and clicks on the widgets. Handlers only record that they ran, so a
// test reads counters and strings to learn where a message went. Program calls must give right
// answers at once, while the list's view may lag until ProcessEvents, a paint or a key press
// brings it up to date.
constexpr int IDD_TEST = 500;
constexpr int IDC_EDIT = 10;
constexpr int IDC_COMBO = 11;
constexpr int IDC_LIST = 12;
constexpr int IDC_CHECK = 13;
constexpr int IDC_PLAIN_LIST = 14;
// TestApp's map has an entry for this id but none for the two below, so those must leave its
// counter alone.
constexpr int ID_HANDLED_BY_APP = 0x8001;
constexpr int ID_UNHANDLED = 0x8002;
constexpr int ID_SYSTEM_RANGE = 0xF001;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// The styles matter to the tests: the combo and the first list sort what AddString gives them,
// while the last list has no LBS_SORT and keeps the order of adding.
const DialogItem kItems[] = {
    { IDC_EDIT, ControlKind::Edit, "", 5, 5, 100, 12, kChild | ES_AUTOHSCROLL },
    { IDC_COMBO, ControlKind::ComboBox, "", 5, 20, 100, 60, kChild | CBS_DROPDOWN | CBS_SORT },
    { IDC_LIST, ControlKind::ListBox, "", 5, 40, 100, 60, kChild | LBS_SORT | LBS_NOTIFY },
    { IDC_CHECK, ControlKind::CheckBox, "&Check", 5, 105, 50, 10, kChild | BS_AUTOCHECKBOX },
    { IDC_PLAIN_LIST, ControlKind::ListBox, "", 110, 40, 60, 60, kChild | LBS_NOTIFY },
};
const DialogTemplate kDialog = { IDD_TEST, "Test dialog", 0, 0, 200, 130, WS_POPUP | WS_CAPTION | WS_SYSMENU, "MS Sans Serif", 8, 0,
    kItems, static_cast<int>(std::size(kItems)) };
const DialogTemplate* const kDialogs[] = { &kDialog };
// One dialog and nothing else: the other three tables are null with a count of zero.
const ResourceScript kScript = { kDialogs, 1, nullptr, 0, nullptr, 0, nullptr, 0 };

class BaseDialog : public CDialog {
public:
    // Handlers append here in the order they run, so a test can check both which one ran and when.
    std::vector<std::string> calls;

protected:
    void OnBaseOnly() { calls.push_back("base"); }
    void OnOverridden() { calls.push_back("base overridden"); }
    DECLARE_MESSAGE_MAP()
};

// 0x7001 is mapped here only, 0x7002 here and again in TestDialog, which lets one dialog show both
// inheritance and overriding of entries.
BEGIN_MESSAGE_MAP(BaseDialog, CDialog)
    ON_COMMAND(0x7001, OnBaseOnly)
    ON_COMMAND(0x7002, OnOverridden)
END_MESSAGE_MAP()

class TestDialog : public BaseDialog {
public:
    CEdit edit;
    CComboBox combo;
    CListBox list;
    CListBox plainList;
    CString text;
    CString file;
    BOOL checked = FALSE;
    int selectionChanges = 0;
    int doubleClicks = 0;

    // Creates the window right away, so the resources holding IDD_TEST must be installed before a
    // TestDialog is constructed.
    TestDialog() { Create(IDD_TEST, nullptr); }

protected:
    // One routine serves both directions: UpdateData(TRUE) fills text, file and checked from the
    // controls, and UpdateData(FALSE) writes them back. The DDX_Control lines tie the member
    // objects to the dialog's controls, which the tests then use directly.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, IDC_EDIT, edit);
        DDX_Control(pDX, IDC_COMBO, combo);
        DDX_Control(pDX, IDC_LIST, list);
        DDX_Control(pDX, IDC_PLAIN_LIST, plainList);
        DDX_Text(pDX, IDC_EDIT, text);
        DDX_CBString(pDX, IDC_COMBO, file);
        DDX_Check(pDX, IDC_CHECK, checked);
    }
    // The base function is not virtual, so this one merely hides it; it is the entry in this
    // class's message map that makes it run for 0x7002.
    void OnOverridden() { calls.push_back("derived"); }
    void OnSelchange() { ++selectionChanges; }
    void OnDblclk() { ++doubleClicks; }
    DECLARE_MESSAGE_MAP()
};

// Selection and double-click entries cover IDC_LIST alone, so the counters say nothing about the
// unsorted list.
BEGIN_MESSAGE_MAP(TestDialog, BaseDialog)
    ON_COMMAND(0x7002, OnOverridden)
    ON_LBN_SELCHANGE(IDC_LIST, OnSelchange)
    ON_LBN_DBLCLK(IDC_LIST, OnDblclk)
END_MESSAGE_MAP()

class TestApp : public CWinApp {
public:
    int handled = 0;

protected:
    void OnHandled() { ++handled; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
    ON_COMMAND(ID_HANDLED_BY_APP, OnHandled)
END_MESSAGE_MAP()

class ClosingDialog : public TestDialog {
public:
    int closes = 0;

protected:
    // Counts the request and does nothing more, so the dialog outlives a close and whoever created
    // it still has to delete it.
    void OnClose() { ++closes; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ClosingDialog, TestDialog)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

class Windowing : public ::testing::Test {
protected:
    // The order matters: the TestDialog constructor looks up its template, so the resources go in
    // first. The window is then shown and made active so that simulated keys and focus changes
    // have a live window to act on.
    void SetUp() override
    {
        UseResources(kScript);
        dialog = new TestDialog;
        dialog->ShowWindow(SW_SHOW);
        QApplication::setActiveWindow(Widget(dialog->m_hWnd)->window());
    }
    // Events still queued after the delete are run while the test resources are in place; the
    // program's resources come back last, for tests elsewhere.
    void TearDown() override
    {
        delete dialog;
        ProcessEvents();
        UseResources(ProgramResources());
    }
    static QWidget* Widget(HWND handle) { return WidgetOf(handle); }
    QListView* ListWidget() { return WidgetOf<QListView>(dialog->list.m_hWnd); }
    // Reads through the list's own calls and not the Qt view, so the result is current even when
    // the view has not caught up. Comparing it with Shown is how the tests detect a view that
    // differs.
    std::vector<std::string> Items(CListBox& list)
    {
        std::vector<std::string> items;
        for (int i = 0; i < list.GetCount(); ++i) {
            CString item;
            list.GetText(i, item);
            items.push_back(item.str());
        }
        return items;
    }
    // visualRect gives the row's place in viewport coordinates, which is why the click goes to the
    // viewport and not to the list widget itself. The row must exist and be in view.
    void ClickRow(int row)
    {
        // The list shows the program's adds once control is back in the
        // event loop, as it is before any user can click.
        ProcessEvents();
        auto* list = ListWidget();
        QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    TestDialog* dialog = nullptr;
};

// 0x7002 is mapped in both classes and must run the derived handler alone; 0x7001 is missing from
// the derived table and must be found in the base one.
TEST_F(Windowing, DerivedTablesComeFirstThenBaseTables)
{
    SendMessage(dialog->m_hWnd, WM_COMMAND, 0x7002, 0);
    SendMessage(dialog->m_hWnd, WM_COMMAND, 0x7001, 0);
    EXPECT_THAT(dialog->calls, ElementsAre("derived", "base"));
    EXPECT_EQ(SendMessage(0, WM_COMMAND, 0x7001, 0), 0); // a send to no window does nothing
}

TEST_F(Windowing, UnhandledMenuCommandsInTheCommandRangeGoToTheApplication)
{
    // Nothing hands this object to the dialog: constructing it is enough for command routing to
    // find it.
    TestApp app;
    SendMessage(dialog->m_hWnd, WM_COMMAND, ID_HANDLED_BY_APP, 0);
    EXPECT_EQ(app.handled, 1);
    // A control notification with that id is not a command and stays here.
    SendMessage(dialog->m_hWnd, WM_COMMAND, ID_HANDLED_BY_APP, MAKELPARAM(dialog->list.m_hWnd, LBN_SELCHANGE));
    EXPECT_EQ(app.handled, 1);
    SendMessage(dialog->m_hWnd, WM_COMMAND, ID_UNHANDLED, 0);
    SendMessage(dialog->m_hWnd, WM_COMMAND, ID_SYSTEM_RANGE, 0);
    EXPECT_EQ(app.handled, 1);
}

TEST_F(Windowing, ApplicationExitCommandClosesTheMainWindow)
{
    // The exit command is sent to the fixture's dialog, yet the close must reach a different
    // window, the one m_pMainWnd points to.
    TestApp app;
    auto* closing = new ClosingDialog;
    app.m_pMainWnd = closing;
    SendMessage(dialog->m_hWnd, WM_COMMAND, ID_APP_EXIT, 0);
    EXPECT_EQ(closing->closes, 1);
    // Cleared before the delete so that the application never holds a pointer to a destroyed
    // window.
    app.m_pMainWnd = nullptr;
    delete closing;
}

TEST_F(Windowing, PostedMessagesArriveFromTheLoop)
{
    // A posted message is queued, so the handler must not have run when PostMessage returns; with
    // SendMessage the call would already be recorded.
    ASSERT_TRUE(PostMessage(dialog->m_hWnd, WM_COMMAND, 0x7001, 0));
    EXPECT_TRUE(dialog->calls.empty());
    ProcessEvents();
    EXPECT_THAT(dialog->calls, ElementsAre("base"));
}

// The modified flag serves as the probe: rewriting the field clears it, so a flag that is still
// set after UpdateData(FALSE) proves that the field was left alone.
TEST_F(Windowing, TextExchangeRewritesOnlyWhatDiffers)
{
    auto* edit = static_cast<QLineEdit*>(Widget(dialog->edit.m_hWnd));
    edit->setFocus();
    QTest::keyClicks(edit, "typed");
    ASSERT_TRUE(dialog->edit.GetModify());

    dialog->UpdateData(TRUE);
    EXPECT_EQ(dialog->text, "typed");
    dialog->UpdateData(FALSE); // same short text: left alone, flag kept
    EXPECT_TRUE(dialog->edit.GetModify());

    std::string longText(64, 'x');
    // With "typed" already in the field these 59 characters bring it to 64, and setText then
    // replaces the lot with 64 x's.
    QTest::keyClicks(edit, QString::fromStdString(std::string(59, 'x')));
    edit->setText(QString::fromStdString(longText));
    // QLineEdit::setText clears the modified flag, so it has to be set again for the next check to
    // mean anything.
    edit->setModified(true);
    dialog->text = longText.c_str();
    dialog->UpdateData(FALSE); // 64 characters or more: always rewritten
    EXPECT_FALSE(dialog->edit.GetModify());

    dialog->text = "other";
    edit->setModified(true);
    dialog->UpdateData(FALSE);
    EXPECT_EQ(edit->text(), "other");
    EXPECT_FALSE(dialog->edit.GetModify());
}

// The combo sorts ignoring case, so alpha.htm is item 0 and LINKS.HTM item 1. The prefix
// "c:\web\l" passes over the first and matches the second despite its capitals, and reading back
// yields the item's full text in the item's own spelling.
TEST_F(Windowing, ComboExchangeSelectsTheFirstItemBeginningWithTheText)
{
    dialog->combo.AddString("C:\\WEB\\LINKS.HTM");
    dialog->combo.AddString("c:\\web\\alpha.htm");
    dialog->file = "c:\\web\\l";
    dialog->UpdateData(FALSE);
    EXPECT_EQ(dialog->combo.GetWindowText(), "C:\\WEB\\LINKS.HTM");
    dialog->UpdateData(TRUE);
    EXPECT_EQ(dialog->file, "C:\\WEB\\LINKS.HTM");

    dialog->file = "d:\\new.htm"; // begins no item: shown as it is
    dialog->UpdateData(FALSE);
    EXPECT_EQ(dialog->combo.GetWindowText(), "d:\\new.htm");

    dialog->file = ""; // empty: the field is emptied, nothing selected anew
    dialog->UpdateData(FALSE);
    EXPECT_EQ(dialog->combo.GetWindowText(), "");
}

// Writes a tick to the box, lets a real click toggle it off, and reads back 0, so the value must
// come from the widget and not from what was last written.
TEST_F(Windowing, CheckExchange)
{
    dialog->checked = 1;
    dialog->UpdateData(FALSE);
    QTest::mouseClick(static_cast<QAbstractButton*>(Widget(dialog->GetDlgItemHandle(IDC_CHECK))), Qt::LeftButton);
    dialog->UpdateData(TRUE);
    EXPECT_EQ(dialog->checked, 0);
}

// Positions after each step: beta; Alpha, beta; Alpha, beta, gamma; then BETA goes in at 2.
// InsertString ignores the order, so zulu stays at the front and -1 appends at 5. The list then
// has six entries, and index 9 is refused with a negative result.
TEST_F(Windowing, SortedListsInsertCaseBlindAndInsertAtAnIndexDoesNotSort)
{
    CListBox& list = dialog->list;
    EXPECT_EQ(list.AddString("beta"), 0);
    EXPECT_EQ(list.AddString("Alpha"), 0);
    EXPECT_EQ(list.AddString("gamma"), 2);
    EXPECT_EQ(list.AddString("BETA"), 2); // after the equal one
    EXPECT_EQ(list.InsertString(0, "zulu"), 0);
    EXPECT_EQ(list.InsertString(-1, "aardvark"), 5);
    EXPECT_THAT(Items(list), ElementsAre("zulu", "Alpha", "beta", "BETA", "gamma", "aardvark"));
    EXPECT_LT(list.InsertString(9, "too far"), 0);
    EXPECT_EQ(dialog->plainList.AddString("b"), 0);
    EXPECT_EQ(dialog->plainList.AddString("a"), 1);
}

TEST_F(Windowing, ListEntriesKeepTheirExactBytes)
{
    // 0xff and 0xfe cannot occur in UTF-8, and 0xc3 needs a continuation byte where "(" follows. A
    // list that kept its entries only as decoded text could not give these bytes back.
    const char bytes[] = "http://x.example/\xff\xfe\xc3(";
    dialog->list.AddString(bytes);
    CString back;
    dialog->list.GetText(0, back);
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(dialog->list.GetTextLen(0), static_cast<int>(sizeof(bytes) - 1));
}

// Follows the selection through a list of three: deleting entry 1 leaves a and c, deleting entry 1
// again leaves a, and index 1 is then past the end. That failed SetCurSel also drops the selection
// that was there.
TEST_F(Windowing, SelectionRules)
{
    CListBox& list = dialog->list;
    for (const char* item : { "a", "b", "c" })
        list.AddString(item);
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    EXPECT_EQ(list.SetCurSel(1), 1);
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_EQ(list.DeleteString(1), 2); // deleting the selected entry leaves none selected
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    list.SetCurSel(0);
    list.DeleteString(1);               // deleting another keeps the selection
    EXPECT_EQ(list.GetCurSel(), 0);
    EXPECT_EQ(list.SetCurSel(1), LB_ERR); // past the end: nothing selected
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(dialog->selectionChanges, 0) << "the program's own changes raised a notification";
}

// The count goes up once per actual move of the selection: the click on row 1, the Down key to row
// 2, and the click on row 0. The double-click lands on the row already selected and so adds to
// doubleClicks only.
TEST_F(Windowing, OnlyTheUsersSelectionChangesAreReported)
{
    CListBox& list = dialog->list;
    for (const char* item : { "a", "b", "c" })
        list.AddString(item);
    ClickRow(1);
    EXPECT_EQ(dialog->selectionChanges, 1);
    EXPECT_EQ(list.GetCurSel(), 1);
    ClickRow(1); // no change, no notification
    EXPECT_EQ(dialog->selectionChanges, 1);
    QTest::keyClick(ListWidget(), Qt::Key_Down);
    EXPECT_EQ(dialog->selectionChanges, 2);
    EXPECT_EQ(list.GetCurSel(), 2);

    auto* widget = ListWidget();
    QRect rect = widget->visualRect(widget->model()->index(0, 0));
    // A double-click is a click followed by the double-click event.
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(widget->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(dialog->doubleClicks, 1);
    EXPECT_EQ(dialog->selectionChanges, 3);
    EXPECT_EQ(list.GetCurSel(), 0);
}

// What the list's view shows, row by row, and the row it has selected.
struct ViewState {
    std::vector<std::string> rows;
    int selected = -1;
    // Qt keeps the current row, from which the arrow keys move, apart from the selection, so both
    // are compared. -1 stands for none in either field.
    int current = -1;
};

// Asks the model for its display text and so sees what the view would draw. An invalid current
// index has row -1, which needs no special case here.
ViewState Shown(QListView* widget)
{
    ViewState state;
    QAbstractItemModel* model = widget->model();
    for (int row = 0; row < model->rowCount(); ++row)
        state.rows.push_back(model->data(model->index(row, 0), Qt::DisplayRole).toString().toStdString());
    QModelIndexList selected = widget->selectionModel()->selectedIndexes();
    state.selected = selected.isEmpty() ? -1 : selected.first().row();
    state.current = widget->currentIndex().row();
    return state;
}

// A copy adds its entries one by one before control returns to the event
// loop: each add must be right at once for the program, and the view must
// end up showing the same list with the selection still on its entry.
TEST_F(Windowing, ManyAddsInARowAreRightAtOnceAndTheViewCatchesUp)
{
    CListBox& list = dialog->list;
    // This entry is selected before the adds begin, so its index has to move each time a word is
    // inserted ahead of it.
    list.AddString("m");
    list.SetCurSel(0);
    ProcessEvents();

    std::vector<std::string> words;
    // The number makes each word unique, giving a0, b1 up to z25, then a26 and so on, so a word
    // read back can be matched to its own add.
    for (int i = 0; i < 400; ++i)
        words.push_back(std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i));
    // The fixed seed makes the shuffled order repeatable from run to run with the same standard
    // library.
    std::shuffle(words.begin(), words.end(), std::mt19937(5));
    for (const std::string& word : words) {
        int at = list.AddString(word.c_str());
        CString added;
        list.GetText(at, added);
        ASSERT_EQ(added.str(), word);
    }
    std::vector<std::string> expected = Items(list);
    ASSERT_EQ(expected.size(), words.size() + 1);
    // With a strict "less than" as the comparison, is_sorted accepts equal neighbours and rejects
    // an entry that sorts before the one ahead of it.
    ASSERT_TRUE(std::is_sorted(expected.begin(), expected.end(),
        [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; }));
    // Words starting with a to l sort before "m", and those starting with m after it, being
    // longer. Of the 400 words the letters a to j have 16 each and k and l 15 each, so "m" ends at
    // index 190.
    int m = static_cast<int>(std::find(expected.begin(), expected.end(), "m") - expected.begin());
    EXPECT_EQ(list.GetCurSel(), m);

    ProcessEvents();
    ViewState view = Shown(ListWidget());
    EXPECT_EQ(view.rows, expected);
    EXPECT_EQ(view.selected, m);
    EXPECT_EQ(view.current, m);
    EXPECT_EQ(dialog->selectionChanges, 0) << "the program's own changes raised a notification";
}

// Deletes, inserts at an index and selections between adds, and a paint or
// a key press that comes before the event loop has run.
TEST_F(Windowing, TheViewFollowsAddsMixedWithOtherChanges)
{
    CListBox& list = dialog->list;
    auto* widget = ListWidget();
    ProcessEvents(); // the dialog is on screen
    for (const char* item : { "d", "b", "f" })
        list.AddString(item);
    // The sorted list is b, d, f here; adding "a" then pushes the selected "d" from 1 to 2.
    EXPECT_EQ(list.SetCurSel(1), 1); // "d"
    list.AddString("a");
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(list.DeleteString(2), 3); // the selected "d"
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    list.AddString("c");
    EXPECT_EQ(list.InsertString(0, "zz"), 0);
    list.AddString("e");
    // "e" belongs between "c" and "f" although "zz", now at the front, is greater. A search from
    // the front that stopped at the first greater entry would put it at 0, so changing how
    // AddString finds its place can break this.
    EXPECT_THAT(Items(list), ElementsAre("zz", "a", "b", "c", "e", "f"));

    // repaint() paints at once without going through the event loop, so the view must take in the
    // waiting adds before it draws.
    widget->viewport()->repaint();
    EXPECT_EQ(Shown(widget).rows, Items(list));

    // Selects "f", the last of six; "g" then lands at 6. The Down key can reach it only if the
    // view has learned of the new row before it handles the key.
    list.SetCurSel(5);
    list.AddString("g");
    QTest::keyClick(widget, Qt::Key_Down);
    EXPECT_EQ(list.GetCurSel(), 6);
    EXPECT_EQ(dialog->selectionChanges, 1); // the user's key, and only it

    // An add still waiting when the list is reset must vanish with it: neither "b2" nor any older
    // row may turn up beside "x".
    list.AddString("b2");
    list.ResetContent();
    list.AddString("x");
    ProcessEvents();
    ViewState view = Shown(widget);
    EXPECT_THAT(view.rows, ElementsAre("x"));
    EXPECT_EQ(view.selected, -1);
}

// name labels a failure, entry is what goes into the list, and shown is the part the view is
// expected to draw.
struct LongEntryCase {
    const char* name;
    std::string entry;
    std::string shown; // UTF-8, without the ellipsis
};

std::vector<LongEntryCase> LongEntryCases()
{
    // The limit is measured in bytes of UTF-8, not in characters, as the cases below rely on by
    // counting string sizes.
    const size_t limit = LongestShownListEntry();
    const std::string euro = "\xe2\x82\xac";
    const std::string smile = "\xf0\x9f\x99\x82";
    std::string longAscii = "https://long.example/" + std::string(100000, 'x');
    // A character that would be cut by the limit is left out whole.
    std::string euroAcross = std::string(limit - 1, 'a') + euro + "tail";
    // Three bytes are free and the character needs four, so the expected text stops at limit - 3
    // and does not fill the space with part of a character.
    std::string smileAcross = std::string(limit - 3, 'a') + smile + "tail";
    // The three bytes of the character end exactly at the limit, so it stays; the tail after it is
    // what makes the entry too long.
    std::string euroBefore = std::string(limit - 3, 'a') + euro + "tail";
    return {
        { "ascii", longAscii, longAscii.substr(0, limit) },
        { "threeByteCharacterAcrossTheLimit", euroAcross, std::string(limit - 1, 'a') },
        { "fourByteCharacterAcrossTheLimit", smileAcross, std::string(limit - 3, 'a') },
        { "characterEndingAtTheLimit", euroBefore, std::string(limit - 3, 'a') + euro },
    };
}

// A long entry is drawn from its first screenful only, yet stays whole.
TEST_F(Windowing, LongEntriesShowTheirStartAndKeepAllTheirBytes)
{
    // GetText has to return every byte, while the display text and the tooltip both carry the
    // shortened form with U+2026 at its end.
    CListBox& list = dialog->list;
    std::vector<LongEntryCase> cases = LongEntryCases();
    for (const LongEntryCase& c : cases) {
        list.ResetContent();
        list.AddString(c.entry.c_str());
        ProcessEvents();
        CString back;
        list.GetText(0, back);
        EXPECT_EQ(back.str(), c.entry) << c.name;
        QModelIndex row = ListWidget()->model()->index(0, 0);
        QString expected = QString::fromUtf8(c.shown) + QChar(0x2026);
        EXPECT_EQ(row.data(Qt::DisplayRole).toString(), expected) << c.name;
        EXPECT_EQ(row.data(Qt::ToolTipRole).toString(), expected) << c.name;
    }

    // Up to the limit an entry is shown whole, without an ellipsis.
    std::string fits(LongestShownListEntry(), 'y');
    // Exactly at the limit is still short enough; one byte more would call for the cut.
    list.ResetContent();
    list.AddString(fits.c_str());
    ProcessEvents();
    EXPECT_EQ(ListWidget()->model()->index(0, 0).data(Qt::DisplayRole).toString(), QString::fromStdString(fits));
}

TEST_F(Windowing, ComboOperations)
{
    CComboBox& combo = dialog->combo;
    combo.AddString("b.htm");
    combo.AddString("A.htm");
    EXPECT_EQ(combo.InsertString(0, "z.htm"), 0);
    // Room for three characters and the terminator: "A.htm" comes back as "A.h" with 3 as the
    // count, which leaves the terminator out.
    char buffer[4];
    EXPECT_EQ(combo.GetLBText(1, buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "A.h"); // cut to the buffer, never past it
    EXPECT_EQ(combo.GetLBText(7, buffer, sizeof buffer), CB_ERR);
    combo.SetWindowText("typed");
    // Removing z.htm leaves A.htm and b.htm. What was typed in the field is not an item and stays,
    // until SetCurSel puts an item's text there or, with -1, empties it.
    EXPECT_EQ(combo.DeleteString(0), 2);
    EXPECT_EQ(combo.GetWindowText(), "typed");
    combo.SetCurSel(1);
    EXPECT_EQ(combo.GetWindowText(), "b.htm");
    combo.SetCurSel(-1);
    EXPECT_EQ(combo.GetWindowText(), "");
}

// The search begins at the item after startAfter and goes round to the front. For { 2, "b", 1 } it
// tries gamma.htm at 3, alpha.htm at 0, then finds Beta.htm at 1. With -1 it starts from item 0.
TEST_F(Windowing, SelectStringSearchesOnAfterTheStartAndWrapsRound)
{
    CComboBox& combo = dialog->combo;
    for (const char* item : { "gamma.htm", "beta2.htm", "alpha.htm", "Beta.htm" })
        combo.AddString(item);
    ASSERT_EQ(combo.GetCount(), 4); // alpha.htm, Beta.htm, beta2.htm, gamma.htm
    struct Case {
        int startAfter;
        const char* prefix;
        int found;
    };
    const Case cases[] = {
        { -1, "b", 1 },
        { 1, "B", 2 },          // on after the start, ignoring case
        { 2, "b", 1 },          // round from the last item to the first
        { 3, "ALPHA.", 0 },
        { -1, "", 0 },          // every item begins with nothing
        { 0, "alpha.htm.", CB_ERR }, // longer than any item
        { 0, "delta", CB_ERR },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.startAfter) + " " + c.prefix);
        // SetCurSel(-1) empties the field, so it must come before the text is set. Together they
        // give each case the same start, with no selection left over from the one before.
        combo.SetCurSel(-1);
        combo.SetWindowText("typed");
        EXPECT_EQ(combo.SelectString(c.startAfter, c.prefix), c.found);
        if (c.found == CB_ERR) {
            EXPECT_EQ(combo.GetCurSel(), CB_ERR); // selection and field left as they were
            EXPECT_EQ(combo.GetWindowText(), "typed");
        } else {
            EXPECT_EQ(combo.GetCurSel(), c.found);
            CString item;
            combo.GetLBText(c.found, item);
            EXPECT_EQ(combo.GetWindowText(), item);
        }
    }
}

TEST_F(Windowing, TheProgramsItemChangesLeaveTheComboFieldAlone)
{
    CComboBox& combo = dialog->combo;
    combo.SetWindowText("typed");
    // The expected indexes follow from the calls: b.htm at 0, a.htm appended at 1 despite
    // CBS_SORT, and index 3 refused because the box holds two items.
    EXPECT_EQ(combo.AddString("b.htm"), 0); // into an empty box, which selects nothing
    EXPECT_EQ(combo.InsertString(-1, "a.htm"), 1); // appends, never sorting
    EXPECT_EQ(combo.InsertString(3, "c.htm"), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.GetWindowText(), "typed");
    // Selects a.htm. Inserting z.htm in front moves it to 2, and deleting it there clears the
    // selection but leaves its text in the field.
    combo.SetCurSel(1);
    EXPECT_EQ(combo.InsertString(0, "z.htm"), 0);
    EXPECT_EQ(combo.GetCurSel(), 2); // the selection moves with its item
    EXPECT_EQ(combo.DeleteString(2), 2);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.GetWindowText(), "a.htm"); // the deleted item's text, not a neighbour's
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(combo.GetWindowText(), "");
}

TEST_F(Windowing, ListInsertsAtAnIndexUntilTheListIsFull)
{
    CListBox& list = dialog->list;
    list.AddString("b");
    EXPECT_EQ(list.InsertString(-1, "a"), 1); // appended, even in a sorted list
    // -1 is the one negative index with a meaning; others are refused, as is an index past the
    // end. With two entries, 2 is already out of range for deleting or measuring.
    EXPECT_EQ(list.InsertString(-2, "x"), LB_ERR);
    EXPECT_EQ(list.InsertString(3, "x"), LB_ERR);
    EXPECT_EQ(list.DeleteString(2), LB_ERR);
    EXPECT_EQ(list.GetTextLen(2), LB_ERR);
    // Ends only because each append below the capacity succeeds and raises the count by one.
    while (list.GetCount() < CListBox::kCapacity)
        list.InsertString(-1, "x");
    EXPECT_EQ(list.InsertString(0, "y"), LB_ERRSPACE);
    EXPECT_EQ(list.InsertString(-2, "y"), LB_ERR); // a bad index says so, full or not
    // A full list is reported differently by the two calls: LB_ERR from AddString, LB_ERRSPACE
    // from InsertString with a valid index.
    EXPECT_EQ(list.AddString("y"), LB_ERR);
    EXPECT_EQ(list.GetCount(), CListBox::kCapacity);
}

// MessageBox does not return until the box is answered, so the key press is queued beforehand with
// a zero timer and runs inside the box's own event loop. Were it sent after the call, the test
// would hang.
TEST(MessageBoxes, ARealBoxAnswersARealKeyPress)
{
    // Enter presses the default button; here the second one, No.
    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Question");
        EXPECT_TRUE(static_cast<QMessageBox*>(box)->text().contains("Really?"));
        QTest::keyClick(box, Qt::Key_Return);
    });
    // MB_DEFBUTTON2 moves the default from Yes to No, so the answer IDNO shows that the flag
    // reached the real box.
    EXPECT_EQ(MessageBox(0, "Really?", "Question", MB_YESNO | MB_DEFBUTTON2), IDNO);

    // Covers a null caption and a single button, where Return must give IDOK.
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
    EXPECT_EQ(MessageBox(0, "Done.", nullptr, MB_OK), IDOK);
}

}
