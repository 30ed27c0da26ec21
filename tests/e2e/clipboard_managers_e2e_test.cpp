// The main window beside the clipboard managers users run: each copy is
// caught once, whatever the manager does with it, and a secret never.

#include "e2e/e2e_support.h"
#include "support/files.h"
#include "support/fixtures.h"
#include "window/main_dlg.h"

#include "support/xcb_selection.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdio>

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Lets the window handle its events for `time` as its own loop does: asleep
// until one comes. A test spinning through its events instead would be the
// first to lose the processor on a busy machine, to the manager woken by
// the same copy, and with it the race for a copy's one transfer.
void Idle(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

bool IdleUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kWaitDeadline)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        Idle(std::chrono::milliseconds(20));
    }
    return true;
}

bool ListReaches(CMainDlg& window, int count, std::chrono::milliseconds timeout = kWaitDeadline)
{
    if (IdleUntil([&] { return window.m_listUrls.GetCount() >= count; }, timeout))
        return true;
    std::fprintf(stderr, "gave up after %lld s waiting for the list to hold %d entries\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()), count);
    return false;
}

// A copy by a program that serves one transfer and then quits (xclip
// -loops 1), once it owns the clipboard.
std::unique_ptr<e2e::Process> CopyOnce(const std::string& text)
{
    e2e::TempDir dir;
    WriteBytes(dir / "copy.txt", text);
    auto copier = std::make_unique<e2e::Process>(
        std::vector<std::string> { "xclip", "-selection", "clipboard", "-i", "-loops", "1", "-quiet", dir / "copy.txt" });
    // xclip says so once it owns the clipboard, having read the file.
    if (!IdleUntil([&] { return copier->Output().find("Waiting for") != std::string::npos; }))
        ADD_FAILURE() << "xclip never took the clipboard: " << copier->Output();
    return copier;
}

// Whether any program owns the clipboard, asked without reading it.
bool ClipboardOwned()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_get_selection_owner_reply_t* reply = xcb_connection_has_error(connection) ? nullptr
        : xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, InternAtom(connection, "CLIPBOARD")), nullptr);
    bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    xcb_disconnect(connection);
    return owned;
}

struct Manager {
    const char* name;
    std::vector<std::string> command;
    // Takes each copy over within about 2 ms: on a busy machine, before
    // this program has asked the secret's owner what it offers, so that
    // what it passes on is the text alone, which nothing tells from a
    // copy's.
    bool outrunsTheMark = false;
};

class BesideAManager : public ::testing::TestWithParam<Manager> { };

}

TEST_P(BesideAManager, EachCopyIsCaughtOnce)
{
    SKIP_WITHOUT_X_SERVER();
    e2e::TempDir home;
    std::vector<std::string> argv { "env", "HOME=" + home.Path(), "XDG_CONFIG_HOME=" + home / "config",
        "XDG_DATA_HOME=" + home / "data", "XDG_CACHE_HOME=" + home / "cache" };
    argv.insert(argv.end(), GetParam().command.begin(), GetParam().command.end());
    // parcellite's first process opens the fifos its second one reads, and
    // quits when it gets there first, as it can on a loaded machine: a start
    // that lost that race of parcellite's own is made again (three at most).
    // Copies that serve one transfer: once one is gone, the manager, which
    // reads every copy made while it runs, is up. None says so otherwise.
    std::unique_ptr<e2e::Process> started;
    bool up = false;
    for (int start = 0; start < 3 && !up; ++start) {
        started = std::make_unique<e2e::Process>(argv);
        int warmUps = 0;
        up = WaitUntil([&] {
            return !started->Running()
                || e2e::CopyOnce("warming up " + std::to_string(++warmUps) + "\n")->Wait(std::chrono::seconds(2)) == 0;
        }, std::chrono::seconds(60)) && started->Running();
        if (!up && started->Output().find("Error opening fifo") == std::string::npos)
            break;
    }
    e2e::Process& manager = *started;
    ASSERT_TRUE(up) << "the manager never read a copy: " << manager.Output();
    Idle(std::chrono::milliseconds(1000)); // a manager putting it back does so now
    ASSERT_TRUE(manager.Running()) << manager.Output();

    MainWindow window;
    MessageBoxRecorder boxes;
    std::vector<std::string> expected;
    auto copied = [&](const std::string& address) {
        expected.push_back(address);
        ASSERT_TRUE(ListReaches(*window, static_cast<int>(expected.size()))) << address << " was missed";
        // A user's next copy comes a while later.
        Idle(std::chrono::milliseconds(400));
    };
    // Texts of this test's own: one copied a while ago, right after the
    // clipboard emptied, would be taken for one a manager puts back.
    std::string site = std::string("http://") + GetParam().name + ".example/";
    for (int i = 0; i < 3; ++i) {
        std::string address = site + std::to_string(i);
        e2e::CopyText(address + "\n");
        copied(address);
    }
    // The program copied from quits: a manager keeps its text, or puts an
    // older one back.
    e2e::QuitLastCopier();
    Idle(std::chrono::milliseconds(1500));
    // The same text copied again is a copy.
    e2e::CopyText(site + "2\n");
    copied(site + "2");
    // Copies that serve one transfer: whoever asks first has it, and this
    // program asks for the text the moment it hears of the copy. A manager
    // that had it offers it itself (xclipboard at once, parcellite and
    // ClipIt once the clipboard empties), and that is the copy.
    for (int i = 0; i < 5; ++i) {
        std::string address = site + "once" + std::to_string(i);
        auto copier = CopyOnce(address + "\n");
        // The window handles its events meanwhile, as it would on its own.
        ASSERT_TRUE(IdleUntil([&] { return !copier->Running(); }))
            << "no program took the one transfer of " << address;
        ASSERT_EQ(copier->Wait(), 0);
        ASSERT_TRUE(ListReaches(*window, static_cast<int>(expected.size()) + 1))
            << address << " was missed; on offer: " << ClipboardOwned() << "; boxes: " << ::testing::PrintToString(boxes.Texts());
        copied(address);
    }
    // The same text from another program as soon after as a person could.
    e2e::CopyText(site + "twice\n");
    Idle(std::chrono::milliseconds(150));
    e2e::CopyText(site + "twice\n");
    expected.push_back(site + "twice");
    copied(site + "twice");
    // A password manager's secret, kept or put back by the manager without
    // the mark when the password manager quits: what it offers is known
    // before the manager can have the text.
    if (!GetParam().outrunsTheMark) {
        auto secret = e2e::OwnClipboard({ "--secret", "https://x.example/?k=Secret1\n" });
        Idle(std::chrono::milliseconds(500));
    }
    Idle(std::chrono::milliseconds(1500));
    e2e::CopyText(site + "last\n");
    copied(site + "last");
    Idle(std::chrono::milliseconds(1000));
    std::sort(expected.begin(), expected.end());
    EXPECT_THAT(ListEntries(*window), ElementsAreArray(expected));
    EXPECT_THAT(boxes.Texts(), IsEmpty());
    EXPECT_TRUE(manager.Running()) << manager.Output();
}

namespace {
// The manager's command line, in the test's listed name.
void PrintTo(const Manager& manager, std::ostream* out)
{
    for (size_t i = 0; i < manager.command.size(); ++i)
        *out << (i ? " " : "") << manager.command[i];
}
}

// Debian's `clipit` is a script that shows a dialog saying ClipIt is
// deprecated and, once that is closed, starts Diodon; ClipIt itself is
// `clipit.real`.
INSTANTIATE_TEST_SUITE_P(Managers, BesideAManager,
    ::testing::Values(Manager { "xclipboard", { "xclipboard" }, true }, Manager { "parcellite", { "parcellite", "-n" } },
        Manager { "clipit", { "clipit.real", "-n" } }, Manager { "xfce4_clipman", { "xfce4-clipman" } },
        Manager { "copyq", { "copyq" } }),
    [](const ::testing::TestParamInfo<Manager>& info) { return std::string(info.param.name); });
