// The rules by which the shared clipboard code turns a desktop's changes
// into copies, each played as a script against a clipboard without a
// display server.

#include "capture/scripted_clipboard.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/test_hooks.h"
#include "support/fixtures.h"
#include "window/main_dlg.h"
#include "window/resource_ids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using namespace std::chrono_literals;
using Copy = ScriptedClipboard::Copy;

namespace {

class ClipboardRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetClipboard();
        UseClipboardBackend([this](clipboard::EventLoop& loop) {
            auto backend = std::make_unique<ScriptedClipboard>(loop);
            m_script = backend.get();
            return backend;
        });
        m_window = std::make_unique<MainWindow>();
        ASSERT_NE(m_script, nullptr);
    }

    void TearDown() override
    {
        m_window.reset();
        EmptyViewerChain();
        UseClipboardBackend(nullptr);
    }

    ScriptedClipboard& Script() { return *m_script; }
    CMainDlg& Window() { return **m_window; }
    std::vector<std::string> Entries() { return ListEntries(Window()); }
    static void Settle() { ProcessEvents(30); }

private:
    ScriptedClipboard* m_script = nullptr;
    std::unique_ptr<MainWindow> m_window;
};

Copy Text(std::string text, std::uint64_t owner = 0)
{
    Copy copy;
    copy.text = std::move(text);
    copy.owner = owner;
    return copy;
}

Copy Manager(Copy copy)
{
    copy.manager = true;
    return copy;
}

Copy Later(Copy copy)
{
    copy.answersLater = true;
    return copy;
}

// Who copies what, and when: which of these are copies of the user's.
TEST_F(ClipboardRules, ManagersTakingOverOrPuttingBackAreNoNewCopy)
{
    const char* a = "http://a.example/";
    const char* b = "http://b.example/";
    struct Case {
        const char* what;
        std::function<void(ScriptedClipboard&)> script;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        { "taken over at once while the first owner lives (xclipboard)",
            [&](ScriptedClipboard& s) { s.Take(Text(a, 1), 0ms); Settle(); s.Take(Text(a, 2), 1ms); }, { a } },
        { "the same text copied again by the user",
            [&](ScriptedClipboard& s) { s.Take(Text(a, 1), 0ms); Settle(); s.Take(Text(a, 1), 300ms); }, { a, a } },
        { "the same program copying its text again at once",
            [&](ScriptedClipboard& s) { s.Take(Text(a, 1), 0ms); Settle(); s.Take(Text(a, 1), 20ms); }, { a, a } },
        { "copied again after an owner that served once and left",
            [&](ScriptedClipboard& s) { s.Take(Text(a, 1), 0ms); Settle(); s.Empty(5ms); Settle(); s.Take(Text(a, 3), 300ms); }, { a, a } },
        { "put back at once when the clipboard empties",
            [&](ScriptedClipboard& s) { s.Take(Text(a, 1), 0ms); Settle(); s.Empty(5ms); Settle(); s.Take(Text(a, 9), 6ms); }, { a } },
        { "an older text put back a while after the clipboard empties (parcellite)",
            [&](ScriptedClipboard& s) {
                s.Take(Text(a, 1), 0ms); Settle(); s.Take(Text(b, 2), 1000ms); Settle(); s.Empty(1005ms); Settle();
                s.Take(Text(a, 9), 1500ms);
            }, { a, b } },
        { "offered again later by the owner of CLIPBOARD_MANAGER (a bridge, as the focus moves)",
            [&](ScriptedClipboard& s) { s.Take(Text(a, 1), 0ms); Settle(); s.Take(Manager(Text(a, 5)), 700ms); }, { a } },
        { "copied again, passed on by the bridge a moment before",
            [&](ScriptedClipboard& s) {
                s.Take(Text(a, 1), 0ms); Settle(); s.Take(Manager(Text(a, 5)), 700ms); Settle(); s.Take(Text(a, 0), 702ms);
            }, { a, a } },
        { "copied again, the copy overtaken at once by xclipboard taking it over",
            [&](ScriptedClipboard& s) {
                s.Take(Text(a, 1), 0ms); Settle(); s.Take(Manager(Text(a, 5)), 1ms); Settle();
                s.Take(Later(Text(a, 3)), 500ms); s.Take(Manager(Text(a, 5)), 501ms);
            }, { a, a } },
        { "a manager offering a new text is a copy",
            [&](ScriptedClipboard& s) { s.Take(Text(a, 1), 0ms); Settle(); s.Take(Text(b, 5), 1ms); }, { a, b } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.script(Script());
        Settle();
        std::vector<std::string> expected = c.entries;
        std::sort(expected.begin(), expected.end());
        EXPECT_THAT(Entries(), ElementsAreArray(expected));
        Window().m_listUrls.ResetContent();
        // Far later, each case starting afresh.
        Script().Take(Text("nothing to catch", 99), std::chrono::hours(1 + (&c - cases)));
        Settle();
    }
}

TEST_F(ClipboardRules, AnOwnershipBeingReadIsOvertakenOnlyByANewerOne)
{
    // Overtaken: the first owner's text would come from the second.
    clipboard::Ownership first = Script().Take(Later(Text("http://first.example/")), 0ms);
    Settle();
    clipboard::Ownership second = Script().Take(Text("http://second.example/"), 1ms);
    Settle();
    EXPECT_THAT(Entries(), ElementsAre("http://second.example/"));
    EXPECT_EQ(Script().TimesAsked(first), 1);
    EXPECT_EQ(Script().TimesAsked(second), 1);

    // The owner leaves while its text is on its way: the text still counts.
    Script().Take(Later(Text("http://left.example/")), 1000ms);
    Settle();
    Script().Empty(1001ms);
    Settle();
    Script().Answer();
    Settle();
    EXPECT_THAT(Entries(), ElementsAre("http://left.example/", "http://second.example/"));

    // The owner leaves while its text is on its way, and a manager takes
    // the text over at once: that one's text counts, once.
    Script().Take(Later(Text("http://kept.example/", 1)), 2000ms);
    Settle();
    Script().Empty(2001ms);
    Script().Take(Text("http://kept.example/", 9), 2002ms);
    Settle();
    EXPECT_THAT(Entries(), ElementsAre("http://kept.example/", "http://left.example/", "http://second.example/"));
}

TEST_F(ClipboardRules, OfABurstTheLastIsCaughtEachOwnerAskedOnce)
{
    std::vector<clipboard::Ownership> burst;
    for (int i = 0; i < 20; ++i)
        burst.push_back(Script().Take(Text("http://burst" + std::to_string(i) + ".example/"), std::chrono::milliseconds(i)));
    Settle();
    EXPECT_THAT(Entries(), ElementsAre("http://burst19.example/"));
    for (clipboard::Ownership ownership : burst)
        EXPECT_LE(Script().TimesAsked(ownership), 1);
    EXPECT_EQ(Script().TimesAsked(burst.back()), 1);
}

TEST_F(ClipboardRules, ASecretGivesNoEntryAndNoBeep)
{
    CButton beep;
    beep.Attach(Window().GetDlgItemHandle(IDC_BEEP));
    beep.SetCheck(1);
    BeepCounter beeps;
    MessageBoxRecorder boxes;
    Copy secret = Text("Tr1ck@mail.box\nhttps://x.example/?k=Secret1");
    secret.secret = true;
    Script().Take(secret, 0ms);
    Settle();
    EXPECT_THAT(Entries(), IsEmpty());
    EXPECT_TRUE(Window().m_bSaved);
    EXPECT_EQ(beeps.Count(), 0);
    EXPECT_THAT(boxes.Texts(), IsEmpty());
    beep.Detach();
}

TEST_F(ClipboardRules, ChangesDuringABoxAreTakenUpAfterIt)
{
    std::vector<std::string> seenDuringTheBox { "not asked" };
    std::vector<std::string> boxes;
    SetMessageBoxAnswerer([&](const MessageBoxRequest& box) {
        boxes.push_back(box.text.str());
        Script().Take(Text("http://meanwhile.example/"), 10ms);
        Settle();
        seenDuringTheBox = Entries();
        return IDOK;
    });
    Copy refusing = Text("http://refused.example/");
    refusing.refuses = true;
    Script().Take(refusing, 0ms);
    Settle();
    SetMessageBoxAnswerer(nullptr);
    EXPECT_THAT(boxes, ElementsAre("GetData Failed"));
    EXPECT_THAT(seenDuringTheBox, IsEmpty());
    EXPECT_THAT(Entries(), ElementsAre("http://meanwhile.example/"));
}

TEST_F(ClipboardRules, ATextFetchedInsideGetClipboardDataIsOneCopy)
{
    Script().Take(Text("http://early.example/"), 0ms);
    // The change is not told yet when the window looks for itself.
    ASSERT_TRUE(OpenClipboard(Window().m_hWnd));
    HGLOBAL handle = GetClipboardData(CF_TEXT);
    ASSERT_NE(handle, 0u);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(handle)), "http://early.example/");
    GlobalUnlock(handle);
    EXPECT_THAT(Entries(), IsEmpty());
    CloseClipboard();
    Settle();
    EXPECT_THAT(Entries(), ElementsAre("http://early.example/"));
}

}

namespace {

TEST_F(ClipboardRules, ATextThatCannotBeHadTakenOverAtOnceSaysSoOnce)
{
    std::vector<std::string> boxes;
    SetMessageBoxAnswerer([&](const MessageBoxRequest& box) {
        boxes.push_back(box.text.str());
        return IDOK;
    });
    Copy refusing = Text("http://refused.example/", 1);
    refusing.refuses = true;
    Script().Take(refusing, 0ms);
    Settle();
    refusing.owner = 9; // a compositor passing it on, no luckier
    Script().Take(refusing, 2ms);
    Settle();
    // Another program's, after the first has gone.
    Script().Empty(100ms);
    refusing.owner = 3;
    Script().Take(refusing, 110ms);
    Settle();
    SetMessageBoxAnswerer(nullptr);
    EXPECT_THAT(boxes, ElementsAre("GetData Failed", "GetData Failed"));
    EXPECT_THAT(Entries(), IsEmpty());
}

}
