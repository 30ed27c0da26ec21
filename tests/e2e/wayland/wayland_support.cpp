#include "e2e/wayland/wayland_support.h"

#include <filesystem>
#include <fstream>

namespace e2e {

CopiedBy::CopiedBy(const std::string& bytes, const std::string& type)
    : m_name("copied-" + std::filesystem::path(m_dir.Path()).filename().string())
{
    std::string path = m_dir / m_name;
    std::ofstream(path, std::ios::binary) << bytes;
    std::string command = "exec wl-copy --foreground";
    if (!type.empty())
        command += " --type '" + type + "'";
    m_owner = std::make_unique<Process>(std::vector<std::string> { "sh", "-c", command + " <'" + path + "'" });
}

void CopiedBy::End()
{
    // wl-copy keeps the bytes in a folder of its own under /tmp (whatever
    // TMPDIR says) and removes it only when it ends by itself, as it does once
    // the clipboard is taken from it; an empty clipboard is also what its
    // quitting leaves.
    if (m_owner->Running() && Sway())
        Run(Sway()->Environment() + " wl-copy --clear");
    if (m_owner->Wait(std::chrono::seconds(5)) == -1)
        m_owner->Kill();
    // A large copy that XWayland began to take and never finished keeps
    // wl-copy sending until it is killed, which leaves the folder: it holds
    // a file named as this copy's, and goes too.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp", ignored)) {
        if (entry.path().filename().string().rfind("wl-copy-buffer-", 0) == 0
            && std::filesystem::exists(entry.path() / m_name, ignored))
            std::filesystem::remove_all(entry.path(), ignored);
    }
}

bool WaitForTextOnClipboard()
{
    return WaitUntil("text on the Wayland clipboard (wl-paste --list-types)", [] {
        return Run(Sway()->Environment() + " wl-paste --list-types").output.find("text/plain") != std::string::npos;
    });
}

}
