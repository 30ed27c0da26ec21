#pragma once

// A fresh folder for one test under the system's temporary folder (in the
// test command's own Wine prefix), removed with everything in it at the end.

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <process.h>

class WindowsTempDir {
public:
    WindowsTempDir()
    {
        static std::atomic<int> next { 0 };
        auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_path = base / ("linkweir-test-" + std::to_string(_getpid()) + "-" + std::to_string(next++));
            if (std::filesystem::create_directory(m_path))
                return;
        }
        std::abort();
    }
    ~WindowsTempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    WindowsTempDir(const WindowsTempDir&) = delete;
    WindowsTempDir& operator=(const WindowsTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The UTF-8 name of `name` in the folder, as the program's file calls take it.
    std::string operator/(const std::string& name) const
    {
        auto full = m_path / std::filesystem::u8path(name);
        auto bytes = full.u8string();
        return std::string(bytes.begin(), bytes.end());
    }

private:
    std::filesystem::path m_path;
};
