#pragma once

// What the bookmark file tests share: a settings home of their own, the
// current directory put back, a lower file-size limit, and (from support/)
// temporary directories, whole-file reads and writes and the main window on
// screen.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "support/files.h"
#include "support/fixtures.h"
#include "support/on_screen_main_window.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace output_test {

using ::TempDir;

// Points XDG_CONFIG_HOME at a directory of its own, so linkweir.ini starts
// missing and the user's settings are never touched.
class SettingsHome {
public:
    std::string IniPath() const { return m_dir / "linkweir.ini"; }

private:
    TempDir m_dir;
    ScopedEnv m_configHome { "XDG_CONFIG_HOME", m_dir.Path() };
};

// Goes back to the process's current directory at the end, whatever moved
// it meanwhile; given a path, moves there first.
class CurrentDirectory {
public:
    CurrentDirectory() : m_old(std::filesystem::current_path()) { }
    explicit CurrentDirectory(const std::string& path) : CurrentDirectory() { std::filesystem::current_path(path); }
    ~CurrentDirectory()
    {
        std::error_code ignored;
        std::filesystem::current_path(m_old, ignored);
    }

private:
    std::filesystem::path m_old;
};

// Lowers the limit on the size of files this process writes, for the life of
// the object: writes past it fail as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_set)
            setrlimit(RLIMIT_FSIZE, &m_old);
    }
    bool Set() const { return m_set; }

private:
    rlimit m_old = {};
    bool m_set = false;
};

inline std::string CurrentPath() { return std::filesystem::current_path().string(); }

}
