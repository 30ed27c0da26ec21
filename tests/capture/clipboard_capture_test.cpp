#include "platform/clipboard.h"
#include "platform/controls.h"
#include "support/fixtures.h"
#include "window/main_dlg.h"
#include "window/resource_ids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Another viewer in the chain, as another program's window would be: it
// records what reaches it and passes WM_DRAWCLIPBOARD on like a good viewer.
class RecordingViewer : public CaptionedWindow {
public:
    RecordingViewer() : CaptionedWindow("viewer") { }
    ~RecordingViewer() override { DestroyWindow(); }

    void Join() { m_next = SetClipboardViewer(m_hWnd); }
    HWND m_next = 0;
    int drawCount = 0;
    std::vector<std::pair<HWND, HWND>> chainChanges;

protected:
    void OnDrawClipboard()
    {
        ++drawCount;
        SendMessage(m_next, WM_DRAWCLIPBOARD, 0, 0);
    }
    void OnChangeCbChain(HWND removed, HWND after) { chainChanges.emplace_back(removed, after); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RecordingViewer, CaptionedWindow)
    ON_WM_DRAWCLIPBOARD()
    ON_WM_CHANGECBCHAIN()
END_MESSAGE_MAP()

// The chain is the platform's, shared by every window of the process; each
// test starts with an empty one.
class Watcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetClipboard();
    }
    void TearDown() override { EmptyViewerChain(); }
};

TEST_F(Watcher, CopiedTextIsCaughtIntoTheSortedList)
{
    MainWindow window;
    EXPECT_TRUE(window->m_bSaved);
    SetClipboardText("see http://b.example/x for more\r\nnothing here\nalice@a.example\nAbc://z\n");
    EXPECT_THAT(ListEntries(*window), ElementsAre("Abc://z", "http://b.example/x for more", "mailto:alice@a.example"));
    EXPECT_FALSE(window->m_bSaved);
}

TEST_F(Watcher, AnAddressOnTheClipboardAtStartIsCaughtWhileTheWindowIsMade)
{
    SetClipboardText("http://already.example/");
    RecordingViewer formerHead;
    formerHead.Join();
    int formerHeadDraws = formerHead.drawCount;
    MainWindow window;
    EXPECT_THAT(ListEntries(*window), ElementsAre("http://already.example/"));
    EXPECT_FALSE(window->m_bSaved);
    EXPECT_EQ(window->m_hWndNextViewer, formerHead.m_hWnd);
    // That first notification came while the next viewer was still unknown,
    // so the former head did not get it.
    EXPECT_EQ(formerHead.drawCount, formerHeadDraws);
}

TEST_F(Watcher, WhatIsNotCaughtLeavesTheSavedStateAlone)
{
    MainWindow window;
    SetClipboardImage();
    SetClipboardText("u@h");
    SetClipboardText("");
    SetClipboardText("nothing\nto see\n");
    EXPECT_THAT(ListEntries(*window), IsEmpty());
    EXPECT_TRUE(window->m_bSaved);

    // "@" on one line and "." on another pass the first test but make no
    // entry; the text was still taken in.
    SetClipboardText("user@\nexample.org");
    EXPECT_THAT(ListEntries(*window), IsEmpty());
    EXPECT_FALSE(window->m_bSaved);
}

TEST_F(Watcher, SameTextTwiceIsCaughtTwice)
{
    MainWindow window;
    SetClipboardText("http://twice.example/");
    SetClipboardText("http://twice.example/");
    EXPECT_THAT(ListEntries(*window), ElementsAre("http://twice.example/", "http://twice.example/"));
}

TEST_F(Watcher, EveryChangeIsPassedOnToTheNextViewer)
{
    RecordingViewer next;
    next.Join();
    MainWindow window;
    int before = next.drawCount;
    SetClipboardText("http://a.example/");
    SetClipboardImage();
    SetClipboardText("no address");
    EXPECT_EQ(next.drawCount, before + 3);
}

TEST_F(Watcher, KeepsTheChainWhenViewersLeave)
{
    RecordingViewer last;
    last.Join();
    RecordingViewer middle;
    middle.Join();
    MainWindow window;
    ASSERT_EQ(window->m_hWndNextViewer, middle.m_hWnd);

    // Another window further down leaves: the message goes down the chain.
    ChangeClipboardChain(last.m_hWnd, 0);
    EXPECT_THAT(middle.chainChanges, ElementsAre(std::pair<HWND, HWND>(last.m_hWnd, 0)));
    EXPECT_EQ(window->m_hWndNextViewer, middle.m_hWnd);

    // The main window's own next viewer leaves: it takes that viewer's next
    // and passes nothing on.
    ChangeClipboardChain(middle.m_hWnd, last.m_hWnd);
    EXPECT_EQ(window->m_hWndNextViewer, last.m_hWnd);
    EXPECT_EQ(middle.chainChanges.size(), 1u);
    EXPECT_THAT(last.chainChanges, IsEmpty());
}

TEST_F(Watcher, NothingIsPassedOnToANullOrInvalidNextViewer)
{
    RecordingViewer head;
    MainWindow window;
    head.Join(); // head -> main window -> nothing
    for (HWND next : { HWND(0), HWND(0xFFFF) }) {
        window->m_hWndNextViewer = next;
        SendMessage(window.Handle(), WM_CHANGECBCHAIN, 0x1234, MAKELPARAM(0x4321, 0));
        EXPECT_EQ(window->m_hWndNextViewer, next);
    }
    window->m_hWndNextViewer = 0;
    SetClipboardText("http://last.example/");
    EXPECT_THAT(ListEntries(*window), ElementsAre("http://last.example/"));
}

TEST_F(Watcher, LeavesTheChainWhenDestroyed)
{
    RecordingViewer next;
    next.Join();
    {
        MainWindow window;
        EXPECT_EQ(GetClipboardViewer(), window.Handle());
    }
    EXPECT_EQ(GetClipboardViewer(), next.m_hWnd);
    int before = next.drawCount;
    SetClipboardText("http://after.example/");
    EXPECT_EQ(next.drawCount, before + 1);
}

TEST_F(Watcher, BeepsOncePerEntryWhenBeepIsTicked)
{
    MainWindow window;
    BeepCounter beeps;
    SetClipboardText("http://one.example/\nhttp://two.example/\nx@y.z\n");
    EXPECT_EQ(beeps.Count(), 0);

    CButton beep;
    beep.Attach(window->GetDlgItemHandle(IDC_BEEP));
    beep.SetCheck(1);
    SetClipboardText("http://one.example/\nnot this\nhttp://two.example/\nx@y.z\n");
    EXPECT_EQ(beeps.Count(), 3);
    EXPECT_TRUE(window->m_bBeep);
    beep.Detach();
}

TEST_F(Watcher, AFullListStopsTheCopyWithOneMessage)
{
    MainWindow window;
    for (int i = 0; i < CListBox::kCapacity - 1; ++i)
        ASSERT_NE(window->m_listUrls.AddString("a"), LB_ERR);
    window->m_bBeep = TRUE;
    CButton beep;
    beep.Attach(window->GetDlgItemHandle(IDC_BEEP));
    beep.SetCheck(1);
    BeepCounter beeps;
    MessageBoxRecorder boxes;
    SetClipboardText("http://first.example/\nhttp://second.example/\nhttp://third.example/\n");
    EXPECT_EQ(window->m_listUrls.GetCount(), CListBox::kCapacity);
    CString last;
    window->m_listUrls.GetText(CListBox::kCapacity - 1, last);
    EXPECT_EQ(last, "http://first.example/");
    EXPECT_THAT(boxes.Texts(), ElementsAre("Too many URLS!"));
    EXPECT_EQ(boxes.Boxes()[0].caption, "Linkweir");
    EXPECT_EQ(boxes.Boxes()[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(beeps.Count(), 1);
    EXPECT_FALSE(window->m_bSaved);
    beep.Detach();
}

TEST_F(Watcher, AClipboardAlreadyOpenIsNeitherReadNorClosed)
{
    MainWindow window;
    ASSERT_TRUE(OpenClipboard(0x4444));
    SetClipboardText("http://skipped.example/");
    EXPECT_THAT(ListEntries(*window), IsEmpty());
    EXPECT_TRUE(CloseClipboard()) << "the watcher closed a clipboard it had not opened";
}

}
