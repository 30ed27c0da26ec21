// The rules by which the shared clipboard code turns a desktop's changes
// into copies, each played as a script against a clipboard without a
// display server.

#include "capture/scripted_clipboard.h"
#include "platform/clipboard.h"
#include "platform/clipboard_pair.h"
#include "platform/controls.h"
#include "platform/test_hooks.h"
#include "platform/text_digest.h"
#include "support/fixtures.h"
#include "window/main_dlg.h"
#include "window/resource_ids.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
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
    void SetUp() override { Begin(); }

    void TearDown() override
    {
        m_window.reset();
        EmptyViewerChain();
        UseClipboardBackend(nullptr);
    }

    // A clipboard whose reports reach the program `lag` late, and a window
    // watching it.
    void Begin(std::chrono::milliseconds lag = {}, bool managers = true)
    {
        m_window.reset();
        EmptyViewerChain();
        ResetClipboard();
        m_lag = lag;
        m_script = nullptr;
        UseClipboardBackend([this, managers](clipboard::EventLoop& loop) {
            auto backend = std::make_unique<ScriptedClipboard>(loop, m_lag, managers);
            m_script = backend.get();
            return backend;
        });
        m_window = std::make_unique<MainWindow>();
        ASSERT_NE(m_script, nullptr);
        Settle();
    }

    // The X11 clipboard (Script()) and Wayland's (Other()) watched as one,
    // as with XWayland.
    void BeginPaired()
    {
        m_window.reset();
        EmptyViewerChain();
        ResetClipboard();
        m_script = m_other = nullptr;
        UseClipboardBackend([this](clipboard::EventLoop& loop) {
            auto x11 = std::make_unique<ScriptedClipboard>(loop);
            auto wayland = std::make_unique<ScriptedClipboard>(loop);
            m_script = x11.get();
            m_other = wayland.get();
            return clipboard::MakePairedBackend(loop, std::move(x11), std::move(wayland));
        });
        m_window = std::make_unique<MainWindow>();
        ASSERT_NE(m_script, nullptr);
        Settle();
    }

    ScriptedClipboard& Script() { return *m_script; }
    CMainDlg& Window() { return **m_window; }
    std::vector<std::string> Entries() { return ListEntries(Window()); }
    // Until the program has heard and handled everything.
    void Settle()
    {
        ProcessEvents(30);
        WaitUntil([&] {
            ProcessEvents(10);
            return m_script->Quiet() && (!m_other || m_other->Quiet());
        });
        ProcessEvents(30);
    }

private:
    ScriptedClipboard* m_script = nullptr;
    ScriptedClipboard* m_other = nullptr;
    std::unique_ptr<MainWindow> m_window;
    std::chrono::milliseconds m_lag {};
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

Copy ServedElsewhere(Copy copy)
{
    copy.servedElsewhere = true;
    return copy;
}

Copy Refusing(Copy copy)
{
    copy.refuses = true;
    return copy;
}

// Who copies what, and when, on the system's clock: which of these are
// copies of the user's. A person's copies are far apart (the program has
// got to one before the next, `Pause`); a manager reacts at once, and a
// busy program may not have got to the copy yet (`React`). Each case is
// played with the program keeping up and with it hearing of everything
// 0, 50, 200 and 500 ms late.
struct RulesCase {
    const char* what;
    std::function<void(ScriptedClipboard&, const std::function<void()>& react, const std::function<void()>& pause)> script;
    std::vector<std::string> entries;
};

const char* const a = "http://a.example/";
const char* const b = "http://b.example/";
const char* const older = "http://older.example/";
const char* const lengthy = "http://lengthy.example/";

const RulesCase kRulesCases[] = {
    { "taken over at once while the first owner lives (xclipboard)",
        [](ScriptedClipboard& s, auto& react, auto&) { s.Take(Text(a, 1), 0ms); react(); s.Take(Text(a, 2), 2ms); }, { a } },
    { "the same text copied again in another program 50 ms later",
        [](ScriptedClipboard& s, auto&, auto& pause) { s.Take(Text(a, 1), 0ms); pause(); s.Take(Text(a, 2), 50ms); }, { a, a } },
    { "the same text copied again by the user",
        [](ScriptedClipboard& s, auto&, auto& pause) { s.Take(Text(a, 1), 0ms); pause(); s.Take(Text(a, 1), 300ms); }, { a, a } },
    { "the same program copying its text again at once",
        [](ScriptedClipboard& s, auto&, auto& pause) { s.Take(Text(a, 1), 0ms); pause(); s.Take(Text(a, 1), 20ms); }, { a, a } },
    { "put back at once when the clipboard empties",
        [](ScriptedClipboard& s, auto& react, auto& pause) {
            s.Take(Text(a, 1), 0ms); pause(); s.Empty(5ms); react(); s.Take(Text(a, 9), 6ms);
        }, { a } },
    { "the last text put back 450 ms after the clipboard empties (parcellite)",
        [](ScriptedClipboard& s, auto& react, auto& pause) {
            s.Take(Text(a, 1), 0ms); pause(); s.Empty(5ms); react(); s.Take(Text(a, 9), 455ms);
        }, { a } },
    { "copied again from another program a while after the owner left",
        [](ScriptedClipboard& s, auto&, auto& pause) {
            s.Take(Text(a, 1), 0ms); pause(); s.Empty(5ms); pause(); s.Take(Text(a, 3), 1500ms);
        }, { a, a } },
    { "an earlier text copied again right after the last program copied from quit",
        [](ScriptedClipboard& s, auto&, auto& pause) {
            s.Take(Text(a, 1), 0ms); pause(); s.Take(Text(b, 2), 1000ms); pause(); s.Empty(1005ms); pause();
            s.Take(Text(a, 3), 1300ms);
        }, { a, a, b } },
    { "an earlier text put back by a program seen putting one back before",
        [](ScriptedClipboard& s, auto& react, auto& pause) {
            s.Take(Text(a, 1), 0ms); pause(); s.Empty(5ms); react(); s.Take(Text(a, 9), 300ms); pause();
            s.Take(Text(b, 2), 1000ms); pause(); s.Empty(1005ms); react(); s.Take(Text(a, 9), 1500ms);
        }, { a, b } },
    { "a program seen taking a copy over takes over later ones whenever it gets to them",
        [](ScriptedClipboard& s, auto& react, auto& pause) {
            s.Take(Text(a, 1), 0ms); react(); s.Take(Text(a, 5), 2ms); pause(); s.Take(Text(b, 2), 1000ms); react();
            s.Take(Text(b, 5), 1400ms);
        }, { a, b } },
    { "offered again later by the owner of CLIPBOARD_MANAGER (a bridge, as the focus moves)",
        [](ScriptedClipboard& s, auto&, auto& pause) { s.Take(Text(a, 1), 0ms); pause(); s.Take(Manager(Text(a, 5)), 700ms); }, { a } },
    { "copied again, passed on by the bridge a moment before",
        [](ScriptedClipboard& s, auto& react, auto& pause) {
            s.Take(Text(a, 1), 0ms); pause(); s.Take(Manager(Text(a, 5)), 700ms); react(); s.Take(Text(a, 0), 702ms);
        }, { a, a } },
    { "copied again, the copy overtaken at once by xclipboard taking it over",
        [](ScriptedClipboard& s, auto& react, auto& pause) {
            s.Take(Text(a, 1), 0ms); react(); s.Take(Manager(Text(a, 5)), 1ms); pause();
            s.Take(Later(Text(a, 3)), 500ms); s.Take(Manager(Text(a, 5)), 501ms);
        }, { a, a } },
    { "a manager offering a new text is a copy",
        [](ScriptedClipboard& s, auto&, auto& pause) { s.Take(Text(a, 1), 0ms); pause(); s.Take(Text(b, 5), 1ms); }, { a, b } },
    { "a one-transfer copy whose transfer xclipboard took, taken over by it",
        [](ScriptedClipboard& s, auto& react, auto& pause) {
            s.Take(Text(b, 2), 0ms); pause();
            s.Take(ServedElsewhere(Text(a, 1)), 1000ms); react(); s.Empty(1001ms); react(); s.Take(Text(a, 5), 1002ms);
        }, { a, b } },
    { "a long one-transfer copy refused while xclipboard reads it, taken over by it once it has it",
        [](ScriptedClipboard& s, auto& react, auto& pause) {
            s.Take(Text(b, 2), 0ms); pause();
            s.Take(Refusing(Text(a, 1)), 1000ms); react(); s.Take(Text(a, 5), 1400ms);
        }, { a, b } },
    { "a long one-transfer copy refused while xclipboard reads it, the copier gone before it takes over",
        [](ScriptedClipboard& s, auto& react, auto&) {
            s.Take(Refusing(Text(a, 1)), 0ms); react(); s.Empty(300ms); react(); s.Take(Text(a, 5), 302ms);
        }, { a } },
    { "a copy refused while a program seen taking copies over reads it, however long it takes",
        [](ScriptedClipboard& s, auto& react, auto& pause) {
            s.Take(Text(a, 1), 0ms); react(); s.Take(Text(a, 5), 2ms); pause();
            s.Take(Refusing(Text(lengthy, 2)), 1000ms); react(); s.Take(Text(lengthy, 5), 6000ms);
        }, { a, lengthy } },
};

class ClipboardRulesReplayed : public ClipboardRules, public ::testing::WithParamInterface<int> { };

TEST_P(ClipboardRulesReplayed, ManagersTakingOverOrPuttingBackAreNoNewCopy)
{
    // -1: the program keeping up with every change.
    int lag = GetParam();
    Begin(std::chrono::milliseconds(std::max(lag, 0)));
    std::function<void()> pause = [&] { Settle(); };
    std::function<void()> react = lag < 0 ? pause : [] { };
    MessageBoxRecorder boxes;
    for (const RulesCase& c : kRulesCases) {
        SCOPED_TRACE(c.what);
        // Each case far later than the one before, starting afresh.
        Script().StartAfresh(std::chrono::hours(2 * (&c - kRulesCases)));
        Script().Take(Text("nothing to catch", 99), -1h);
        Settle();
        c.script(Script(), react, pause);
        Settle();
        std::vector<std::string> expected = c.entries;
        std::sort(expected.begin(), expected.end());
        EXPECT_THAT(Entries(), ElementsAreArray(expected));
        Window().m_listUrls.ResetContent();
    }
    EXPECT_THAT(boxes.Texts(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Lag, ClipboardRulesReplayed, ::testing::Values(-1, 0, 100, 500),
    [](const ::testing::TestParamInfo<int>& info) {
        return info.param < 0 ? std::string("KeepingUp") : "HeardLateBy" + std::to_string(info.param) + "ms";
    });

// Where no manager takes a copy over (Windows), the same text from two
// programs at once is two copies.
TEST_F(ClipboardRules, WithoutManagersTheSameTextFromAnotherProgramIsACopy)
{
    Begin({}, false);
    Script().Take(Text(a, 1), 0ms);
    Settle();
    Script().Take(Text(a, 2), 1ms);
    Settle();
    Script().Take(Text(a, 0), 2ms);
    Settle();
    EXPECT_THAT(Entries(), ElementsAre(a, a, a));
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

// An owner that takes the clipboard again and then answers the request it
// had for its earlier copy: that text is the earlier copy.
TEST_F(ClipboardRules, ATextServedAfterItsOwnersNextOwnershipCountsAsThatCopy)
{
    const std::string earlier = "http://earlier.example/", next = "http://next.example/", kept = "http://kept.example/";
    Script().Take(Later(Text(earlier, 1)), 0ms);
    Settle();
    Script().Take(Text(next, 1), 5ms);
    Script().Answer();
    Settle();
    EXPECT_THAT(Entries(), ElementsAre(earlier, next));

    // Taken over at once by xclipboard, the owner's answer coming after:
    // one copy, whichever comes first.
    for (bool answerFirst : { true, false }) {
        SCOPED_TRACE(answerFirst ? "the owner's answer first" : "the manager's text first");
        Window().m_listUrls.ResetContent();
        auto start = std::chrono::hours(1 + answerFirst);
        Script().Take(Later(Text(kept, 1)), start);
        Settle();
        Script().Take(Text(kept, 5), start + 2ms);
        if (!answerFirst)
            Settle();
        Script().Answer();
        Settle();
        EXPECT_THAT(Entries(), ElementsAre(kept));
    }
}

// A secret is remembered by its digest: a manager taking it over or
// putting it back without the mark, or a program copying it again, offers
// a secret too.
TEST_F(ClipboardRules, ASecretStaysSecretThroughManagers)
{
    MessageBoxRecorder boxes;
    const std::string password = "https://x.example/?k=Secret1";
    Copy secret = Text(password, 1);
    secret.secret = true;
    Script().Take(secret, 0ms);
    Settle();
    Script().Take(Text(password, 5), 2ms); // xclipboard
    Settle();
    Script().Take(Text("http://other.example/", 2), 1000ms);
    Settle();
    Script().Take(secret, 2000ms);
    Settle();
    Script().Empty(2005ms); // the password manager quits
    Settle();
    Script().Take(Text(password, 9), 2300ms); // parcellite puts it back
    Settle();
    Script().Take(Text(password, 3), 9000ms);
    Settle();
    EXPECT_THAT(Entries(), ElementsAre("http://other.example/"));
    EXPECT_THAT(boxes.Texts(), IsEmpty());
}

// A one-transfer copy whose transfer a manager had: the manager's offer is
// that copy when it comes soon after on the system's clock, however late
// the program hears of it; anything else after it leaves the copy lost,
// said once, as is nothing coming at all.
TEST_F(ClipboardRules, AOneTransferCopyAManagerHadIsTheManagersOfferHoweverLateThatIsHeard)
{
    MessageBoxRecorder boxes;
    Script().Take(ServedElsewhere(Text(a, 1)), 0ms);
    Settle();
    // The program is busy: it hears of the manager's offer well after its
    // own clock says the put-back time is over.
    ProcessEvents(1500);
    Script().Empty(1ms);
    Script().Take(Text(a, 9), 800ms); // parcellite puts it back
    Settle();
    EXPECT_THAT(Entries(), ElementsAre(a));
    EXPECT_THAT(boxes.Texts(), IsEmpty());

    // Another program's copy, long after: the one-transfer copy was lost.
    Window().m_listUrls.ResetContent();
    Script().Take(ServedElsewhere(Text(a, 2)), 10s);
    Settle();
    Script().Empty(10001ms);
    Script().Take(Text(b, 3), 14s);
    Settle();
    EXPECT_THAT(Entries(), ElementsAre(b));
    EXPECT_THAT(boxes.Texts(), ElementsAre("GetData Failed"));

    // Nothing comes at all: said once, in the end.
    Window().m_listUrls.ResetContent();
    Script().Take(ServedElsewhere(Text(a, 4)), 20s);
    Settle();
    Script().Empty(20001ms);
    EXPECT_TRUE(WaitUntil([&] {
        ProcessEvents(20);
        return boxes.Texts().size() == 2;
    }, 20s)) << "no box said that the copy could not be had";
    EXPECT_THAT(Entries(), IsEmpty());
}

// An owner that refuses its text and is not overtaken by another program's
// offer soon after (or a manager's of another text) has refused: said once,
// and what comes next is caught.
TEST_F(ClipboardRules, ARefusedTextNoManagerOffersIsSaidOnce)
{
    const struct {
        const char* what;
        std::function<void(ScriptedClipboard&, const std::function<void()>& pause)> script;
        std::vector<std::string> entries;
    } cases[] = {
        { "nothing follows", [](ScriptedClipboard& s, auto&) { s.Take(Refusing(Text(a, 1)), 0ms); }, {} },
        { "the owner leaves, nothing offered after",
            [](ScriptedClipboard& s, auto& pause) { s.Take(Refusing(Text(a, 1)), 0ms); pause(); s.Empty(200ms); }, {} },
        { "the same program copies again",
            [](ScriptedClipboard& s, auto& pause) { s.Take(Refusing(Text(a, 1)), 0ms); pause(); s.Take(Text(b, 1), 300ms); },
            { b } },
        { "another program copies long after",
            [](ScriptedClipboard& s, auto& pause) { s.Take(Refusing(Text(a, 1)), 0ms); pause(); s.Take(Text(b, 2), 3000ms); },
            { b } },
        { "the owner leaves, another program copies long after",
            [](ScriptedClipboard& s, auto& pause) {
                s.Take(Refusing(Text(a, 1)), 0ms); pause(); s.Empty(100ms); pause(); s.Take(Text(b, 2), 3000ms);
            }, { b } },
        { "a manager that could not have it either offers the text it held again",
            [](ScriptedClipboard& s, auto& pause) {
                s.Take(Text(b, 1), 0ms); pause(); s.Take(Text(b, 5), 2ms); pause();
                s.Take(Refusing(Text(a, 2)), 1000ms); pause(); s.Take(Text(b, 5), 1200ms);
            }, { b } },
        { "a manager that could not have it either offers an older text it kept",
            [](ScriptedClipboard& s, auto& pause) {
                s.Take(Text(b, 1), 0ms); pause(); s.Take(Text(b, 5), 2ms); pause();
                s.Take(Text(older, 3), 1000ms); pause(); s.Take(Text(older, 5), 1002ms); pause();
                s.Take(Refusing(Text(a, 2)), 2000ms); pause(); s.Take(Text(b, 5), 2200ms);
            }, { b, older } },
    };
    std::function<void()> pause = [&] { Settle(); };
    std::chrono::milliseconds start = 0ms;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Script().StartAfresh(start += 1h);
        Window().m_listUrls.ResetContent();
        MessageBoxRecorder boxes;
        Script().Take(Text("nothing to catch", 99), -1h);
        Settle();
        c.script(Script(), pause);
        Settle();
        EXPECT_TRUE(WaitUntil([&] {
            ProcessEvents(20);
            return !boxes.Texts().empty();
        }, 20s)) << "no box said that the copy could not be had";
        ProcessEvents(100);
        EXPECT_THAT(boxes.Texts(), ElementsAre("GetData Failed"));
        EXPECT_THAT(Entries(), ElementsAreArray(c.entries));
    }
}

// Beside Wayland's clipboard, an X11 change is still judged by when it
// happened on the X server, not by when the program got to it.
TEST_F(ClipboardRules, BesideWaylandsClipboardTheXServersTimesStillCount)
{
    BeginPaired();
    Script().Take(Text(a, 1), 0ms);
    Settle();
    ProcessEvents(300); // busy: xclipboard's take-over is heard late
    Script().Take(Text(a, 2), 2ms);
    Settle();
    EXPECT_THAT(Entries(), ElementsAre(a));

    // A person copying the same text again a moment later, heard at once.
    Window().m_listUrls.ResetContent();
    Script().Take(Text(b, 3), 10s);
    Settle();
    ProcessEvents(300);
    Script().Take(Text(b, 4), 10300ms);
    Settle();
    EXPECT_THAT(Entries(), ElementsAre(b, b));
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

// What a viewer locks is the text up to its first NUL, and the digest the
// clipboard hands on with it is of those very bytes, which the list's
// record keeps; a handle that locks nothing has none.
TEST_F(ClipboardRules, TheTextsDigestIsOfTheBytesAViewerLocks)
{
    const struct {
        std::string copied;
        std::string locked;
    } cases[] = {
        { "http://plain.example/", "http://plain.example/" },
        { std::string("http://cut.example/\0http://after.example/", 41), "http://cut.example/" },
        { std::string("\0http://hidden.example/", 23), "" },
    };
    std::chrono::milliseconds at = 0ms;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.copied));
        Script().Take(Text(c.copied, 1), at += 1s);
        Settle();
        ASSERT_TRUE(OpenClipboard(Window().m_hWnd));
        HGLOBAL handle = GetClipboardData(CF_TEXT);
        ASSERT_NE(handle, 0u);
        const char* text = static_cast<const char*>(GlobalLock(handle));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), c.locked);
        EXPECT_EQ(ClipboardTextDigest(handle), std::optional<std::uint64_t>(TextDigest::Of(c.locked)));
        EXPECT_EQ(ClipboardTextDigest(static_cast<HGLOBAL>(handle + 1)), std::nullopt);
        GlobalUnlock(handle);
        CloseClipboard();
        EXPECT_EQ(ClipboardTextDigest(handle), std::nullopt) << "the clipboard is closed";
    }
}

// A secret is known by the text a viewer would be shown: the same text
// with other bytes after a NUL, which no viewer sees, is that secret too.
TEST_F(ClipboardRules, ASecretIsKnownByTheTextAViewerWouldSee)
{
    const std::string password = "https://x.example/?k=Secret1";
    Copy secret = Text(password, 1);
    secret.secret = true;
    Script().Take(secret, 0ms);
    Settle();
    Script().Take(Text(password + std::string("\0tail", 5), 3), 5s);
    Settle();
    Script().Take(Text("http://other.example/", 2), 10s);
    Settle();
    EXPECT_THAT(Entries(), ElementsAre("http://other.example/"));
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
    // Nothing takes that one over: it is said once the wait for a manager
    // is over.
    EXPECT_TRUE(WaitUntil([&] {
        ProcessEvents(20);
        return boxes.size() == 2;
    }, 20s)) << "no second box said that the copy could not be had";
    SetMessageBoxAnswerer(nullptr);
    EXPECT_THAT(boxes, ElementsAre("GetData Failed", "GetData Failed"));
    EXPECT_THAT(Entries(), IsEmpty());
}

}

namespace {

// The box is as wide as its caption needs, with room for the window
// manager's buttons beside it: "Timer" is not cut to "T…r".
TEST_F(ClipboardRules, TheGetDataFailedBoxHasRoomForItsCaption)
{
    int width = 0, titleWidth = 0;
    QString title;
    RealBoxAnswerer answerer([&](QMessageBox& box) {
        title = box.windowTitle();
        width = box.width();
        titleWidth = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title);
        box.done(QMessageBox::Ok);
    });
    Copy refusing = Text("http://refused.example/");
    refusing.refuses = true;
    Script().Take(refusing, 0ms);
    Settle();
    ASSERT_EQ(title.toStdString(), "Timer");
    EXPECT_GE(width, titleWidth + 100);
}

}
