#include "e2e/wayland/wayland_support.h"

#include <csignal>
#include <fstream>
#include <sys/wait.h>

namespace e2e {

BackgroundCommand::BackgroundCommand(const std::string& command)
{
    std::string line = Sway()->Environment() + " " + command;
    m_pid = fork();
    if (m_pid == 0) {
        // Its own process group, so nothing it starts hears the test's signals.
        setpgid(0, 0);
        execl("/bin/sh", "sh", "-c", ("exec " + line + " >/dev/null 2>&1").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

BackgroundCommand::~BackgroundCommand() { End(); }

bool BackgroundCommand::Running()
{
    if (m_reaped || m_pid <= 0)
        return false;
    m_reaped = waitpid(m_pid, nullptr, WNOHANG) == m_pid;
    return !m_reaped;
}

void BackgroundCommand::End()
{
    if (m_reaped || m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    if (!WaitUntil([&] { return !Running(); }, std::chrono::seconds(5))) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_reaped = true;
    }
}

static std::string CopyCommand(const std::string& path, const std::string& type)
{
    std::string command = "wl-copy --foreground";
    if (!type.empty())
        command += " --type '" + type + "'";
    return command + " <'" + path + "'";
}

static std::string Written(const TempDir& dir, const std::string& bytes)
{
    std::string path = dir / "copied";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

CopiedBy::CopiedBy(const std::string& bytes, const std::string& type)
    : m_owner(CopyCommand(Written(m_dir, bytes), type))
{
}

}
