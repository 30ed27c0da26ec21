// The list box as Qt's list view shows it and the user works it, and a real
// message box: what the layer's contract (controls_test.cpp) leaves to the
// toolkit.

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "platform/shown_text.h"
#include "support/fixtures.h"
#include "support/toolkit_view.h"
#include "window/resource_script.h"

#include <QApplication>
#include <QListView>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {

constexpr int IDD_TEST = 500;
constexpr int IDC_LIST = 12;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
const DialogItem kItems[] = {
    { IDC_LIST, ControlKind::ListBox, "", 5, 40, 100, 60, kChild | LBS_SORT | LBS_NOTIFY },
};
const DialogTemplate kDialog = { IDD_TEST, "Test dialog", 0, 0, 200, 130, WS_POPUP | WS_CAPTION | WS_SYSMENU, "MS Sans Serif", 8, 0,
    kItems, static_cast<int>(std::size(kItems)) };
const DialogTemplate* const kDialogs[] = { &kDialog };
const ResourceScript kScript = { kDialogs, 1, nullptr, 0, nullptr, 0, nullptr, 0 };

class TestDialog : public CDialog {
public:
    CListBox list;
    int selectionChanges = 0;
    int doubleClicks = 0;

    TestDialog() { Create(IDD_TEST, nullptr); }

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_LIST, list); }
    void OnSelchange() { ++selectionChanges; }
    void OnDblclk() { ++doubleClicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestDialog, CDialog)
    ON_LBN_SELCHANGE(IDC_LIST, OnSelchange)
    ON_LBN_DBLCLK(IDC_LIST, OnDblclk)
END_MESSAGE_MAP()

std::vector<std::string> Items(CListBox& list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list.GetCount(); ++i)
        items.push_back(std::string(list.GetTextView(i)));
    return items;
}

class QtListView : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseResources(kScript);
        dialog = new TestDialog;
        dialog->ShowWindow(SW_SHOW);
        QApplication::setActiveWindow(WidgetOf(dialog->m_hWnd)->window());
    }
    void TearDown() override
    {
        delete dialog;
        ProcessEvents();
        UseResources(ProgramResources());
    }
    QListView* ListWidget() { return WidgetOf<QListView>(dialog->list.m_hWnd); }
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

TEST_F(QtListView, OnlyTheUsersSelectionChangesAreReported)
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

// Deletes, inserts at an index and selections between adds, and a paint or
// a key press that comes before the event loop has run.
TEST_F(QtListView, TheViewFollowsAddsMixedWithOtherChanges)
{
    CListBox& list = dialog->list;
    auto* widget = ListWidget();
    ProcessEvents(); // the dialog is on screen
    for (const char* item : { "d", "b", "f" })
        list.AddString(item);
    EXPECT_EQ(list.SetCurSel(1), 1); // "d"
    list.AddString("a");
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(list.DeleteString(2), 3); // the selected "d"
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    list.AddString("c");
    EXPECT_EQ(list.InsertString(0, "zz"), 0);
    list.AddString("e");
    EXPECT_THAT(Items(list), ElementsAre("zz", "a", "b", "c", "e", "f"));

    widget->viewport()->repaint();
    EXPECT_EQ(ShownRows(list.m_hWnd), Items(list));

    list.SetCurSel(5);
    list.AddString("g");
    QTest::keyClick(widget, Qt::Key_Down);
    EXPECT_EQ(list.GetCurSel(), 6);
    EXPECT_EQ(dialog->selectionChanges, 1); // the user's key, and only it

    list.AddString("b2");
    list.ResetContent();
    list.AddString("x");
    ProcessEvents();
    EXPECT_THAT(ShownRows(list.m_hWnd), ElementsAre("x"));
    EXPECT_EQ(ShownSelection(list.m_hWnd), -1);
}

// The tooltip of a long entry shows what its row shows, not the whole.
TEST_F(QtListView, ALongEntrysTooltipIsCutAsItsRow)
{
    std::string entry = "https://long.example/" + std::string(100000, 'x');
    dialog->list.AddString(entry.c_str());
    ProcessEvents();
    QModelIndex row = ListWidget()->model()->index(0, 0);
    EXPECT_EQ(row.data(Qt::ToolTipRole).toString(), QString::fromStdString(entry.substr(0, kShownEntryBytes)) + QChar(0x2026));
}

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
    EXPECT_EQ(MessageBox(0, "Really?", "Question", MB_YESNO | MB_DEFBUTTON2), IDNO);

    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
    EXPECT_EQ(MessageBox(0, "Done.", nullptr, MB_OK), IDOK);
}

}
