// The built program as the user starts it on a real X server: one running
// copy at a time, a second copy that brings the first forward and ends, and
// the question on the way out.

#include "e2e/e2e_support.h"
#include "entries/list_record.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Minimising and restoring windows is a window manager's work. When the
// display has none, one is started for the test's span.
class WindowManager {
public:
    WindowManager()
    {
        if (Running()) {
            m_available = true;
            return;
        }
        if (e2e::Run("command -v openbox").exitCode != 0)
            return;
        // openbox names its check window on the root early, before it has
        // grabbed its key bindings (Alt+F4); its start-up command runs only
        // once it is ready for the user.
        const std::string started = m_dir / "started";
        const std::string command = "touch " + started;
        m_pid = fork();
        if (m_pid == 0) {
            int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, STDIN_FILENO);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
            execlp("openbox", "openbox", "--sm-disable", "--startup", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        m_available = WaitUntil([&] { return access(started.c_str(), F_OK) == 0; }) && Running();
    }
    ~WindowManager()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool Available() const { return m_available; }

private:
    // The root window names the manager's check window while one runs.
    static bool Running()
    {
        std::string output = e2e::Run("xprop -root _NET_SUPPORTING_WM_CHECK").output;
        size_t at = output.find("window id # ");
        if (at == std::string::npos)
            return false;
        std::string id = output.substr(at + 12);
        id = id.substr(0, id.find_first_of(" \n,"));
        return e2e::Run("xwininfo -id " + id + " >/dev/null 2>&1").exitCode == 0;
    }

    e2e::TempDir m_dir;
    pid_t m_pid = -1;
    bool m_available = false;
};

// "Normal" or "Iconic" as the window manager keeps it.
std::string WindowState(const std::string& window)
{
    std::string output = e2e::Run("xprop -id " + window + " WM_STATE").output;
    size_t at = output.find("window state: ");
    if (at == std::string::npos)
        return "";
    std::string state = output.substr(at + 14);
    return state.substr(0, state.find('\n'));
}

std::string ActiveWindow()
{
    std::string output = e2e::Run("xdotool getactivewindow").output;
    return output.substr(0, output.find('\n'));
}

// A visible window of `pid` titled `title` other than `except`.
std::string AnotherWindow(pid_t pid, const std::string& title, const std::string& except,
    std::chrono::milliseconds timeout = kWaitDeadline)
{
    std::string found;
    WaitUntil([&] {
        std::istringstream lines(
            e2e::Run("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^" + title + "$'").output);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line != except) {
                found = line;
                return true;
            }
        }
        return false;
    }, timeout);
    return found;
}

// Keys for `window` as the user types them: the window is made active and the
// keys go to it through the X server's input, so a box that has just opened
// gets them, not the window under it.
void Press(const std::string& window, const std::string& keys)
{
    e2e::Run("xdotool windowactivate --sync " + window + " 2>/dev/null; xdotool key --clearmodifiers " + keys);
}

class SecondCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_X_SERVER();
    }
};

TEST_F(SecondCopy, EndsAtOnceAndBringsTheMinimisedFirstBack)
{
    WindowManager manager;
    if (!manager.Available())
        GTEST_SKIP() << "needs a window manager (openbox) to minimise a window";
    e2e::TempDir root;
    e2e::Program first(root.Path());
    std::string window = first.WaitForWindow();
    ASSERT_FALSE(window.empty()) << first.Output();
    e2e::Run("xdotool windowminimize " + window);
    ASSERT_TRUE(WaitUntil([&] { return WindowState(window) == "Iconic"; }));

    e2e::Program second(root.Path());
    EXPECT_EQ(second.Wait(), 0) << second.Output();
    EXPECT_EQ(second.Output(), "");
    EXPECT_TRUE(WaitUntil([&] { return WindowState(window) == "Normal"; }));
    EXPECT_TRUE(WaitUntil([&] { return ActiveWindow() == window; }));
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(first.WaitForWindow(), window);
}

TEST_F(SecondCopy, SaysSoWhenTheRunningCopyDoesNotAnswer)
{
    WindowManager manager;
    e2e::TempDir root;
    e2e::Program first(root.Path());
    ASSERT_FALSE(first.WaitForWindow().empty()) << first.Output();
    // Stopped, the first copy still holds its lock but answers nobody.
    ASSERT_TRUE(first.Stop()) << "the first copy " << first.Ending() << "\n" << first.Output();
    e2e::Program second(root.Path());
    std::string box = second.WaitForWindow("Linkweir Initialization");
    ASSERT_TRUE(first.Continue()) << "the first copy " << first.Ending() << "\n" << first.Output();
    ASSERT_FALSE(box.empty()) << second.Output();
    EXPECT_TRUE(second.Running()) << "the box waits for the user";
    Press(box, "Return");
    EXPECT_EQ(second.Wait(), 0) << second.Ending() << "\n" << second.Output();
    EXPECT_TRUE(first.Running()) << "the first copy " << first.Ending() << "\n" << first.Output();
}

TEST_F(SecondCopy, ALockLeftByAKilledCopyDoesNotStopTheNextStart)
{
    e2e::TempDir root;
    {
        e2e::Program crashed(root.Path());
        ASSERT_FALSE(crashed.WaitForWindow().empty()) << crashed.Output();
        crashed.Kill();
    }
    e2e::Program next(root.Path());
    ASSERT_FALSE(next.WaitForWindow().empty()) << next.Output();
    e2e::Program third(root.Path());
    EXPECT_EQ(third.Wait(), 0);
    EXPECT_TRUE(next.Running());
}

TEST_F(SecondCopy, ClosingWithUnsavedAddressesAsksAndEndsWithExitCodeZero)
{
    WindowManager manager;
    if (!manager.Available())
        GTEST_SKIP() << "needs a window manager (openbox) for Alt+F4";
    e2e::TempDir root;
    e2e::CopyText("caught at start: http://start.example/\n");
    e2e::Program program(root.Path());
    std::string window = program.WaitForWindow();
    ASSERT_FALSE(window.empty()) << program.Output();
    // The window may show before it has read the clipboard; with nothing
    // caught yet, Alt+F4 rightly closes without a question.
    ASSERT_TRUE(WaitUntil("the address on the clipboard at start to be in the list's record", [&] {
        std::optional<std::string> bytes = ReadBytes(e2e::Program::ConfigHome(root.Path()) + "/linkweir.list");
        std::optional<ListRecordContents> contents = bytes ? ReadListRecord(*bytes) : std::nullopt;
        return contents && !contents->entries.empty();
    }));

    Press(window, "alt+F4");
    std::string question = AnotherWindow(program.Pid(), "Linkweir", window);
    ASSERT_FALSE(question.empty()) << "Alt+F4 did not ask; "
                                   << (program.Running() ? "the program still runs" : "the program " + program.Ending());
    Press(question, "Return");
    EXPECT_TRUE(WaitUntil("the question to go", [&] { return AnotherWindow(program.Pid(), "Linkweir", window, 0ms).empty(); }));
    EXPECT_TRUE(program.Running()) << "Enter answers No";

    Press(window, "alt+F4");
    question = AnotherWindow(program.Pid(), "Linkweir", window);
    ASSERT_FALSE(question.empty());
    Press(question, "alt+y");
    EXPECT_EQ(program.Wait(), 0) << program.Output();
}

}
