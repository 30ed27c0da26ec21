// The main window beside the clipboard managers users run: each copy is
// caught once, whatever the manager does with it.

#include "e2e/e2e_support.h"
#include "support/fixtures.h"
#include "window/main_dlg.h"

#include <QGuiApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

bool ListReaches(CMainDlg& window, int count)
{
    return WaitUntil("the list to hold " + std::to_string(count) + " entries", [&] {
        ProcessEvents(20);
        return window.m_listUrls.GetCount() >= count;
    });
}

struct Manager {
    const char* name;
    std::vector<std::string> command;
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
    std::unique_ptr<e2e::Process> started;
    for (int start = 0; start < 3; ++start) {
        started = std::make_unique<e2e::Process>(argv);
        // A copy that serves one transfer: once it is gone, a manager that
        // reads every copy has read it. Others say nothing when they are up.
        auto warmUp = e2e::CopyOnce("warming up\n");
        warmUp->Wait(std::chrono::seconds(3));
        ProcessEvents(1000); // a manager putting it back does so now
        if (started->Running() || started->Output().find("Error opening fifo") == std::string::npos)
            break;
    }
    e2e::Process& manager = *started;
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
    ProcessEvents(1000);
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

INSTANTIATE_TEST_SUITE_P(Managers, BesideAManager,
    ::testing::Values(Manager { "xclipboard", { "xclipboard" } }, Manager { "parcellite", { "parcellite", "-n" } },
        Manager { "clipit", { "clipit", "-n" } }, Manager { "xfce4_clipman", { "xfce4-clipman" } },
        Manager { "copyq", { "copyq" } }),
    [](const ::testing::TestParamInfo<Manager>& info) { return std::string(info.param.name); });
