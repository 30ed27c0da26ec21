#pragma once

// Helpers for end-to-end tests: the built program run as its own process on
// the X server named by DISPLAY, with a private home, settings and runtime
// directory, and the desktop tools (xclip, xdotool) that stand in for the
// user and the other programs.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

#include "support/display.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace e2e {

using ::TempDir;

struct CommandResult {
    int exitCode = -1;
    std::string output; // stdout and stderr together
};

// Runs `command` through /bin/sh and waits for it, at most `timeout`.
CommandResult Run(const std::string& command, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// In a forked child: standard output and error go to `log`, and standard
// input reads nothing.
void RedirectChild(int log);

// The built program, started with HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR
// inside `root`, so runs do not see each other's settings or instances unless
// they share a root.
class Program {
public:
    explicit Program(const std::string& root, std::map<std::string, std::string> extraEnvironment = {});
    ~Program(); // kills the program if it still runs

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Running();
    // Waits for the program to end; returns its exit code, or -1 on timeout
    // or when it died of a signal.
    int Wait(std::chrono::milliseconds timeout = kWaitDeadline);
    void Kill();
    // SIGSTOP and SIGCONT, each returning once the system reports the
    // program stopped or going on again; false when it had ended instead.
    bool Stop();
    bool Continue();
    // How the program ended, for failure messages.
    std::string Ending() const;
    // The X window id of this program's window whose title is exactly
    // `title`, waiting until it is mapped; empty when it never appears.
    std::string WaitForWindow(const std::string& title = "Linkweir",
        std::chrono::milliseconds timeout = kWaitDeadline);
    std::string Output() const; // what the program printed so far

    static std::string ConfigHome(const std::string& root) { return root + "/config"; }
    static std::string RuntimeDir(const std::string& root) { return root + "/runtime"; }

private:
    bool SignalAndWait(int signal, int option, bool (*wanted)(int status));

    pid_t m_pid = -1;
    int m_exitCode = -1;
    int m_ending = 0;
    bool m_reaped = false;
    std::string m_logPath;
};

// Another program, run in the background with its output kept, and ended by
// its id when the object goes unless it ended by itself.
class Process {
public:
    explicit Process(const std::vector<std::string>& argv);
    ~Process();

    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Running();
    // Its exit code, or -1 on timeout or when it died of a signal.
    int Wait(std::chrono::milliseconds timeout = kWaitDeadline);
    void Kill();
    // Asks it to end (SIGTERM), as a program is asked to that tidies up
    // after itself; killed when it has not ended after `timeout`.
    void Terminate(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::string Output() const; // stdout and stderr together, so far
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout = kWaitDeadline);

private:
    pid_t m_pid = -1;
    int m_exitCode = -1;
    bool m_reaped = false;
    TempDir m_dir;
};

// An X server of the test's own (Xvfb), for what must not happen on the
// shared one: up and answering once made, unless Display() is empty.
class PrivateXServer {
public:
    PrivateXServer();
    ~PrivateXServer(); // ends it, if it still runs

    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const std::string& Display() const { return m_display; } // ":N"
    std::string Problem() const { return m_problem; }
    // Ends it, as when the X server goes away under the programs on it; it
    // removes its own socket.
    void End() { m_server.Terminate(); }

private:
    Process m_server;
    std::string m_display;
    std::string m_problem;
};

// Puts `text` on the CLIPBOARD selection from another process, as a copy in
// another program would; returns when the clipboard holds it. That program
// (xclip) stays as the clipboard's owner until someone else copies.
void CopyText(const std::string& text);
// Ends the program behind the last CopyText or CopyImage, as when the user
// quits the program copied from.
void QuitLastCopier();
// A copy by a program that serves one transfer and then quits (xclip
// -loops 1); returns once it owns the clipboard.
std::unique_ptr<Process> CopyOnce(const std::string& text);
// The tests' own clipboard owner (clipboard_owner.cpp) with these
// arguments; returns once it owns the clipboard.
std::unique_ptr<Process> OwnClipboard(const std::vector<std::string>& arguments);
// Puts the PNG image at `pngPath` on the clipboard, as CopyText does a text.
void CopyImage(const std::string& pngPath);
// Types keys into the focused window with xdotool (e.g. "ctrl+a", "Return").
void Key(const std::string& windowId, const std::string& keys);
void TypeText(const std::string& windowId, const std::string& text);

}
