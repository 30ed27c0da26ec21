// The main window beside the clipboard managers users run: each copy is
// caught once, whatever the manager does with it, and a secret never.

#include "e2e/e2e_support.h"
#include "support/fixtures.h"
#include "window/main_dlg.h"

#include "support/xcb_selection.h"

#include <QGuiApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

using ::testing::Each;
using ::testing::ElementsAreArray;
using ::testing::Eq;
using ::testing::SizeIs;
using ::testing::Le;

namespace {

bool ListReaches(CMainDlg& window, int count)
{
    return WaitUntil("the list to hold " + std::to_string(count) + " entries", [&] {
        ProcessEvents(20);
        return window.m_listUrls.GetCount() >= count;
    });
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
    // Takes each copy over within a few milliseconds: before this program,
    // in the same process as the test, can ask a secret's owner for its
    // mark.
    bool outrunsTheMark = false;
    // Reads every copy as soon as it is made, and keeps the one transfer
    // of a copy that serves only one to itself, offering it to nobody.
    bool keepsOneTransfers = false;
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
    ProcessEvents(1000); // a manager putting it back does so now
    ASSERT_TRUE(manager.Running()) << manager.Output();

    MainWindow window;
    MessageBoxRecorder boxes;
    std::vector<std::string> expected;
    auto copied = [&](const std::string& address) {
        expected.push_back(address);
        ASSERT_TRUE(ListReaches(*window, static_cast<int>(expected.size()))) << address << " was missed";
        // A user's next copy comes a while later.
        ProcessEvents(400);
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
    ProcessEvents(1500);
    // The same text copied again is a copy.
    e2e::CopyText(site + "2\n");
    copied(site + "2");
    // Copies that serve one transfer: whoever asks first has it. A manager
    // that had it offers it itself (xclipboard at once, parcellite and
    // ClipIt once the clipboard empties), and that is the copy. One that
    // keeps it to itself leaves it to no program at all, which on a busy
    // machine it often does; that copy is lost, said at most once.
    size_t lost = 0;
    for (int i = 0; i < 5; ++i) {
        std::string address = site + "once" + std::to_string(i);
        auto copier = e2e::CopyOnce(address + "\n");
        ASSERT_EQ(copier->Wait(std::chrono::seconds(20)), 0) << "no program took the one transfer of " << address;
        int count = static_cast<int>(expected.size()) + 1;
        bool caught = WaitUntil([&] {
            ProcessEvents(20);
            return window->m_listUrls.GetCount() >= count;
        }, std::chrono::seconds(GetParam().keepsOneTransfers ? 3 : 10));
        // A manager that offers it does so within a second or two.
        if (!caught && (!GetParam().keepsOneTransfers || ClipboardOwned()))
            caught = ListReaches(*window, count);
        if (caught) {
            copied(address);
            continue;
        }
        ASSERT_TRUE(GetParam().keepsOneTransfers) << address << " was missed";
        EXPECT_FALSE(ClipboardOwned()) << address << " is on offer but was not caught";
        ++lost;
    }
    // The same text from another program as soon after as a person could.
    e2e::CopyText(site + "twice\n");
    ProcessEvents(150);
    e2e::CopyText(site + "twice\n");
    expected.push_back(site + "twice");
    copied(site + "twice");
    // A password manager's secret, taken over, kept or put back by the
    // manager without the mark when the password manager quits.
    if (!GetParam().outrunsTheMark) {
        auto secret = e2e::OwnClipboard({ "--secret", "https://x.example/?k=Secret1\n" });
        ProcessEvents(500);
    }
    ProcessEvents(1500);
    e2e::CopyText(site + "last\n");
    copied(site + "last");
    ProcessEvents(1000);
    std::sort(expected.begin(), expected.end());
    EXPECT_THAT(ListEntries(*window), ElementsAreArray(expected));
    EXPECT_THAT(boxes.Texts(), SizeIs(Le(lost)));
    EXPECT_THAT(boxes.Texts(), Each(Eq("GetData Failed")));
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
        Manager { "clipit", { "clipit.real", "-n" } }, Manager { "xfce4_clipman", { "xfce4-clipman" }, false, true },
        Manager { "copyq", { "copyq" }, false, true }),
    [](const ::testing::TestParamInfo<Manager>& info) { return std::string(info.param.name); });
