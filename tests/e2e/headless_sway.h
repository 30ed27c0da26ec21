#pragma once

// A sway compositor of a test's own on the headless backend: no screen, no
// input devices, its sockets in a private runtime directory. sway refuses to
// run as root, so this works only for an ordinary user.

#include "support/temp_dir.h"

#include <string>
#include <sys/types.h>

namespace e2e {

class HeadlessSway {
public:
    enum class Kind { PureWayland, WithXWayland };

    explicit HeadlessSway(Kind kind);
    ~HeadlessSway(); // ends the compositor it started

    // For a test process that has to end without its destructors: removes
    // the compositor's files now. The compositor itself ends with the
    // process that started it.
    void RemoveFilesNow();

    HeadlessSway(const HeadlessSway&) = delete;
    HeadlessSway& operator=(const HeadlessSway&) = delete;

    // False when it did not come up; Problem() then says why.
    bool Running() const { return m_pid > 0 && !m_waylandDisplay.empty(); }
    const std::string& Problem() const { return m_problem; }

    // Absolute path of the Wayland socket, fit for WAYLAND_DISPLAY.
    const std::string& WaylandDisplay() const { return m_waylandDisplay; }
    // The X display of its XWayland; empty for the pure kind.
    const std::string& XDisplay() const { return m_xDisplay; }
    // Environment assignments for a shell command that talks to this
    // compositor (its clients and swaymsg), with DISPLAY unset in the pure kind.
    std::string Environment() const;

    // Runs one sway command through swaymsg; false when sway refused it.
    bool Command(const std::string& command) const;
    // Gives the keyboard focus to the window titled exactly `title`; false
    // when sway found none.
    bool Focus(const std::string& title) const;
    // sway's tree of outputs, workspaces and windows, as swaymsg prints it.
    std::string Tree() const;
    // The title of the window that has the focus.
    std::string FocusedWindow() const;

private:
    TempDir m_dir;
    pid_t m_pid = -1;
    std::string m_waylandDisplay;
    std::string m_xDisplay;
    std::string m_swaySocket;
    std::string m_problem;
};

}
