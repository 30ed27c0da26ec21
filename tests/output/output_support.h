#pragma once

// Scratch files for the bookmark file tests: a temporary directory, a
// settings home of their own, and whole-file reads and writes.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace output_test {

// A fresh directory, removed with everything in it at the end.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "linkweir-test-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data()))
            std::abort();
        // Resolved, so it compares equal to what the current directory reports.
        m_path = std::filesystem::canonical(buffer.data()).string();
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Points XDG_CONFIG_HOME at a directory of its own, so linkweir.ini starts
// missing and the user's settings are never touched.
class SettingsHome {
public:
    SettingsHome()
    {
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            m_old = old;
        setenv("XDG_CONFIG_HOME", m_dir.Path().c_str(), 1);
    }
    ~SettingsHome()
    {
        if (m_old)
            setenv("XDG_CONFIG_HOME", m_old->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    std::string IniPath() const { return m_dir / "linkweir.ini"; }

private:
    TempDir m_dir;
    std::optional<std::string> m_old;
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

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// No value when the file cannot be read.
inline std::optional<std::string> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string CurrentPath() { return std::filesystem::current_path().string(); }

}
