#pragma once

// A fresh folder for one test under the system's temporary folder (on
// Windows, in the test command's own Wine prefix), its owner's alone, removed
// with everything in it at the end. Its names are UTF-8, as the program's file
// calls take them.

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

class TempDir {
public:
    TempDir()
    {
        namespace fs = std::filesystem;
        // Short, as mkdtemp's are: some tests type names under it into a
        // file box that takes only what it shows.
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::random_device random;
        std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
        const fs::path base = fs::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = "linkweir-test-";
            for (int i = 0; i < 6; ++i)
                name += kLetters[letter(random)];
            fs::path path = base / name;
            std::error_code error;
            if (!fs::create_directory(path, error))
                continue;
            fs::permissions(path, fs::perms::owner_all, error);
            // Resolved, so it compares equal to what the current directory reports.
            if (fs::path resolved = fs::canonical(path, error); !error)
                path = resolved;
            auto bytes = path.u8string();
            m_path.assign(bytes.begin(), bytes.end());
            return;
        }
        std::abort();
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::u8path(m_path), ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    // The name `name` in the folder.
    std::string operator/(const std::string& name) const { return m_path + kSeparator + name; }

#if defined(_WIN32)
    static constexpr char kSeparator = '\\';
#else
    static constexpr char kSeparator = '/';
#endif

private:
    std::string m_path;
};
