// The main window under a real Wayland compositor, fed by copies that other
// programs make while another window has the keyboard focus.

#include "e2e/wayland/wayland_support.h"
#include "support/fixtures.h"
#include "window/main_dlg.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

using ::testing::ElementsAre;

namespace {

bool ListReaches(CMainDlg& window, int count)
{
    return WaitUntil("the list to hold " + std::to_string(count) + " entries",
        [&] { return window.m_listUrls.GetCount() >= count; });
}

// Waits until the list holds `count` entries, then a while longer to see
// that no more come.
void ExpectCountSettlesAt(CMainDlg& window, int count)
{
    EXPECT_TRUE(ListReaches(window, count)) << "the list never reached " << count << " entries: "
                                            << ::testing::PrintToString(ListEntries(window));
    ProcessEvents(300);
    EXPECT_EQ(window.m_listUrls.GetCount(), count) << ::testing::PrintToString(ListEntries(window));
}

// A terminal that takes the keyboard focus away from the window.
class OtherWindow {
public:
    OtherWindow()
        : m_terminal({ "foot", "--title=other", "sleep", "600" })
    {
        m_up = WaitUntil("sway to focus the terminal \"other\"", [] { return e2e::Sway()->FocusedWindow() == "other"; });
    }
    bool Up() const { return m_up; }

private:
    e2e::Process m_terminal;
    bool m_up = false;
};

bool WindowShown() { return WaitUntil("sway to focus the window", [] { return e2e::Sway()->Focus("Linkweir"); }); }

}

TEST(WaylandClipboard, BackgroundCopiesAreCaughtOnceEachAndFocusChangesAddNothing)
{
    REQUIRE_SWAY();
    MainWindow window;
    ASSERT_TRUE(WindowShown()) << "the window never came up in sway";
    OtherWindow other;
    ASSERT_TRUE(other.Up()) << "the other window never took the focus";

    e2e::CopiedBy first("see http://one.example/\n");
    ExpectCountSettlesAt(*window, 1);
    e2e::CopiedBy second("mail dora@d.example\nand ftp://two.example/f\n");
    ExpectCountSettlesAt(*window, 3);

    for (const char* title : { "Linkweir", "other", "Linkweir", "other", "Linkweir" }) {
        SCOPED_TRACE(title);
        ASSERT_TRUE(e2e::Sway()->Focus(title));
        ProcessEvents(200);
    }
    QWidget* list = WidgetOf(window->m_listUrls.m_hWnd);
    for (Qt::Key key : { Qt::Key_Down, Qt::Key_End, Qt::Key_Home, Qt::Key_Space })
        QTest::keyClick(list, key);
    ExpectCountSettlesAt(*window, 3);

    // The same text copied again, now while the window has the focus, is a
    // copy like any other, caught once.
    e2e::CopiedBy again("see http://one.example/\n");
    ExpectCountSettlesAt(*window, 4);
    EXPECT_THAT(ListEntries(*window), ElementsAre("ftp://two.example/f", "http://one.example/", "http://one.example/",
        "mailto:mail dora@d.example"));
}

TEST(WaylandClipboard, AnAddressOnTheClipboardAtStartIsCaughtAtOnce)
{
    REQUIRE_SWAY();
    e2e::CopiedBy before("https://start.example/\n");
    // The owner needs a moment to take the clipboard.
    ASSERT_TRUE(e2e::WaitForTextOnClipboard());
    MainWindow window;
    EXPECT_THAT(ListEntries(*window), ElementsAre("https://start.example/"));
    EXPECT_FALSE(window->m_bSaved);
}

TEST(WaylandClipboard, CopiesWithoutAnAddressOrWithoutTextAddNothing)
{
    REQUIRE_SWAY();
    e2e::TempDir dir;
    ASSERT_EQ(e2e::Run("convert -size 8x8 xc:red " + dir / "red.png").exitCode, 0);
    MainWindow window;
    ASSERT_TRUE(WindowShown()) << "the window never came up in sway";
    OtherWindow other;
    ASSERT_TRUE(other.Up()) << "the other window never took the focus";

    struct Case {
        const char* what;
        std::function<void()> copy;
    };
    const Case cases[] = {
        { "an image", [&] { e2e::CopiedBy image(e2e::Run("cat " + dir / "red.png").output, "image/png"); ProcessEvents(300); } },
        { "no dot after the at", [] { e2e::CopiedBy text("u@h\n"); ProcessEvents(300); } },
        { "plain words", [] { e2e::CopiedBy text("just words\n"); ProcessEvents(300); } },
    };
    int sentinels = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.copy();
        // A copy with an address after it: once that is in, the one before
        // has been looked at.
        e2e::CopiedBy sentinel("http://after.example/" + std::to_string(++sentinels) + "\n");
        ExpectCountSettlesAt(*window, sentinels);
    }
    for (const std::string& entry : ListEntries(*window))
        EXPECT_THAT(entry, ::testing::StartsWith("http://after.example/"));

    // The program copied from quits: the clipboard is left empty, which is
    // no copy.
    e2e::CopiedBy owner("http://gone.example/\n");
    ExpectCountSettlesAt(*window, sentinels + 1);
    owner.End();
    e2e::CopiedBy sentinel("http://after.example/last\n");
    ExpectCountSettlesAt(*window, sentinels + 2);
}

TEST(WaylandClipboard, AClipboardManagerKeepingTheTextIsNoNewCopy)
{
    REQUIRE_SWAY();
    MainWindow window;
    auto owner = std::make_unique<e2e::CopiedBy>("http://kept.example/\n");
    ASSERT_TRUE(ListReaches(*window, 1)) << "the first copy was never caught";

    // The program copied from quits; a manager, waiting for that, takes the
    // clipboard over at once with the same text.
    e2e::Process manager({ LINKWEIR_DATA_CONTROL_OWNER, "unowned", "http://kept.example/\n" });
    ASSERT_TRUE(manager.WaitForOutput("waiting"));
    owner.reset();
    ASSERT_TRUE(manager.WaitForOutput("ready"));
    ExpectCountSettlesAt(*window, 1);

    // Copying it again is a copy like any other.
    e2e::CopiedBy again("http://kept.example/\n");
    ExpectCountSettlesAt(*window, 2);
}

TEST(WaylandClipboard, TextThatIsAnnouncedButNeverDeliveredSaysGetDataFailed)
{
    REQUIRE_SWAY();
    MainWindow window;
    for (const char* refusal : { "close", "silent" }) {
        SCOPED_TRACE(refusal);
        MessageBoxRecorder boxes;
        e2e::Process owner({ LINKWEIR_DATA_CONTROL_OWNER, refusal });
        WaitUntil("a message box", [&] { return !boxes.Boxes().empty(); });
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text.str(), "GetData Failed");
        EXPECT_EQ(boxes.Boxes()[0].caption.str(), "Timer");
        EXPECT_EQ(window->m_listUrls.GetCount(), 0);
        EXPECT_TRUE(window->m_bSaved);
    }
}

TEST(WaylandClipboard, EntriesKeepTheirBytesAlsoFromALongText)
{
    REQUIRE_SWAY();
    MainWindow window;
    std::string address = "https://b\xc3\xbc" "cher.example/\xff\xfe?q=\"a&b\"&x=1";
    std::string text(1 << 20, 'x');
    text += "\n" + address + "\n";
    e2e::CopiedBy copy(text, "text/plain;charset=utf-8");
    ASSERT_TRUE(ListReaches(*window, 1)) << "the first copy was never caught";
    EXPECT_THAT(ListEntries(*window), ElementsAre(address));
}

// wl-copy --paste-once serves one transfer and quits: the compositor may
// say the clipboard is empty before the text has come through the pipe.
TEST(WaylandClipboard, CopiesThatServeOnceAreEachCaught)
{
    REQUIRE_SWAY();
    MainWindow window;
    e2e::TempDir dir;
    for (int i = 0; i < 10; ++i) {
        std::string address = "http://once" + std::to_string(10 + i) + ".example/";
        std::string path = dir / ("copy" + std::to_string(i));
        std::ofstream(path, std::ios::binary) << address << "\n";
        e2e::Process copier({ "sh", "-c", "exec wl-copy --foreground --paste-once <'" + path + "'" });
        ASSERT_TRUE(ListReaches(*window, i + 1)) << address << " was lost";
        // Each wait is a long one: a copier left serving stops the test
        // here, rather than every later copy waiting as long again.
        ASSERT_EQ(copier.Wait(), 0) << "wl-copy did not end after its one paste of " << address;
    }
    ExpectCountSettlesAt(*window, 10);
}

TEST(WaylandClipboard, APasswordManagersSecretIsNotCaught)
{
    REQUIRE_SWAY();
    MainWindow window;
    MessageBoxRecorder boxes;
    {
        e2e::Process secret({ LINKWEIR_DATA_CONTROL_OWNER, "secret", "Tr1ck@mail.box\nhttps://x.example/?k=Secret1\n" });
        ProcessEvents(500);
    }
    // A copy after it: once that is in, the secret has been looked at.
    e2e::CopiedBy after("http://after.example/\n");
    ExpectCountSettlesAt(*window, 1);
    EXPECT_THAT(ListEntries(*window), ElementsAre("http://after.example/"));
    EXPECT_THAT(boxes.Texts(), ::testing::IsEmpty());
}

// A Wayland client may copy only in answer to an input event of the
// compositor's, and a headless sway has no input devices; an X11 client
// copies through XWayland without one.
TEST(XWaylandClipboard, TheProgramsOwnCopiesAreCaughtAndKeyPressesAddNothing)
{
    REQUIRE_SWAY();
    MainWindow window;
    ASSERT_TRUE(WindowShown()) << "the window never came up in sway";
    ASSERT_TRUE(ActivateWindow(window.Handle()));
    auto* description = WidgetOf<QLineEdit>(window->m_editDesc.m_hWnd);
    ASSERT_NE(description, nullptr);
    description->setFocus();
    description->setText(QStringLiteral("http://own.example/"));
    description->selectAll();
    QTest::keyClick(description, Qt::Key_C, Qt::ControlModifier);
    ExpectCountSettlesAt(*window, 1);

    for (Qt::Key key : { Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_A })
        QTest::keyClick(description, key);
    ExpectCountSettlesAt(*window, 1);

    // The list has no copy command: its entry does not come back as a copy.
    QWidget* list = WidgetOf(window->m_listUrls.m_hWnd);
    list->setFocus();
    window->m_listUrls.SetCurSel(0);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_Insert, Qt::ControlModifier);
    ExpectCountSettlesAt(*window, 1);

    // Copying the same text again from the program itself is a copy.
    description->setFocus();
    QTest::keyClick(description, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(description, Qt::Key_C, Qt::ControlModifier);
    ExpectCountSettlesAt(*window, 2);
}

// sway passes an X11 program's copy on to Wayland only while an X11 window
// has the focus; the program watches both clipboards, and a copy that
// reaches both is one copy.
TEST(XWaylandClipboard, CopiesOnEitherClipboardAreCaughtOnceEach)
{
    REQUIRE_SWAY();
    MainWindow window;
    ASSERT_TRUE(WindowShown()) << "the window never came up in sway";
    OtherWindow other;
    ASSERT_TRUE(other.Up()) << "the other window never took the focus";

    e2e::CopyText("x11 http://x11.example/\n");
    ExpectCountSettlesAt(*window, 1);
    e2e::CopiedBy wayland("wayland http://wayland.example/\n");
    ExpectCountSettlesAt(*window, 2);
    ASSERT_TRUE(e2e::Sway()->Focus("Linkweir"));
    ProcessEvents(300);
    e2e::CopyText("x11 again http://x11.example/again\n");
    ExpectCountSettlesAt(*window, 3);
    EXPECT_THAT(ListEntries(*window), ElementsAre("http://wayland.example/", "http://x11.example/", "http://x11.example/again"));
}
