#include "e2e/wayland/wayland_support.h"

#include <fstream>

namespace e2e {

CopiedBy::CopiedBy(const std::string& bytes, const std::string& type)
{
    std::string path = m_dir / "copied";
    std::ofstream(path, std::ios::binary) << bytes;
    std::string command = "exec wl-copy --foreground";
    if (!type.empty())
        command += " --type '" + type + "'";
    m_owner = std::make_unique<Process>(std::vector<std::string> { "sh", "-c", command + " <'" + path + "'" });
}

bool WaitForTextOnClipboard()
{
    return WaitUntil([] {
        return Run(Sway()->Environment() + " wl-paste --list-types").output.find("text/plain") != std::string::npos;
    });
}

}
