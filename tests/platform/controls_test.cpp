// Message tables, command routing, dialogs, data exchange and the controls,
// on a small dialog of the tests' own, written against the layer alone:
// built into the test program of every toolkit, which shows the layer's
// controls through support/toolkit_view.h.

#include "platform/app.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/resources.h"
#include "platform/shown_text.h"
#include "platform/toolkit.h"
#include "support/toolkit_view.h"
#include "window/resource_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

// Drives a dialog built from an in-memory template through sent messages, program calls and
// simulated user input, then checks both what the program reads back and what the toolkit shows.
// The fixture installs the test resources before it creates a TestDialog, because the constructor
// already builds the window from them. Handlers leave their traces in plain members of the dialogs
// and of the application object, and the tests compare those afterwards. Reads through the control
// classes are right at once, while the displayed rows are examined after the event loop has
// turned.
constexpr int IDD_TEST = 500;
constexpr int IDC_EDIT = 10;
constexpr int IDC_COMBO = 11;
constexpr int IDC_LIST = 12;
constexpr int IDC_CHECK = 13;
constexpr int IDC_PLAIN_LIST = 14;
constexpr int IDC_DEFAULT = 15;
// Of these three ids this one alone has an entry in TestApp's table, so sending the other two must
// leave the application's count as it was.
constexpr int ID_HANDLED_BY_APP = 0x8001;
constexpr int ID_UNHANDLED = 0x8002;
constexpr int ID_SYSTEM_RANGE = 0xF001;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// The two list boxes differ on purpose: IDC_LIST has LBS_SORT and IDC_PLAIN_LIST does not, so the
// same calls can be checked for sorted and appended order. BS_AUTOCHECKBOX lets a click flip the
// box without a handler's help, which the check exchange test relies on. CBS_DROPDOWN gives the
// combo box an editable field whose text need not match an item.
const DialogItem kItems[] = {
    { IDC_EDIT, ControlKind::Edit, "", 5, 5, 100, 12, kChild | ES_AUTOHSCROLL | WS_BORDER },
    { IDC_COMBO, ControlKind::ComboBox, "", 5, 20, 100, 60, kChild | CBS_DROPDOWN | CBS_SORT },
    { IDC_LIST, ControlKind::ListBox, "", 5, 40, 100, 60, kChild | LBS_SORT | LBS_NOTIFY | WS_BORDER | WS_VSCROLL },
    { IDC_CHECK, ControlKind::CheckBox, "&Check", 5, 105, 50, 10, kChild | BS_AUTOCHECKBOX },
    { IDC_PLAIN_LIST, ControlKind::ListBox, "", 110, 40, 60, 60, kChild | LBS_NOTIFY },
    { IDC_DEFAULT, ControlKind::PushButton, "Default", 120, 105, 50, 14, kChild | BS_DEFPUSHBUTTON },
};
// The item count is taken from the array, so a control added to kItems reaches the dialog without
// another edit here.
const DialogTemplate kDialog = { IDD_TEST, "Test dialog", 0, 0, 200, 130, WS_POPUP | WS_CAPTION | WS_SYSMENU, "MS Sans Serif", 8, 0,
    kItems, static_cast<int>(std::size(kItems)) };
const DialogTemplate* const kDialogs[] = { &kDialog };
// One dialog and nothing else: the remaining tables are null with a count of 0.
const ResourceScript kScript = { kDialogs, 1, nullptr, 0, nullptr, 0, nullptr, 0 };

class BaseDialog : public CDialog {
public:
    // Names of the handlers that ran, in order, shared by this class and TestDialog so that a test
    // can see which table won.
    std::vector<std::string> calls;

protected:
    void OnBaseOnly() { calls.push_back("base"); }
    // Not virtual: TestDialog's function of the same name merely hides it. Which one runs for
    // 0x7002 therefore depends on the order in which the message tables are searched, not on C++
    // overriding.
    void OnOverridden() { calls.push_back("base overridden"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseDialog, CDialog)
    ON_COMMAND(0x7001, OnBaseOnly)
    ON_COMMAND(0x7002, OnOverridden)
END_MESSAGE_MAP()

class TestDialog : public BaseDialog {
public:
    // The control members are bound to their windows by DDX_Control during creation, so a test can
    // use them without calling UpdateData first.
    CEdit edit;
    CComboBox combo;
    CListBox list;
    CListBox plainList;
    CString text;
    CString file;
    BOOL checked = FALSE;
    // Kept apart from heard, so a test can require that no selection change was reported without
    // sifting through the other notifications.
    int selectionChanges = 0;
    // Every notification but the list's selection changes, as it came.
    std::vector<std::string> heard;

    // Creates the window at once, so the resources holding IDD_TEST must already be in use. The
    // members above are constructed by the time this body runs, and virtual calls made during
    // creation reach TestDialog's DoDataExchange, though not an override in a class derived from
    // it.
    TestDialog() { Create(IDD_TEST, nullptr); }

protected:
    // Runs in both directions: UpdateData(TRUE) copies from the controls into text, file and
    // checked, and UpdateData(FALSE) copies these members into the controls.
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
    void OnOverridden() { calls.push_back("derived"); }
    void OnSelchange() { ++selectionChanges; }
    void OnDblclk() { heard.push_back("double-click"); }
    void OnCheck() { heard.push_back("check"); }
    void OnDefault() { heard.push_back("default"); }
    void OnComboPick() { heard.push_back("combo pick"); }
    void OnComboEdit() { heard.push_back("combo edit"); }
    DECLARE_MESSAGE_MAP()
};

// Answers 0x7002 again, ahead of the base table named in the first line; 0x7001 has no entry here
// and is found by following that link.
BEGIN_MESSAGE_MAP(TestDialog, BaseDialog)
    ON_COMMAND(0x7002, OnOverridden)
    ON_LBN_SELCHANGE(IDC_LIST, OnSelchange)
    ON_LBN_DBLCLK(IDC_LIST, OnDblclk)
    ON_BN_CLICKED(IDC_CHECK, OnCheck)
    ON_BN_CLICKED(IDC_DEFAULT, OnDefault)
    ON_NOTIFY_CODE(CBN_SELCHANGE, IDC_COMBO, OnComboPick)
    ON_NOTIFY_CODE(CBN_EDITCHANGE, IDC_COMBO, OnComboEdit)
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
    // Counts the request and does nothing more, so the window outlives WM_CLOSE and the test that
    // made it can still read closes and delete the object.
    void OnClose() { ++closes; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ClosingDialog, TestDialog)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

std::vector<std::string> Items(CListBox& list)
{
    // Reads through the list's own interface and so returns the program's bytes; ShownRows is the
    // counterpart for the decoded text on display.
    std::vector<std::string> items;
    for (int i = 0; i < list.GetCount(); ++i) {
        CString item;
        list.GetText(i, item);
        items.push_back(item.str());
    }
    return items;
}

class Windowing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the dialog is made, since TestDialog's constructor looks up its
        // template.
        UseResources(kScript);
        dialog = new TestDialog;
        // A fatal failure here keeps the test body from running with a dialog that has no window;
        // TearDown still runs.
        ASSERT_TRUE(dialog->m_hWnd);
        dialog->ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        delete dialog;
        // Lets work still queued by the test run now, while the test's resources are in use,
        // instead of leaking into the next test.
        TurnTheLoop();
        // The resources are shared by the whole test program, so the program's own must be put
        // back for tests outside this fixture.
        UseResources(ProgramResources());
    }

    TestDialog* dialog = nullptr;
};

TEST_F(Windowing, DerivedTablesComeFirstThenBaseTables)
{
    // Both tables have an entry for 0x7002. The search stops at the first match, so calls gains
    // "derived" and never "base overridden".
    SendMessage(dialog->m_hWnd, WM_COMMAND, 0x7002, 0);
    SendMessage(dialog->m_hWnd, WM_COMMAND, 0x7001, 0);
    EXPECT_THAT(dialog->calls, ElementsAre("derived", "base"));
    EXPECT_EQ(SendMessage(0, WM_COMMAND, 0x7001, 0), 0); // a send to no window does nothing
}

TEST_F(Windowing, UnhandledMenuCommandsInTheCommandRangeGoToTheApplication)
{
    // Constructing the object is enough to make it the application that commands are routed to;
    // the dialog is never handed a reference to it.
    TestApp app;
    SendMessage(dialog->m_hWnd, WM_COMMAND, ID_HANDLED_BY_APP, 0);
    EXPECT_EQ(app.handled, 1);
    // A control notification with that id is not a command and stays here.
    SendMessage(dialog->m_hWnd, WM_COMMAND, ID_HANDLED_BY_APP, MAKELPARAM(dialog->list.m_hWnd, LBN_SELCHANGE));
    // The lParam above holds the list's handle in its low word and the notification code in its
    // high word, which is what tells it from the menu command sent before with an lParam of 0. The
    // count stays at 1.
    EXPECT_EQ(app.handled, 1);
    SendMessage(dialog->m_hWnd, WM_COMMAND, ID_UNHANDLED, 0);
    SendMessage(dialog->m_hWnd, WM_COMMAND, ID_SYSTEM_RANGE, 0);
    EXPECT_EQ(app.handled, 1);
}

TEST_F(Windowing, ApplicationExitCommandClosesTheMainWindow)
{
    TestApp app;
    auto* closing = new ClosingDialog;
    // The command is sent to the fixture's dialog, not to this one, so the close can arrive only
    // by way of the application's main window pointer.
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
    ASSERT_TRUE(PostMessage(dialog->m_hWnd, WM_COMMAND, 0x7001, 0));
    // Posting only queues the message: the handler must not have run before the loop turns.
    EXPECT_TRUE(dialog->calls.empty());
    TurnTheLoop();
    EXPECT_THAT(dialog->calls, ElementsAre("base"));
}

TEST_F(Windowing, AModalDialogEndsWithEndDialogsResult)
{
    class Modal : public CDialog {
    public:
        // Only names the template; the window itself is made by DoModal and is gone again when it
        // returns.
        Modal()
            : CDialog(IDD_TEST)
        {
        }
        BOOL OnInitDialog() override
        {
            CDialog::OnInitDialog();
            // DoModal does not return until the dialog ends, so the ending has to be arranged from
            // inside. Posting it puts EndDialog after initialization, when the dialog's own loop
            // is running.
            toolkit::Post([this] { EndDialog(42); });
            return TRUE;
        }
    } modal;
    EXPECT_EQ(modal.DoModal(), 42);
    EXPECT_FALSE(modal.GetSafeHwnd());
}

TEST_F(Windowing, TextsComeBackAsTheBytesThatWentIn)
{
    // Plain ASCII, valid UTF-8 with two- and three-byte characters, bytes that cannot be decoded,
    // and nothing. Keeping just the decoded text would lose the third. The empty text comes last,
    // so it must also clear what the field held before.
    const std::string texts[] = { "plain", "caf\xC3\xA9 \xE2\x82\xAC", "\xFF\xFE not UTF-8", "" };
    for (const std::string& bytes : texts) {
        SCOPED_TRACE(bytes);
        dialog->edit.SetWindowText(bytes.c_str());
        EXPECT_EQ(dialog->edit.GetWindowText().str(), bytes);
        EXPECT_FALSE(dialog->edit.GetModify()) << "the program's own text";
        dialog->combo.SetWindowText(bytes.c_str());
        EXPECT_EQ(dialog->combo.GetWindowText().str(), bytes);
    }
    for (const char* caption : { "Captioned", "caf\xC3\xA9 \xE2\x82\xAC", "" }) {
        dialog->SetWindowText(caption);
        EXPECT_EQ(dialog->GetWindowText().str(), caption);
    }
}

TEST_F(Windowing, TextExchangeRewritesOnlyWhatDiffers)
{
    // Typing acts as the user and sets the modify flag, while SetWindowText clears it. The flag
    // thus shows whether an exchange wrote to the field, even when the text is the same before and
    // after.
    TypeInto(dialog->edit.m_hWnd, "typed");
    ASSERT_TRUE(dialog->edit.GetModify());

    dialog->UpdateData(TRUE);
    EXPECT_EQ(dialog->text, "typed");
    dialog->UpdateData(FALSE); // same short text: left alone, flag kept
    EXPECT_TRUE(dialog->edit.GetModify());

    // Writing "" over "typed" is a real difference, so the field is rewritten and its flag
    // cleared. The long text then starts from an empty field, and the flag checked after typing it
    // can only come from that typing.
    dialog->text = "";
    dialog->UpdateData(FALSE);
    // Exactly 64 bytes, the shortest text that is rewritten even though field and member agree.
    const std::string longText(64, 'x');
    TypeInto(dialog->edit.m_hWnd, longText);
    ASSERT_TRUE(dialog->edit.GetModify());
    dialog->UpdateData(TRUE);
    ASSERT_EQ(dialog->text, longText.c_str());
    dialog->UpdateData(FALSE); // 64 characters or more: always rewritten
    EXPECT_FALSE(dialog->edit.GetModify());

    TypeInto(dialog->edit.m_hWnd, "y");
    dialog->text = "other";
    dialog->UpdateData(FALSE);
    EXPECT_EQ(dialog->edit.GetWindowText(), "other");
    EXPECT_FALSE(dialog->edit.GetModify());
}

TEST_F(Windowing, ComboExchangeSelectsTheFirstItemBeginningWithTheText)
{
    dialog->combo.AddString("C:\\WEB\\LINKS.HTM");
    dialog->combo.AddString("c:\\web\\alpha.htm");
    // Both items begin with "c:\web\" when case is ignored, but only the second in sorted order
    // goes on with "l". The field takes that item's own spelling, so the UpdateData(TRUE) below
    // reads back a longer text than was written.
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

TEST_F(Windowing, CheckExchange)
{
    dialog->checked = 1;
    dialog->UpdateData(FALSE);
    // The exchange has set the box, so one click clears it. The single "check" heard below is from
    // this click; setting the box through UpdateData adds none.
    Click(dialog->GetDlgItemHandle(IDC_CHECK));
    dialog->UpdateData(TRUE);
    EXPECT_EQ(dialog->checked, 0);
    EXPECT_THAT(dialog->heard, ElementsAre("check"));
}

TEST_F(Windowing, OnlyTheUsersChangesAreHeard)
{
    // The calls below change selection, text, check state and items from the program's side,
    // including the removal of a selected entry, which a toolkit might well report by itself.
    dialog->list.AddString("https://a.example/");
    dialog->list.SetCurSel(0);
    dialog->list.DeleteString(0);
    dialog->edit.SetWindowText("x");
    dialog->edit.SetModify(TRUE);
    dialog->combo.AddString("a.htm");
    dialog->combo.SetCurSel(0);
    dialog->combo.SelectString(-1, "a");
    dialog->combo.SetWindowText("typed");
    dialog->combo.DeleteString(0);
    dialog->checked = TRUE;
    dialog->UpdateData(FALSE);
    // A notification that was queued rather than sent would arrive now, so the checks for silence
    // come after this.
    TurnTheLoop();
    EXPECT_EQ(dialog->selectionChanges, 0);
    EXPECT_THAT(dialog->heard, ::testing::IsEmpty());
}

TEST_F(Windowing, SortedListsInsertCaseBlindAndInsertAtAnIndexDoesNotSort)
{
    CListBox& list = dialog->list;
    // The rows follow from the order so far: "Alpha" goes in front of "beta" at 0, "gamma" after
    // both at 2, and "BETA" behind "beta" at 2, pushing "gamma" to 3.
    EXPECT_EQ(list.AddString("beta"), 0);
    EXPECT_EQ(list.AddString("Alpha"), 0);
    EXPECT_EQ(list.AddString("gamma"), 2);
    EXPECT_EQ(list.AddString("BETA"), 2); // after the equal one
    EXPECT_EQ(list.InsertString(0, "zulu"), 0);
    EXPECT_EQ(list.InsertString(-1, "aardvark"), 5);
    EXPECT_THAT(Items(list), ElementsAre("zulu", "Alpha", "beta", "BETA", "gamma", "aardvark"));
    // The list holds six entries, so 6 is the last index that can be inserted at, and a refused
    // insert adds nothing.
    EXPECT_LT(list.InsertString(9, "too far"), 0);
    EXPECT_EQ(dialog->plainList.AddString("b"), 0);
    EXPECT_EQ(dialog->plainList.AddString("a"), 1);
}

// The program's own order, not the toolkit's (whose sort may put
// punctuation before digits and mix equals), and the program's bytes,
// which the list shows decoded.
TEST_F(Windowing, TheListKeepsTheProgramsOrderAndBytesAndShowsThemDecoded)
{
    CListBox& list = dialog->list;
    const char* const entries[] = { "b", "1", "_x", "B", "caf\xC3\xA9", "\xFF\xFE raw", "A", "http://x.example/\xff\xfe\xc3(" };
    for (const char* entry : entries)
        list.AddString(entry);
    // Letters are folded to lower case, so "_" (0x5F) sorts before "a" (0x61), and bytes above 127
    // compare by value, which puts "\xFF" last. "b" and "B" are equal and keep the order in which
    // they were added.
    const std::vector<std::string> order = { "1", "_x", "A", "b", "B", "caf\xC3\xA9", "http://x.example/\xff\xfe\xc3(", "\xFF\xFE raw" };
    EXPECT_EQ(Items(list), order);
    EXPECT_EQ(list.GetTextLen(6), 21);
    EXPECT_EQ(std::string(list.GetTextView(6)), order[6]);
    TurnTheLoop();
    // An undecodable byte is shown as one U+FFFD. The "\xC3" opens a two-byte character, but "("
    // cannot continue it, so the lead byte alone is replaced and "(" stays.
    EXPECT_THAT(ShownRows(list.m_hWnd), ElementsAre("1", "_x", "A", "b", "B", "caf\xC3\xA9", "http://x.example/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD(",
        "\xEF\xBF\xBD\xEF\xBF\xBD raw"));

    EXPECT_EQ(list.InsertString(0, "zz"), 0);
    list.SetCurSel(2);
    // With "zz" in front, row 2 is "_x". The result is the number of entries left, and "A" moves
    // up into row 2.
    EXPECT_EQ(list.DeleteString(2), 8);
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    TurnTheLoop();
    std::vector<std::string> shown = ShownRows(list.m_hWnd);
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown[0], "zz");
    EXPECT_EQ(shown[2], "A");
    EXPECT_EQ(ShownSelection(list.m_hWnd), -1);
}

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
    TurnTheLoop();
    EXPECT_EQ(ShownSelection(list.m_hWnd), 0);
    // One entry is left, so index 1 is out of range; the call fails and also drops the selection
    // that row 0 had.
    EXPECT_EQ(list.SetCurSel(1), LB_ERR); // past the end: nothing selected
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(dialog->selectionChanges, 0) << "the program's own changes raised a notification";
}

// A copy adds its entries one by one before control returns to the event
// loop, thousands of them, all over the list: each add must be right at once
// for the program, and once the loop turns the list must show them all with
// the selection still on its entry.
TEST_F(Windowing, ManyAddsInARowAreRightAtOnceAndShownWholeOnceTheLoopTurns)
{
    CListBox& list = dialog->list;
    // Starts the first batch with nothing left pending from the dialog's creation.
    TurnTheLoop();
    // Adding 100000 gives all numbers six digits, so text order is number order and entry i
    // belongs at row i once all are in.
    auto entry = [](int i) { return "https://example.org/" + std::to_string(100000 + i); };
    std::vector<int> evens, odds;
    for (int i = 0; i < 4000; ++i)
        (i % 2 ? odds : evens).push_back(i);
    // A fixed seed makes a failing insertion order come back on the next run.
    std::mt19937 random(5);
    std::shuffle(evens.begin(), evens.end(), random);
    std::shuffle(odds.begin(), odds.end(), random);
    // Every other entry first, the rest between them after: each batch
    // inserts all over the list.
    for (const std::vector<int>* batch : { &evens, &odds }) {
        for (int i : *batch) {
            int at = list.AddString(entry(i));
            // Checked before the loop turns: the returned row must already hold the new entry.
            ASSERT_EQ(std::string(list.GetTextView(at)), entry(i));
        }
        // After the even batch row r holds entry 2r, so row 1000 is entry 2000. The odd batch puts
        // 1000 entries in front of it, and the selection must follow it to row 2000 even before
        // the loop turns.
        if (batch == &evens)
            list.SetCurSel(1000); // entry 2000
        else
            EXPECT_EQ(list.GetCurSel(), 2000) << "during the batch";
        TurnTheLoop();
    }
    std::vector<std::string> expected;
    for (int i = 0; i < 4000; ++i)
        expected.push_back(entry(i));
    EXPECT_EQ(Items(list), expected);
    EXPECT_EQ(ShownRows(list.m_hWnd), expected);
    EXPECT_EQ(list.GetCurSel(), 2000);
    EXPECT_EQ(ShownSelection(list.m_hWnd), 2000);

    // Within a batch the selection moves and entries go, as outside one.
    for (int i = 0; i < 1000; ++i)
        list.AddString("https://a.example/" + std::to_string(1000 + i));
    list.SetCurSel(10);
    EXPECT_EQ(list.GetCurSel(), 10);
    list.DeleteString(0);
    EXPECT_EQ(list.GetCurSel(), 9);
    TurnTheLoop();
    EXPECT_EQ(list.GetCount(), 4999);
    std::vector<std::string> shown = ShownRows(list.m_hWnd);
    ASSERT_EQ(shown.size(), 4999u);
    EXPECT_EQ(shown[9], "https://a.example/1010");
    EXPECT_EQ(ShownSelection(list.m_hWnd), 9);
    EXPECT_EQ(dialog->selectionChanges, 0) << "the program's own changes raised a notification";
}

// A run of adds at once leaves the list, row for row, as the same adds one
// after another do; the rows it reports, replayed as inserts at an index,
// make that list again from the one before.
struct AddRunCase {
    const char* name;
    std::vector<std::string> before; // AddString'ed first
    bool breakOrder;                 // then an entry out of order at the front
    std::vector<std::string> run;
    int fill;                        // entries put in before all else, to leave little room
};

std::vector<AddRunCase> AddRunCases()
{
    std::mt19937 random(13);
    std::vector<std::string> shuffled;
    // 3000 entries draw on 900 numbers, so exact duplicates are certain, and the "mailto:" prefix
    // and the "A" suffix spread them over several places in the order.
    for (int i = 0; i < 3000; ++i)
        shuffled.push_back((i % 3 ? "https://www.Example.org/" : "mailto:someone") + std::to_string(random() % 900) + (i % 5 ? "" : "A"));
    std::vector<std::string> existing;
    for (int i = 0; i < 400; ++i)
        existing.push_back("HTTPS://www.example.org/" + std::to_string(random() % 900));
    // In the last case the filling and the 400 existing entries leave room for 2000, so a run of
    // 3000 is cut off after its first 2000.
    return {
        { "IntoAnEmptyList", {}, false, shuffled, 0 },
        { "AmongEntriesAndTheirEquals", existing, false, shuffled, 0 },
        { "IntoAListOutOfOrder", existing, true, shuffled, 0 },
        { "OneEntry", existing, false, { "https://www.example.org/450" }, 0 },
        { "UntilTheListIsFull", existing, false, shuffled, CListBox::kCapacity - 400 - 2000 },
    };
}

TEST_F(Windowing, ARunOfAddsLeavesTheListAsAddsOneByOneDo)
{
    for (const AddRunCase& test : AddRunCases()) {
        SCOPED_TRACE(test.name);
        // Builds the same starting list twice, once for the single adds and once for the run, so
        // that the two results can be compared row for row.
        auto fillAndStart = [&](CListBox& list) {
            list.ResetContent();
            // "0" sorts before the letters that the other entries begin with, so appending these
            // keeps the list in order.
            for (int i = 0; i < test.fill; ++i)
                list.InsertString(-1, "0");
            for (const std::string& entry : test.before)
                list.AddString(entry);
            if (test.breakOrder)
                list.InsertString(0, "zzz://first");
        };
        CListBox& list = dialog->list;
        fillAndStart(list);
        // Starts as the list before the run; the reported rows are inserted into it at the end.
        std::vector<std::string> expected = Items(list);
        int room = CListBox::kCapacity - list.GetCount();
        std::vector<std::pair<int, std::string>> steps;
        for (const std::string& entry : test.run) {
            int row = list.AddString(entry);
            // A full list refuses the entry, and the later ones would fare no better. What went in
            // so far is what AddStrings has to match.
            if (row == LB_ERR)
                break;
            steps.emplace_back(row, entry);
        }
        std::vector<std::string> oneByOne = Items(list);

        fillAndStart(list);
        // The views point into the strings of test.run, which outlive the call.
        std::vector<std::string_view> run(test.run.begin(), test.run.end());
        std::vector<std::pair<int, std::string>> reported;
        int countBefore = list.GetCount();
        // The run is reported in parts, each before it is inserted. The count at that moment must
        // therefore be the starting count plus the entries of earlier parts, so a listener can
        // follow along without getting ahead of the list.
        int added = list.AddStrings(run, [&](std::span<const CListBox::Added> part) {
            EXPECT_EQ(list.GetCount(), countBefore + static_cast<int>(reported.size())) << "told only once the ones before are in, and before these go in";
            for (const CListBox::Added& entry : part)
                reported.emplace_back(entry.index, std::string(entry.text));
        });
        // The result is the number that fitted: 2000 of 3000 in the full case, the whole run in
        // the others.
        EXPECT_EQ(added, std::min(room, static_cast<int>(run.size())));
        ASSERT_EQ(Items(list), oneByOne);
        TurnTheLoop();
        EXPECT_EQ(ShownRows(list.m_hWnd), oneByOne);

        ASSERT_EQ(reported.size(), static_cast<size_t>(added));
        for (const auto& [index, text] : reported) {
            // An index outside the list would make the insert below undefined, so the test stops
            // here first. An index equal to the size is allowed and appends.
            ASSERT_GE(index, 0);
            ASSERT_LE(index, static_cast<int>(expected.size()));
            // An index counts the entries reported before it as already inserted, so replaying
            // them in any other order would give other rows.
            expected.insert(expected.begin() + index, text);
        }
        EXPECT_EQ(expected, oneByOne) << "the reported rows replayed";
    }
    // An unsorted list takes them at its end, in their order.
    std::vector<std::string_view> run = { "b", "a", "c" };
    std::vector<int> rows;
    EXPECT_EQ(dialog->plainList.AddStrings(run, [&](std::span<const CListBox::Added> part) {
        for (const CListBox::Added& entry : part)
            rows.push_back(entry.index);
    }), 3);
    EXPECT_THAT(Items(dialog->plainList), ElementsAre("b", "a", "c"));
    EXPECT_THAT(rows, ElementsAre(0, 1, 2));
    EXPECT_EQ(dialog->selectionChanges, 0);
}

struct LongEntryCase {
    const char* name;
    std::string entry;
    std::string shown; // without the ellipsis
};

std::vector<LongEntryCase> LongEntryCases()
{
    const size_t limit = kShownEntryBytes;
    const std::string euro = "\xe2\x82\xac";
    const std::string smile = "\xf0\x9f\x99\x82";
    std::string longAscii = "https://long.example/" + std::string(100000, 'x');
    // A character that would be cut by the limit is left out whole.
    std::string euroAcross = std::string(limit - 1, 'a') + euro + "tail";
    // The four-byte character would take bytes limit - 2 to limit + 1, one too many, so the text
    // ends after limit - 3 letters even though two or three more bytes would have fitted.
    std::string smileAcross = std::string(limit - 3, 'a') + smile + "tail";
    // Here the three-byte character ends exactly at the limit and is kept; the tail still makes
    // the entry too long, so the ellipsis follows.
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
    CListBox& list = dialog->list;
    const std::string ellipsis = "\xe2\x80\xa6";
    for (const LongEntryCase& c : LongEntryCases()) {
        list.ResetContent();
        list.AddString(c.entry.c_str());
        TurnTheLoop();
        // GetText must give the whole entry, more than 100000 bytes in the first case, although
        // the row shows just its start.
        CString back;
        list.GetText(0, back);
        EXPECT_EQ(back.str(), c.entry) << c.name;
        EXPECT_THAT(ShownRows(list.m_hWnd), ElementsAre(c.shown + ellipsis)) << c.name;
    }

    // Up to the limit an entry is shown whole, without an ellipsis.
    std::string fits(kShownEntryBytes, 'y');
    list.ResetContent();
    list.AddString(fits.c_str());
    TurnTheLoop();
    EXPECT_THAT(ShownRows(list.m_hWnd), ElementsAre(fits));
}

TEST_F(Windowing, ComboOperations)
{
    CComboBox& combo = dialog->combo;
    combo.AddString("b.htm");
    combo.AddString("A.htm");
    EXPECT_EQ(combo.InsertString(0, "z.htm"), 0);
    // Room for three characters and the terminating zero. The list is now "z.htm", "A.htm",
    // "b.htm", so item 1 is cut to "A.h" and the result is the 3 characters copied, not the item's
    // length of 5.
    char buffer[4];
    EXPECT_EQ(combo.GetLBText(1, buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "A.h"); // cut to the buffer, never past it
    EXPECT_EQ(combo.GetLBText(7, buffer, sizeof buffer), CB_ERR);
    combo.SetWindowText("typed");
    // Two items remain, "A.htm" and "b.htm", and the typed text stays because it does not depend
    // on the deleted item.
    EXPECT_EQ(combo.DeleteString(0), 2);
    EXPECT_EQ(combo.GetWindowText(), "typed");
    combo.SetCurSel(1);
    EXPECT_EQ(combo.GetWindowText(), "b.htm");
    combo.SetCurSel(-1);
    EXPECT_EQ(combo.GetWindowText(), "");
}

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
    // "." sorts before "2", so "Beta.htm" is item 1 and "beta2.htm" item 2. A start of -1 begins
    // at item 0; from 2, a search for "b" passes item 3 and item 0 before it finds item 1.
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
        // The order matters: selecting nothing empties the field, so the typed text has to be set
        // afterwards for the failing cases to find it unchanged.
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
    // The last byte is no valid UTF-8, so a field that was rewritten from its displayed text would
    // not compare equal below.
    combo.SetWindowText("typed \xFF");
    EXPECT_EQ(combo.AddString("b.htm"), 0); // into an empty box, which selects nothing
    EXPECT_EQ(combo.AddString("B.htm"), 1); // after its equal
    EXPECT_EQ(combo.InsertString(-1, "a.htm"), 2); // appends, never sorting
    EXPECT_EQ(combo.InsertString(4, "c.htm"), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.GetWindowText().str(), "typed \xFF");
    // Selects "a.htm", the appended item, which moves to index 3 when "z.htm" goes in at the
    // front.
    combo.SetCurSel(2);
    EXPECT_EQ(combo.InsertString(0, "z.htm"), 0);
    EXPECT_EQ(combo.GetCurSel(), 3); // the selection moves with its item
    EXPECT_EQ(combo.GetWindowText(), "a.htm");
    EXPECT_EQ(combo.DeleteString(3), 3);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.GetWindowText(), "a.htm"); // the deleted item's text, not a neighbour's
    combo.SetWindowText("typed \xFF");
    EXPECT_EQ(combo.DeleteString(0), 2);
    EXPECT_EQ(combo.GetWindowText().str(), "typed \xFF");
    // Unlike a deletion, emptying the box clears the field too, typed text included.
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(combo.GetWindowText(), "");
}

TEST_F(Windowing, AnItemTheUserPicksFillsTheFieldWithItsBytes)
{
    dialog->combo.AddString("C:\\caf\xE9.htm"); // a Latin-1 name, no UTF-8
    dialog->combo.AddString("C:\\b.htm");
    // "C:\b.htm" sorts first, so row 1 is the Latin-1 name. The field must return its single byte
    // "\xE9" and not the replacement character that stands for it on display.
    PickComboItem(dialog->combo.m_hWnd, 1);
    EXPECT_EQ(dialog->combo.GetWindowText().str(), "C:\\caf\xE9.htm");
    EXPECT_EQ(dialog->combo.GetCurSel(), 1);
    dialog->UpdateData(TRUE);
    EXPECT_EQ(dialog->file.str(), "C:\\caf\xE9.htm");
}

TEST_F(Windowing, ListInsertsAtAnIndexUntilTheListIsFull)
{
    CListBox& list = dialog->list;
    list.AddString("b");
    EXPECT_EQ(list.InsertString(-1, "a"), 1); // appended, even in a sorted list
    EXPECT_EQ(list.InsertString(-2, "x"), LB_ERR);
    EXPECT_EQ(list.InsertString(3, "x"), LB_ERR);
    // The count, 2 here, is a valid place to insert but names no entry, so deleting it or asking
    // for its length fails.
    EXPECT_EQ(list.DeleteString(2), LB_ERR);
    EXPECT_EQ(list.GetTextLen(2), LB_ERR);
    while (list.GetCount() < CListBox::kCapacity)
        list.InsertString(-1, "x");
    // A full list answers a valid insert with LB_ERRSPACE but AddString with plain LB_ERR, so a
    // caller can tell lack of room from a bad index only through InsertString.
    EXPECT_EQ(list.InsertString(0, "y"), LB_ERRSPACE);
    EXPECT_EQ(list.InsertString(-2, "y"), LB_ERR); // a bad index says so, full or not
    EXPECT_EQ(list.AddString("y"), LB_ERR);
    EXPECT_EQ(list.GetCount(), CListBox::kCapacity);
}

}
