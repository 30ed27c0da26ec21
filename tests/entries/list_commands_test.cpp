#include "support/fixtures.h"
#include "support/on_screen_main_window.h"
#include "window/main_dlg.h"
#include "window/resource_ids.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kBookmarkB = "<DT><A HREF=\"b://y\">News </A>";

class ListCommands : public OnScreenMainWindow {
protected:
    QListView* List() const { return WidgetOf<QListView>(Dlg().m_listUrls.m_hWnd); }
    QLineEdit* Box() const { return WidgetOf<QLineEdit>(Dlg().m_editDesc.m_hWnd); }
    QPushButton* Button(int id) const { return WidgetOf<QPushButton>(Dlg().GetDlgItemHandle(id)); }

    void Add(std::initializer_list<const char*> entries) const
    {
        for (const char* entry : entries)
            ASSERT_GE(Dlg().m_listUrls.AddString(entry), 0);
    }

    // The list shows what the program added once control is back in the
    // event loop, as it is before any user can click.
    QPoint EntryCentre(int row) const
    {
        ProcessEvents();
        return List()->visualRect(List()->model()->index(row, 0)).center();
    }
    void ClickEntry(int row) const { QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, EntryCentre(row)); }
    // What a real double-click delivers: a whole first click, then the second
    // press as a double-click, then its release.
    void DoubleClickEntry(int row) const
    {
        ClickEntry(row);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, EntryCentre(row));
        QTest::mouseRelease(List()->viewport(), Qt::LeftButton, {}, EntryCentre(row));
    }

    // One key press per character, non-ASCII ones included.
    void Type(const char* utf8) const
    {
        for (QChar c : QString::fromUtf8(utf8)) {
            auto key = c.unicode() < 0x80 ? QTest::asciiToKey(static_cast<char>(c.unicode())) : Qt::Key(c.toUpper().unicode());
            QTest::sendKeyEvent(QTest::Click, Box(), key, QString(c), Qt::NoModifier);
        }
    }
    // Replaces the box's text, as a user who selects all first.
    void TypeIntoBox(const char* utf8) const
    {
        QTest::keyClick(Box(), Qt::Key_A, Qt::ControlModifier);
        if (*utf8)
            Type(utf8);
        else
            QTest::keyClick(Box(), Qt::Key_Backspace);
    }
    void AppendToBox(const char* utf8) const
    {
        QTest::keyClick(Box(), Qt::Key_End);
        Type(utf8);
    }

    static void PressEnter(QWidget* widget) { QTest::keyClick(widget, Qt::Key_Return); }
    void ClickDelete() const { QTest::mouseClick(Button(IDC_DELETE), Qt::LeftButton); }

    std::string BoxText() const { return Dlg().m_editDesc.GetWindowText().str(); }
    bool BoxModified() const { return Dlg().m_editDesc.GetModify() != FALSE; }
    int Selected() const { return Dlg().m_listUrls.GetCurSel(); }
    bool ListHasFocus() const { return GetFocus() == Dlg().m_listUrls.m_hWnd; }
    bool BoxHasFocus() const { return GetFocus() == Dlg().m_editDesc.m_hWnd; }
    std::vector<std::string> Entries() const { return ListEntries(Dlg()); }
};

struct ShownCase {
    const char* entry;
    const char* shown;
};

std::ostream& operator<<(std::ostream& out, const ShownCase& c)
{
    return out << testing::PrintToString(std::string(c.entry));
}

class SelectingAnEntry : public ListCommands, public testing::WithParamInterface<ShownCase> { };

TEST_P(SelectingAnEntry, ShowsItsDescriptionInACleanBox)
{
    Add({ GetParam().entry, "z://other" });
    ClickEntry(1);
    TypeIntoBox("typed but never applied");

    ClickEntry(0);

    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(BoxText(), GetParam().shown);
    EXPECT_EQ(Dlg().m_strDesc.str(), GetParam().shown);
    EXPECT_FALSE(BoxModified());
}

INSTANTIATE_TEST_SUITE_P(Entries, SelectingAnEntry, testing::Values(
    ShownCase { "s://h/p", "s://h/p" },
    ShownCase { "<DT><A HREF=\"s://h/p\">News </A>", "News " },
    ShownCase { "<DT><A HREF=\"s://h/p\"></A>", "" },
    ShownCase { "<s://h/p>", "" },
    ShownCase { "s://h/\xe9\xff", "s://h/\xe9\xff" }));

TEST_F(ListCommands, KeyboardSelectionShowsTheDescriptionToo)
{
    Add({ kBookmarkB, "c://z" });
    ClickEntry(1);
    ASSERT_TRUE(ListHasFocus());

    QTest::keyClick(List(), Qt::Key_Up);

    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(BoxText(), "News ");
}

struct DescribeCase {
    const char* label;
    const char* typed; // UTF-8, replacing the whole box
    const char* entryAfter;
};

std::ostream& operator<<(std::ostream& out, const DescribeCase& c) { return out << c.label; }

class DescribingTheMiddleEntry : public ListCommands, public testing::WithParamInterface<DescribeCase> { };

// The rewritten entry stays where it stood, though "<" would sort it first.
TEST_P(DescribingTheMiddleEntry, RewritesItInPlaceAndSelectsIt)
{
    Add({ "a://x", "b://y", "c://z" });
    ClickEntry(1);
    TypeIntoBox(GetParam().typed);

    PressEnter(Box());

    EXPECT_THAT(Entries(), ElementsAre("a://x", GetParam().entryAfter, "c://z"));
    EXPECT_EQ(Selected(), 1);
    EXPECT_TRUE(ListHasFocus());
    // Selecting it again would have shown the trailing blank: the box is left as typed.
    EXPECT_EQ(BoxText(), GetParam().typed);
    EXPECT_TRUE(Dlg().m_bSaved);
}

INSTANTIATE_TEST_SUITE_P(Typed, DescribingTheMiddleEntry, testing::Values(
    DescribeCase { "plain", "News", kBookmarkB },
    DescribeCase { "markup kept as typed", "a<b>\"c\"", "<DT><A HREF=\"b://y\">a<b>\"c\" </A>" },
    DescribeCase { "non-ASCII", "Caf\xc3\xa9", "<DT><A HREF=\"b://y\">Caf\xc3\xa9 </A>" },
    DescribeCase { "emptied box", "", "b://y" }));

TEST_F(ListCommands, ADescribedEntryTakesANewDescriptionAndKeepsItsPlace)
{
    Add({ "a://x", "b://y", "c://z" });
    ClickEntry(1);
    TypeIntoBox("News");
    PressEnter(Box());
    ClickEntry(2);

    // Back on the bookmark line: the box shows "News " and the user replaces it.
    ClickEntry(1);
    ASSERT_EQ(BoxText(), "News ");
    TypeIntoBox("Daily news");
    QTest::mouseClick(Button(IDC_UPDATE_DESC), Qt::LeftButton);

    EXPECT_THAT(Entries(), ElementsAre("a://x", "<DT><A HREF=\"b://y\">Daily news </A>", "c://z"));
    EXPECT_EQ(Selected(), 1);

    // An emptied box keeps the description, and the entry keeps index 1.
    TypeIntoBox("");
    PressEnter(Box());
    EXPECT_THAT(Entries(), ElementsAre("a://x", "<DT><A HREF=\"b://y\">Daily news </A>", "c://z"));
    EXPECT_EQ(Selected(), 1);
    EXPECT_TRUE(ListHasFocus());
}

TEST_F(ListCommands, AnUntouchedBoxMakesEnterDoNothing)
{
    Add({ kBookmarkB, "c://z" });
    MessageBoxRecorder boxes;

    // Enter with the focus in the list, in the box, and with nothing selected:
    // the box still holds what the program last put there.
    ClickEntry(0);
    PressEnter(List());
    ClickEntry(1);
    Box()->setFocus();
    PressEnter(Box());
    Dlg().m_listUrls.SetCurSel(-1);
    PressEnter(List());

    EXPECT_THAT(Entries(), ElementsAre(kBookmarkB, "c://z"));
    EXPECT_THAT(boxes.Texts(), IsEmpty());
}

TEST_F(ListCommands, AnEditedBoxWithNothingSelectedAsksForAnEntry)
{
    Add({ "a://x", "b://y" });
    MessageBoxRecorder boxes;
    TypeIntoBox("News");

    PressEnter(Box());

    EXPECT_THAT(Entries(), ElementsAre("a://x", "b://y"));
    ASSERT_THAT(boxes.Texts(), ElementsAre("Please Select an URL to Describe."));
    EXPECT_EQ(boxes.Boxes()[0].caption, "Linkweir");
    EXPECT_EQ(boxes.Boxes()[0].type, UINT(MB_OK));
    EXPECT_EQ(boxes.Boxes()[0].owner, window->Handle());
    EXPECT_EQ(BoxText(), "News");
}

TEST_F(ListCommands, TheEntryKeepsItsOwnBytesWhenDescribed)
{
    Add({ "s://h/\xe9\xff" });
    ClickEntry(0);
    TypeIntoBox("Caf\xc3\xa9");

    PressEnter(Box());

    EXPECT_THAT(Entries(), ElementsAre("<DT><A HREF=\"s://h/\xe9\xff\">Caf\xc3\xa9 </A>"));
}

// A full list has no room for a second copy of the entry, yet the update
// must still go through.
TEST_F(ListCommands, AFullListStillTakesTheRewrittenEntry)
{
    for (int i = 0; i < CListBox::kCapacity - 1; ++i)
        ASSERT_GE(Dlg().m_listUrls.AddString("a://x"), 0);
    Add({ "b://y" });
    ASSERT_EQ(Dlg().m_listUrls.GetCount(), CListBox::kCapacity);
    ProcessEvents();
    List()->scrollToBottom();
    ClickEntry(CListBox::kCapacity - 1);
    ASSERT_EQ(BoxText(), "b://y");
    TypeIntoBox("News");

    PressEnter(Box());

    ASSERT_EQ(Dlg().m_listUrls.GetCount(), CListBox::kCapacity);
    CString last;
    Dlg().m_listUrls.GetText(CListBox::kCapacity - 1, last);
    EXPECT_EQ(last.str(), kBookmarkB);
    EXPECT_EQ(Selected(), CListBox::kCapacity - 1);
}

TEST_F(ListCommands, DoubleClickSelectsTheEntryAndMovesToTheBox)
{
    Add({ kBookmarkB, "c://z" });
    ClickEntry(1);

    DoubleClickEntry(0);

    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(BoxText(), "News ");
    EXPECT_TRUE(BoxHasFocus());

    // From there the user types on and applies.
    AppendToBox("today");
    PressEnter(Box());
    EXPECT_THAT(Entries(), ElementsAre("<DT><A HREF=\"b://y\">News today </A>", "c://z"));
}

TEST_F(ListCommands, DeleteSelectsTheFollowingEntryAndLeavesTheBoxAlone)
{
    SetClipboardText("a://x\nb://y\nc://z\n");
    ASSERT_THAT(Entries(), ElementsAre("a://x", "b://y", "c://z"));
    ClickEntry(1);

    ClickDelete();

    EXPECT_THAT(Entries(), ElementsAre("a://x", "c://z"));
    EXPECT_EQ(Selected(), 1);
    EXPECT_TRUE(ListHasFocus());
    EXPECT_EQ(BoxText(), "b://y");
    EXPECT_FALSE(BoxModified());
    EXPECT_FALSE(Dlg().m_bSaved);
}

// What the user typed survives a delete, modified flag and all, so Enter in
// the list then applies it to the entry that moved up.
TEST_F(ListCommands, AnEditSurvivesDeleteAndGoesToTheNextEntry)
{
    Add({ "a://x", "b://y", "c://z" });
    ClickEntry(0);
    TypeIntoBox("News");

    ClickDelete();
    ASSERT_EQ(BoxText(), "News");
    ASSERT_TRUE(BoxModified());
    ASSERT_TRUE(ListHasFocus());
    PressEnter(List());

    EXPECT_THAT(Entries(), ElementsAre(kBookmarkB, "c://z"));
    EXPECT_EQ(Selected(), 0);
}

TEST_F(ListCommands, DeletingTheLastEntryLeavesNoSelection)
{
    SetClipboardText("a://x\nb://y\n");
    ClickEntry(1);

    ClickDelete();
    EXPECT_THAT(Entries(), ElementsAre("a://x"));
    EXPECT_EQ(Selected(), -1);
    EXPECT_TRUE(List()->selectionModel()->selectedIndexes().isEmpty());

    ClickEntry(0);
    ClickDelete();
    EXPECT_THAT(Entries(), IsEmpty());
    EXPECT_EQ(Selected(), -1);
    // Emptying the list is not saving it.
    EXPECT_FALSE(Dlg().m_bSaved);
}

TEST_F(ListCommands, DeleteWithNothingSelectedAsksForAnEntry)
{
    Add({ "a://x" });
    MessageBoxRecorder boxes;

    ClickDelete();

    EXPECT_THAT(Entries(), ElementsAre("a://x"));
    ASSERT_THAT(boxes.Texts(), ElementsAre("Please Select an URL to Delete."));
    EXPECT_EQ(boxes.Boxes()[0].caption, "Linkweir");
    EXPECT_EQ(boxes.Boxes()[0].type, UINT(MB_OK));
    EXPECT_EQ(boxes.Boxes()[0].owner, window->Handle());
}

} // namespace
