/*
 * Runs a private sway compositor as a child process and talks to it through shell commands. The
 * constructor writes a configuration whose first client records the socket names in a file, forks
 * sway and waits for that file; the names found there then go into the environment prefix used for
 * each swaymsg call. A failed start leaves a problem text and an empty Wayland display, so callers
 * check Running() before sending commands.
 */
#include "e2e/headless_sway.h"
#include "e2e/e2e_support.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace e2e {

// Keeps double quotes and spaces intact for the shell, as Focus needs for its [title="..."].
// Nothing is escaped, so the text must hold no single quote.
static std::string Quoted(const std::string& text) { return "'" + text + "'"; }

HeadlessSway::HeadlessSway(Kind kind)
{
    // Returning before the fork leaves m_pid at -1, so the destructor has nothing to end.
    if (geteuid() == 0) {
        m_problem = "sway does not run as root";
        return;
    }
    std::string runtime = m_dir / "runtime";
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    // The client writes to found.new and renames it, so once `found` exists it has all three
    // lines.
    std::string found = m_dir / "found";
    // sway tells its clients where it is through their environment; the first
    // one it starts writes that down for the test.
    std::ofstream(m_dir / "config")
        << "xwayland " << (kind == Kind::WithXWayland ? "force" : "disable") << "\n"
        << "output HEADLESS-1 resolution 1280x1024\n"
        << "exec sh -c 'printf \"%s\\n%s\\n%s\\n\" \"$WAYLAND_DISPLAY\" \"$SWAYSOCK\" \"${DISPLAY:-}\" >"
        << found << ".new && mv " << found << ".new " << found << "'\n";

    pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        // The compositor does not outlive the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A test that died before prctl took effect would send no signal, so the child checks its
        // parent itself.
        if (getppid() != parent)
            _exit(1);
        RedirectChild(open((m_dir / "sway.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
        // The session's own displays must not leak in: an inherited DISPLAY could be written down
        // by the first client as if it were sway's.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SWAYSOCK");
        setenv("HOME", m_dir.Path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // The headless backend needs no screen, pixman draws without a graphics card, and the last
        // setting lets wlroots start with no input devices.
        setenv("WLR_BACKENDS", "headless", 1);
        setenv("WLR_RENDERER", "pixman", 1);
        setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
        execlp("sway", "sway", "-c", (m_dir / "config").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }

    // XWayland, started at once, can take many seconds on a loaded machine.
    bool up = WaitUntil("sway to start its first client", [&] { return std::filesystem::exists(found); },
        std::chrono::seconds(60));
    // Without the file these reads fail and leave the strings empty. The order is that of the
    // printf in the configuration.
    std::ifstream lines(found);
    std::string socket;
    std::getline(lines, socket);
    std::getline(lines, m_swaySocket);
    std::getline(lines, m_xDisplay);
    if (!up || socket.empty()) {
        m_problem = "sway did not come up within 60 s; its log:\n" + Run("cat " + Quoted(m_dir / "sway.log")).output;
        return;
    }
    // sway gives a bare name such as "wayland-1", which clients look up in their own
    // XDG_RUNTIME_DIR. The full path also works for a program with a different one.
    m_waylandDisplay = socket[0] == '/' ? socket : runtime + "/" + socket;
    if (kind == Kind::WithXWayland && m_xDisplay.empty()) {
        // Its log says why: no X socket it could make, or Xwayland failing.
        m_problem = "sway started no XWayland; its log:\n" + Run("cat " + Quoted(m_dir / "sway.log")).output;
        // Makes Running() false though sway itself is up; m_pid stays set, so the destructor still
        // ends it.
        m_waylandDisplay.clear();
    }
}

HeadlessSway::~HeadlessSway()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    // The waitpid in the condition reaps sway as well. After SIGKILL a blocking wait is enough.
    bool ended = WaitUntil("sway to end on SIGTERM", [&] { return waitpid(m_pid, nullptr, WNOHANG) == m_pid; },
        std::chrono::seconds(10));
    if (!ended) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

void HeadlessSway::RemoveFilesNow()
{
    // With an error code remove_all does not throw, so a file that cannot be removed does not stop
    // a test on its way out.
    std::error_code ignored;
    std::filesystem::remove_all(m_dir.Path(), ignored);
}

std::string HeadlessSway::Environment() const
{
    std::string environment = "WAYLAND_DISPLAY=" + Quoted(m_waylandDisplay) + " SWAYSOCK=" + Quoted(m_swaySocket);
    // env takes -u before the assignments. The result is a prefix: the command follows after a
    // space.
    if (m_xDisplay.empty())
        return "env -u DISPLAY " + environment;
    return "env DISPLAY=" + Quoted(m_xDisplay) + " " + environment;
}

bool HeadlessSway::Command(const std::string& command) const
{
    return Run(Environment() + " swaymsg " + Quoted(command)).exitCode == 0;
}

// The title is matched as a pattern; the anchors keep "Linkweir" from matching a longer title.
bool HeadlessSway::Focus(const std::string& title) const { return Command("[title=\"^" + title + "$\"] focus"); }

std::string HeadlessSway::Tree() const { return Run(Environment() + " swaymsg -t get_tree").output; }

std::string HeadlessSway::FocusedWindow() const
{
    // The focused node's name follows its "focused" key in swaymsg's output.
    std::string tree = Tree();
    size_t focused = tree.find("\"focused\": true");
    // The search starts at the focused key, so names of earlier nodes are skipped. With no such
    // key it starts at npos and finds nothing.
    size_t name = tree.find("\"name\": \"", focused);
    if (focused == std::string::npos || name == std::string::npos)
        return {};
    // Nine is the length of "name": " with its quotes and space, so `name` now points at the
    // title's first character.
    name += 9;
    return tree.substr(name, tree.find('"', name) - name);
}

}
