// The main window on the real X11 backend, fed by copies that other
// processes make on the X server's CLIPBOARD selection.

#include "e2e/e2e_support.h"
#include "support/files.h"
#include "support/fixtures.h"
#include "window/main_dlg.h"
#include "window/resource_ids.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <pwd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "support/xcb_selection.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Lets the window handle the X events of a copy until the list holds
// `count` entries.
bool ListReaches(CMainDlg& window, int count, std::chrono::milliseconds timeout = kWaitDeadline)
{
    return WaitUntil("the list to hold " + std::to_string(count) + " entries",
        [&] { return window.m_listUrls.GetCount() >= count; }, timeout);
}

}

TEST(ClipboardEndToEnd, CopiesFromAnotherProcessAreCaught)
{
    SKIP_WITHOUT_X_SERVER();
    e2e::CopyText("an address is already on the clipboard: https://start.example/\n");
    MainWindow window;
    // The text on the clipboard at start-up is caught while the window is made.
    EXPECT_THAT(ListEntries(*window), ElementsAre("https://start.example/"));
    EXPECT_FALSE(window->m_bSaved);

    e2e::CopyText("Read http://b.example/page then\r\nwrite to \"carol@c.example\"\n\nplain line\n");
    ASSERT_TRUE(ListReaches(*window, 3));
    EXPECT_THAT(ListEntries(*window),
        ElementsAre("http://b.example/page then", "https://start.example/", "mailto:write to \"carol@c.example"));

    // A picture carries no text: nothing is added.
    e2e::TempDir dir;
    ASSERT_EQ(e2e::Run("convert -size 8x8 xc:red " + dir / "red.png").exitCode, 0);
    e2e::CopyImage(dir / "red.png");
    ProcessEvents(300);
    EXPECT_EQ(window->m_listUrls.GetCount(), 3);

    // The same text copied twice is caught twice, the second a separate
    // copy as a user makes one, not at once.
    e2e::CopyText("ftp://twice.example/file\n");
    ASSERT_TRUE(ListReaches(*window, 4));
    ProcessEvents(300);
    e2e::CopyText("ftp://twice.example/file\n");
    ASSERT_TRUE(ListReaches(*window, 5));
    EXPECT_THAT(ListEntries(*window), ElementsAre("ftp://twice.example/file", "ftp://twice.example/file",
        "http://b.example/page then", "https://start.example/", "mailto:write to \"carol@c.example"));
}

TEST(ClipboardEndToEnd, EntriesKeepTheirBytes)
{
    SKIP_WITHOUT_X_SERVER();
    e2e::CopyText("nothing to catch\n");
    MainWindow window;
    std::string address = "https://b\xc3\xbc" "cher.example/\xe2\x82\xac?q=\"a&b\"&x=1";
    e2e::CopyText(address + "\n");
    ASSERT_TRUE(ListReaches(*window, 1));
    EXPECT_THAT(ListEntries(*window), ElementsAre(address));
}

TEST(ClipboardEndToEnd, EachFormOfTextArrivesAsTheProgramsBytes)
{
    SKIP_WITHOUT_X_SERVER();
    struct Case {
        const char* form;
        std::string offered;
        std::string entry;
    };
    const Case cases[] = {
        // Bytes that are no valid UTF-8 stay exactly as they were.
        { "UTF8_STRING", "http://bad.example/\xff\xfe\xc3(", "http://bad.example/\xff\xfe\xc3(" },
        { "text/plain;charset=utf-8", "http://mime.example/\xe2\x82", "http://mime.example/\xe2\x82" },
        // STRING is Latin-1: it becomes UTF-8 like the rest.
        { "STRING", "http://caf\xe9.example/", "http://caf\xc3\xa9.example/" },
    };
    e2e::CopyText("nothing to catch\n");
    MainWindow window;
    int count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        auto owner = e2e::OwnClipboard({ "--target", c.form, c.offered });
        ASSERT_TRUE(ListReaches(*window, ++count)) << owner->Output();
        EXPECT_THAT(ListEntries(*window), Contains(c.entry));
    }
    EXPECT_EQ(window->m_listUrls.GetCount(), count);
}

TEST(ClipboardEndToEnd, AMegabyteCopyComesWholeInPieces)
{
    SKIP_WITHOUT_X_SERVER();
    // Far above what one property holds, so the owner sends it in pieces.
    std::string filler(99, 'x');
    std::string text = "first https://first.example/\n";
    while (text.size() < (1 << 20))
        text += filler + "\n";
    text += "last https://last.example/" + filler;
    e2e::CopyText("nothing to catch\n");
    MainWindow window;
    auto copier = e2e::CopyOnce(text);
    ASSERT_TRUE(ListReaches(*window, 2));
    EXPECT_THAT(ListEntries(*window), ElementsAre("https://first.example/", "https://last.example/" + filler));
    EXPECT_EQ(copier->Wait(), 0) << "the one transfer was not taken to its end";
}

TEST(ClipboardEndToEnd, TwentyOneTransferCopiesInARowAreTwentyEntries)
{
    SKIP_WITHOUT_X_SERVER();
    e2e::CopyText("nothing to catch\n");
    MainWindow window;
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i) {
        std::string address = "http://copy" + std::to_string(10 + i) + ".example/";
        expected.push_back(address);
        auto copier = e2e::CopyOnce("copied: " + address + "\n");
        ASSERT_TRUE(ListReaches(*window, i + 1)) << "copy " << i << " was lost";
        // The copier quits after its one transfer; its going adds nothing.
        ASSERT_EQ(copier->Wait(), 0);
    }
    ProcessEvents(300);
    EXPECT_EQ(ListEntries(*window), expected);
}

TEST(ClipboardEndToEnd, TheProgramsOwnCopiesAreCaughtLikeAnyOther)
{
    SKIP_WITHOUT_X_SERVER();
    e2e::CopyText("nothing to catch\n");
    MainWindow window;
    auto* description = WidgetOf<QLineEdit>(window->GetDlgItemHandle(IDC_DESCRIPTION));
    auto* file = WidgetOf<QComboBox>(window->GetDlgItemHandle(IDC_CURRENT_FILE))->lineEdit();
    ASSERT_TRUE(description && file);
    int count = 0;
    for (int round = 0; round < 2; ++round) {
        for (QLineEdit* field : { description, file }) {
            // Right after another program's copy, and right after our own.
            if (round == 0) {
                e2e::CopyText("http://other" + std::to_string(count) + ".example/\n");
                ASSERT_TRUE(ListReaches(*window, ++count));
            }
            field->setText(QStringLiteral("own%1 http://own.example/").arg(count));
            field->selectAll();
            QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
            ASSERT_TRUE(QGuiApplication::clipboard()->ownsClipboard());
            ASSERT_TRUE(ListReaches(*window, ++count)) << "our own copy " << count << " was missed";
        }
    }
    ProcessEvents(300);
    EXPECT_EQ(window->m_listUrls.GetCount(), count);
}

TEST(ClipboardEndToEnd, TheListDoesNotCopyItsEntries)
{
    SKIP_WITHOUT_X_SERVER();
    e2e::CopyText("nothing to catch\n");
    MainWindow window;
    e2e::CopyText("http://listed.example/\nsomething else the user copied\n");
    ASSERT_TRUE(ListReaches(*window, 1));
    window->m_listUrls.SetCurSel(0);
    auto* list = WidgetOf<QListView>(window->GetDlgItemHandle(IDC_URL_LIST));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_Insert, Qt::ControlModifier);
    ProcessEvents(300);
    EXPECT_FALSE(QGuiApplication::clipboard()->ownsClipboard());
    EXPECT_EQ(e2e::Run("xclip -selection clipboard -o").output,
        "http://listed.example/\nsomething else the user copied\n");
    EXPECT_EQ(window->m_listUrls.GetCount(), 1);

    // The edit fields copy as ever.
    auto* description = WidgetOf<QLineEdit>(window->GetDlgItemHandle(IDC_DESCRIPTION));
    description->setText(QStringLiteral("a description"));
    description->selectAll();
    QTest::keyClick(description, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a description"));
}

TEST(ClipboardEndToEnd, TextThatIsAnnouncedButCannotBeHadSaysGetDataFailed)
{
    SKIP_WITHOUT_X_SERVER();
    e2e::CopyText("nothing to catch\n");
    MainWindow window;
    // One owner refuses the transfer; the other never answers, so the
    // program gives up after a while.
    for (const char* fault : { "--refuse", "--silent" }) {
        SCOPED_TRACE(fault);
        MessageBoxRecorder boxes;
        auto owner = e2e::OwnClipboard({ fault, "http://refused.example/" });
        WaitUntil("a message box", [&] { return !boxes.Boxes().empty(); });
        ASSERT_THAT(boxes.Texts(), ElementsAre("GetData Failed"));
        EXPECT_EQ(boxes.Boxes()[0].caption, "Timer");
        EXPECT_EQ(boxes.Boxes()[0].type, MB_OK);
        EXPECT_THAT(ListEntries(*window), IsEmpty());
        EXPECT_TRUE(window->m_bSaved);
    }
}

TEST(ClipboardEndToEnd, ATextSentSlowlyInPiecesIsReadWholeAlsoAtStart)
{
    SKIP_WITHOUT_X_SERVER();
    // Each piece comes well within the time the program waits for one, the
    // whole text only after it: the wait starts again with every piece.
    const std::string text = "http://slow.example/one\nand http://slow.example/two\n";
    const std::vector<std::string> slowly { "--pieces", "6", "1000", text };
    MessageBoxRecorder boxes;
    {
        SCOPED_TRACE("on the clipboard at start");
        auto owner = e2e::OwnClipboard(slowly);
        MainWindow window;
        EXPECT_THAT(ListEntries(*window), ElementsAre("http://slow.example/one", "http://slow.example/two"));
    }
    {
        SCOPED_TRACE("copied while the program runs");
        e2e::CopyText("nothing to catch\n");
        MainWindow window;
        auto owner = e2e::OwnClipboard(slowly);
        ASSERT_TRUE(ListReaches(*window, 2, std::chrono::seconds(20)));
        EXPECT_THAT(ListEntries(*window), ElementsAre("http://slow.example/one", "http://slow.example/two"));
    }
    EXPECT_THAT(boxes.Texts(), IsEmpty());
}

TEST(ClipboardEndToEnd, CopiesMadeWhileABoxHoldsTheChainBackAreCaughtAfterIt)
{
    SKIP_WITHOUT_X_SERVER();
    e2e::CopyText("nothing to catch\n");
    MainWindow window;
    std::vector<std::string> seenDuringTheBox { "not answered" };
    RealBoxAnswerer answerer([&](QMessageBox& box) {
        e2e::CopyText("http://meanwhile.example/\n");
        ProcessEvents(300);
        seenDuringTheBox = ListEntries(*window);
        box.done(QMessageBox::Ok);
    });
    auto refusing = e2e::OwnClipboard({ "--refuse", "http://refused.example/" });
    ASSERT_TRUE(ListReaches(*window, 1));
    EXPECT_THAT(seenDuringTheBox, IsEmpty());
    ProcessEvents(300);
    EXPECT_THAT(ListEntries(*window), ElementsAre("http://meanwhile.example/"));
}

// Changes that are no new copy, each shown by an owner that makes one.
TEST(ClipboardEndToEnd, ChangesThatAreNoNewCopyAddNothing)
{
    SKIP_WITHOUT_X_SERVER();
    e2e::CopyText("nothing to catch\n");
    MainWindow window;

    // Overtaken: the clipboard passes from one window to another at once.
    // A transfer asked for the first would bring the second one's text.
    auto handOver = e2e::OwnClipboard({ "--then", "http://second.example/", "http://first.example/" });
    ASSERT_TRUE(ListReaches(*window, 1));
    ProcessEvents(300);
    EXPECT_THAT(ListEntries(*window), ElementsAre("http://second.example/"));

    // The same ownership reported twice: once its text has been read, the
    // owner takes the clipboard again with the time stamp it holds it by.
    auto again = e2e::OwnClipboard({ "--again", "http://again.example/" });
    ASSERT_TRUE(ListReaches(*window, 2));
    ProcessEvents(500);
    EXPECT_THAT(ListEntries(*window), ElementsAre("http://again.example/", "http://second.example/"));
}

TEST(ClipboardEndToEnd, AClipboardManagerKeepingTheTextIsNoNewCopy)
{
    SKIP_WITHOUT_X_SERVER();
    e2e::CopyText("nothing to catch\n");
    MainWindow window;
    e2e::CopyText("http://kept.example/\n");
    ASSERT_TRUE(ListReaches(*window, 1));

    // The program copied from quits; a manager, waiting for that, takes the
    // clipboard over at once with the same text.
    auto manager = std::make_unique<e2e::Process>(std::vector<std::string> { LINKWEIR_CLIPBOARD_OWNER, "--when-unowned", "http://kept.example/\n" });
    ASSERT_TRUE(manager->WaitForOutput("waiting"));
    e2e::QuitLastCopier();
    ASSERT_TRUE(manager->WaitForOutput("ready"));
    ProcessEvents(500);
    EXPECT_EQ(window->m_listUrls.GetCount(), 1);

    // Copying it again is a copy like any other.
    e2e::CopyText("http://kept.example/\n");
    ASSERT_TRUE(ListReaches(*window, 2));
}

TEST(ClipboardEndToEnd, APasswordManagersSecretIsNotCaught)
{
    SKIP_WITHOUT_X_SERVER();
    e2e::CopyText("nothing to catch\n");
    MainWindow window;
    window->m_bBeep = TRUE;
    CButton beep;
    beep.Attach(window->GetDlgItemHandle(IDC_BEEP));
    beep.SetCheck(1);
    BeepCounter beeps;
    MessageBoxRecorder boxes;
    // The text is asked for beside the targets, before the mark is known;
    // an owner that serves once is gone before it could be asked for the
    // mark, which its targets name. One that names the mark and refuses it
    // (a bridge denying reads meanwhile) has said no more than that.
    struct Case {
        const char* what;
        std::vector<std::string> options;
        bool once = false;
    };
    const Case cases[] = {
        { "staying", { "--secret" } },
        { "serving once", { "--once", "--secret" }, true },
        { "refusing the mark", { "--refuse-hint" } },
    };
    int count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each a secret of its own: one seen before is known by its text.
        std::vector<std::string> arguments = c.options;
        arguments.push_back("Tr1ck@mail.box\nhttps://x.example/?k=Secret" + std::to_string(count + 1) + "\n");
        {
            auto secret = e2e::OwnClipboard(arguments);
            ProcessEvents(500);
            if (c.once) {
                EXPECT_EQ(secret->Wait(), 0) << "the one transfer was never asked for";
            }
        }
        // A copy after it: once that is in, the secret has been looked at.
        std::string after = "http://after.example/" + std::to_string(++count);
        e2e::CopyText(after + "\n");
        ASSERT_TRUE(ListReaches(*window, count));
        ProcessEvents(300);
        EXPECT_EQ(window->m_listUrls.GetCount(), count);
        EXPECT_THAT(ListEntries(*window), Contains(after));
    }
    EXPECT_EQ(beeps.Count(), count);
    EXPECT_THAT(boxes.Texts(), IsEmpty());
    beep.Detach();
}

// The text is asked for in its first form before the targets are known. An
// owner that answers any request with what it has (xclip) then sends what
// it offers instead: no text, whether it stays or serves once.
TEST(ClipboardEndToEnd, ACopyOfferedInNoTextFormAddsNothing)
{
    SKIP_WITHOUT_X_SERVER();
    e2e::CopyText("nothing to catch\n");
    MainWindow window;
    MessageBoxRecorder boxes;
    e2e::TempDir dir;
    WriteBytes(dir / "page.html", "<a href=\"http://html.example/\">html</a>\n");
    int count = 0;
    for (bool once : { false, true }) {
        SCOPED_TRACE(once ? "serving once" : "staying");
        std::vector<std::string> argv { "xclip", "-selection", "clipboard", "-t", "text/html", "-i", "-quiet" };
        if (once)
            argv.insert(argv.end(), { "-loops", "1" });
        argv.push_back(dir / "page.html");
        e2e::Process html(argv);
        ASSERT_TRUE(html.WaitForOutput("Waiting for")) << html.Output();
        ProcessEvents(500);
        std::string after = "http://after.example/" + std::to_string(++count);
        e2e::CopyText(after + "\n");
        ASSERT_TRUE(ListReaches(*window, count));
        ProcessEvents(300);
        EXPECT_EQ(window->m_listUrls.GetCount(), count);
        EXPECT_THAT(ListEntries(*window), Contains(after));
    }
    EXPECT_THAT(boxes.Texts(), IsEmpty());
}

// A program taking the clipboard many times at once, the last staying: the
// last is caught, each owner asked once, also one that serves only once.
TEST(ClipboardEndToEnd, OfABurstOfOwnershipsTheLastIsCaught)
{
    SKIP_WITHOUT_X_SERVER();
    e2e::CopyText("nothing to catch\n");
    MainWindow window;
    MessageBoxRecorder boxes;
    int count = 0;
    for (bool once : { false, true }) {
        SCOPED_TRACE(once ? "serving once" : "staying");
        std::string last = once ? "http://burst.example/once" : "http://burst.example/stays";
        std::vector<std::string> arguments { "--burst", "20", last };
        if (once)
            arguments.insert(arguments.begin(), "--once");
        auto owner = e2e::OwnClipboard(arguments);
        ASSERT_TRUE(ListReaches(*window, ++count)) << owner->Output();
        ProcessEvents(500);
        EXPECT_EQ(window->m_listUrls.GetCount(), count);
        EXPECT_THAT(ListEntries(*window), Contains(last));
        if (once) {
            EXPECT_EQ(owner->Wait(), 0);
        }
    }
    EXPECT_THAT(boxes.Texts(), IsEmpty());
}

TEST(ClipboardEndToEnd, ABigTextFromAnOwnerThatStaysComesWhole)
{
    SKIP_WITHOUT_X_SERVER();
    // xclip answers one request at a time and stays: a request made while
    // it sends the text in pieces is lost to it.
    std::string text(1300 * 1024, 'x');
    text += "\nhttps://big.example/\n";
    e2e::CopyText("nothing to catch\n");
    MainWindow window;
    MessageBoxRecorder boxes;
    e2e::CopyText(text);
    ASSERT_TRUE(ListReaches(*window, 1));
    EXPECT_THAT(ListEntries(*window), ElementsAre("https://big.example/"));
    EXPECT_THAT(boxes.Texts(), IsEmpty());
}

namespace {

// The program's main window, mapped on `display`, found by its process.
bool WindowShown(e2e::Program& program, const std::string& display)
{
    return WaitUntil([&] {
        return e2e::Run("DISPLAY=" + display + " xdotool search --all --onlyvisible --pid " + std::to_string(program.Pid())
                   + " --name '^Linkweir$'")
                   .exitCode
            == 0;
    }, std::chrono::seconds(30));
}

}

// With DISPLAY set and no session bus named, the D-Bus libraries Qt uses
// would start a bus of their own on the display (dbus-launch, which leaves
// its address on the X server under this selection) that outlives the
// program. On an X server of its own, where nothing else started one.
TEST(ClipboardEndToEnd, AStartLeavesNoSessionBusBehind)
{
    SKIP_WITHOUT_X_SERVER();
    std::string machine;
    for (const char* path : { "/etc/machine-id", "/var/lib/dbus/machine-id" }) {
        if (std::ifstream(path) >> machine)
            break;
    }
    ASSERT_FALSE(machine.empty()) << "no machine id";
    e2e::PrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << server.Problem();
    xcb_connection_t* connection = xcb_connect(server.Display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0) << "cannot reach " << server.Display();
    std::string selection = std::string("_DBUS_SESSION_BUS_SELECTION_") + getpwuid(getuid())->pw_name + "_" + machine;
    xcb_atom_t busAtom = InternAtom(connection, selection.c_str());
    auto busStarted = [&] {
        xcb_get_selection_owner_reply_t* reply
            = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, busAtom), nullptr);
        bool owned = reply && reply->owner != XCB_NONE;
        std::free(reply);
        return owned;
    };
    {
        e2e::TempDir root;
        e2e::Program program(root.Path(), { { "DBUS_SESSION_BUS_ADDRESS", "" }, { "DISPLAY", server.Display() } });
        ASSERT_TRUE(WindowShown(program, server.Display())) << "the window never showed: " << program.Output();
        // Its themes and accessibility reach for the bus as it starts and
        // just after.
        EXPECT_FALSE(WaitUntil(busStarted, std::chrono::seconds(3))) << "the program started a session bus";
        EXPECT_TRUE(program.Running()) << program.Output();
        EXPECT_EQ(program.Output(), "");
    }
    EXPECT_FALSE(busStarted()) << "the program started a session bus";
    xcb_disconnect(connection);
}

// The X server going away under the running program: one line of its own,
// exit status 1, and nothing left where later copies look for a running one.
TEST(ClipboardEndToEnd, ALostDisplayEndsWithTheProgramsOwnLine)
{
    SKIP_WITHOUT_X_SERVER();
    e2e::PrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << server.Problem();
    e2e::TempDir root;
    e2e::Program program(root.Path(), { { "DISPLAY", server.Display() } });
    ASSERT_TRUE(WindowShown(program, server.Display())) << "the window never showed: " << program.Output();
    std::string socket = e2e::Program::RuntimeDir(root.Path()) + "/linkweir.socket";
    ASSERT_TRUE(std::filesystem::exists(socket)) << "the running copy does not answer at " << socket;
    // A copy caught there, which the next start is to bring back.
    std::string record = e2e::Program::ConfigHome(root.Path()) + "/linkweir.list";
    WriteBytes(root / "copy.txt", "https://kept.example/\n");
    e2e::Process copier({ "xclip", "-display", server.Display(), "-selection", "clipboard", "-i", "-quiet", root / "copy.txt" });
    ASSERT_TRUE(WaitUntil([&] { return ReadBytes(record).value_or("").find("https://kept.example/") != std::string::npos; },
        std::chrono::seconds(30)))
        << "the copy was never caught: " << program.Output();
    server.End();
    EXPECT_EQ(program.Wait(std::chrono::seconds(30)), 1) << program.Ending() << "\n" << program.Output();
    EXPECT_NE(ReadBytes(record).value_or("").find("https://kept.example/"), std::string::npos);
    EXPECT_THAT(program.Output(),
        ::testing::MatchesRegex("linkweir: the display went away \\(\"xcb\" \\(X11, DISPLAY=" + server.Display()
            + "\\)\\): The X11 connection broke[^\n]*\n"));
    EXPECT_FALSE(std::filesystem::exists(socket));
}
