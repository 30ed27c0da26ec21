// The built program started on a Wayland desktop as a user would start it,
// with only the environment the desktop gives it.

#include "e2e/wayland/wayland_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

int WindowsTitled(const std::string& title)
{
    std::string tree = e2e::Sway()->Tree();
    int count = 0;
    for (size_t at = tree.find("\"name\": \"" + title + "\""); at != std::string::npos; at = tree.find("\"name\": \"" + title + "\"", at + 1))
        ++count;
    return count;
}

// Which shell the window titled `title` came through: "xdg_shell" for a
// Wayland client, "xwayland" for an X11 one.
std::string ShellOf(const std::string& title)
{
    std::string tree = e2e::Sway()->Tree();
    size_t node = tree.find("\"name\": \"" + title + "\"");
    size_t shell = tree.find("\"shell\": \"", node);
    if (node == std::string::npos || shell == std::string::npos)
        return {};
    shell += 10;
    return tree.substr(shell, tree.find('"', shell) - shell);
}

}

TEST(XWaylandStartUp, TheWindowGoesOnX11WhereThereIsOneAndOnWaylandOtherwise)
{
    REQUIRE_SWAY();
    struct Case {
        const char* what;
        std::string display;
        const char* shell;
    };
    const Case cases[] = {
        { "only WAYLAND_DISPLAY", "", "xdg_shell" },
        { "DISPLAY and WAYLAND_DISPLAY", e2e::Sway()->XDisplay(), "xwayland" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::TempDir root;
        e2e::CopiedBy address("https://at.start.example/\n");
        // Started before the owner has taken the clipboard, the program
        // would find nothing there to catch.
        ASSERT_TRUE(e2e::WaitForTextOnClipboard());
        e2e::Program program(root.Path(), { { "DISPLAY", c.display }, { "WAYLAND_DISPLAY", e2e::Sway()->WaylandDisplay() },
            { "QT_QPA_PLATFORM", "" } });
        ASSERT_TRUE(WaitUntil([] { return e2e::Sway()->Focus("Linkweir"); })) << program.Output();
        EXPECT_EQ(ShellOf("Linkweir"), c.shell);

        // The address on the clipboard at start was caught: closing the
        // window asks before the unsaved entry is lost.
        ASSERT_TRUE(e2e::Sway()->Command("[title=\"^Linkweir$\"] kill"));
        EXPECT_TRUE(WaitUntil([] { return WindowsTitled("Linkweir") == 2; })) << program.Output();
        EXPECT_TRUE(program.Running());
        EXPECT_EQ(program.Output().find("background capture"), std::string::npos) << program.Output();
    }
}

// weston offers no data-control protocol, as GNOME's compositor does not.
class HeadlessWeston {
public:
    HeadlessWeston()
        : m_runtime(m_dir / "runtime")
    {
        std::filesystem::create_directories(m_runtime);
        chmod(m_runtime.c_str(), 0700);
        m_weston = std::make_unique<e2e::Process>(std::vector<std::string> { "env", "XDG_RUNTIME_DIR=" + m_runtime, "weston",
            "--backend=headless-backend.so", "--socket=weston", "--idle-time=0" });
        m_up = WaitUntil([&] { return std::filesystem::exists(Socket()); });
    }
    bool Up() const { return m_up; }
    std::string Socket() const { return m_runtime + "/weston"; }

private:
    e2e::TempDir m_dir;
    std::string m_runtime;
    std::unique_ptr<e2e::Process> m_weston;
    bool m_up = false;
};

TEST(WaylandStartUp, WithoutADataControlProtocolOrAnXServerItSaysCaptureIsNotAvailable)
{
    REQUIRE_SWAY();
    HeadlessWeston weston;
    ASSERT_TRUE(weston.Up());
    e2e::TempDir root;
    e2e::Program program(root.Path(), { { "DISPLAY", "" }, { "WAYLAND_DISPLAY", weston.Socket() }, { "QT_QPA_PLATFORM", "" } });
    const std::string line = "linkweir: background capture is not available on this desktop: ";
    ASSERT_TRUE(WaitUntil([&] { return program.Output().find(line) != std::string::npos; })) << program.Output();
    std::string said = program.Output().substr(program.Output().find(line));
    EXPECT_NE(said.find("no data-control protocol"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    // The window is there all the same; the program keeps running.
    EXPECT_TRUE(program.Running());
}

// The compositor going away under the running program: one line of its
// own, exit status 1, and nothing left where later copies look for a
// running one. On a compositor of the test's own.
TEST(WaylandStartUp, ALostCompositorEndsWithTheProgramsOwnLine)
{
    REQUIRE_SWAY();
    auto sway = std::make_unique<e2e::HeadlessSway>(e2e::HeadlessSway::Kind::PureWayland);
    ASSERT_TRUE(sway->Running()) << sway->Problem();
    std::string waylandDisplay = sway->WaylandDisplay();
    e2e::TempDir root;
    e2e::Program program(root.Path(), { { "DISPLAY", "" }, { "WAYLAND_DISPLAY", waylandDisplay }, { "QT_QPA_PLATFORM", "" } });
    ASSERT_TRUE(WaitUntil([&] { return sway->Focus("Linkweir"); }, std::chrono::seconds(30)))
        << "the window never showed: " << program.Output();
    std::string socket = e2e::Program::RuntimeDir(root.Path()) + "/linkweir.socket";
    ASSERT_TRUE(std::filesystem::exists(socket)) << "the running copy does not answer at " << socket;
    sway.reset();
    EXPECT_EQ(program.Wait(std::chrono::seconds(30)), 1) << program.Ending() << "\n" << program.Output();
    EXPECT_EQ(program.Output(),
        "linkweir: the display went away (\"wayland\" (WAYLAND_DISPLAY=" + waylandDisplay + ")): The Wayland connection broke\n");
    EXPECT_FALSE(std::filesystem::exists(socket));
}
