/*
 * Writes settings through the profile calls, then checks them by reading them back and by
 * comparing the file's exact bytes. Directory listings show which files a rewrite or a clean-up
 * leaves behind. Most of the tests work in a temporary folder; the one for bare names has to use
 * the real %APPDATA% and removes the file it made there.
 */
#include "platform/profile.h"
#include "windows_temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <process.h>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// "(none)" comes back for a missing key, which sets it apart from an empty value. The buffer holds
// 63 characters and the NUL, enough for the values used here.
std::string Setting(LPCSTR section, LPCSTR key, const std::string& file)
{
    char value[64] = {};
    GetPrivateProfileString(section, key, "(none)", value, sizeof value, file.c_str());
    return value;
}

// A name without a folder is the user's own settings file under %APPDATA%,
// in a folder of the program's that the first write makes.
TEST(WindowsProfileStore, ABareNameLivesInTheUsersApplicationData)
{
    const char* appData = std::getenv("APPDATA");
    ASSERT_TRUE(appData && *appData);
    // The process id keeps test runs at the same time off each other's file.
    std::string name = "linkweir-test-" + std::to_string(_getpid()) + ".ini";
    fs::path expected = fs::u8path(appData) / "Linkweir" / name;
    EXPECT_EQ(fs::u8path(PrivateProfilePath(name.c_str())), expected);

    ASSERT_TRUE(WritePrivateProfileString("Recent File List", "File1", "C:\\Bookmarks\\\xc3\xa4.htm", name.c_str()));
    // A file made new gets plain LF line ends, and the UTF-8 bytes of the value go in unchanged.
    EXPECT_EQ(ReadAll(expected), "[Recent File List]\nFile1=C:\\Bookmarks\\\xc3\xa4.htm\n");
    // Section and key are found whatever their case.
    EXPECT_EQ(Setting("recent file list", "FILE1", name), "C:\\Bookmarks\\\xc3\xa4.htm");
    // A null key removes the whole section, so File1 goes with it.
    ASSERT_TRUE(WritePrivateProfileString("Recent File List", nullptr, nullptr, name.c_str()));
    EXPECT_EQ(Setting("Recent File List", "File1", name), "(none)");
    fs::remove(expected);
}

TEST(WindowsProfileStore, ARewriteKeepsTheFilesLinesAndLeavesNoCopy)
{
    WindowsTempDir temp;
    std::string file = temp / "linkweir.ini";
    {
        // Binary, or each \r\n would be written as \r\r\n. The block closes the stream, so the
        // bytes are on file before the rewrite.
        std::ofstream out(fs::u8path(file), std::ios::binary);
        out << "; mine\r\n[Other]\r\nKeep=1\r\n";
    }
    ASSERT_TRUE(WritePrivateProfileString("Recent File List", "File1", "a.htm", file.c_str()));
    // The added lines take the CRLF ends the file already has, and an empty line sets the new
    // section off from the old.
    EXPECT_EQ(ReadAll(fs::u8path(file)), "; mine\r\n[Other]\r\nKeep=1\r\n\r\n[Recent File List]\r\nFile1=a.htm\r\n");
    // Comparing the whole listing catches a leftover copy under whatever name it has.
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(temp.Path()))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, std::set<std::string> { "linkweir.ini" });
}

// A folder, or a device, in the file's place is never written.
TEST(WindowsProfileStore, OnlyAnOrdinaryFileIsReplaced)
{
    WindowsTempDir temp;
    std::string folder = temp / "linkweir.ini";
    fs::create_directory(fs::u8path(folder));
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", folder.c_str()));
    EXPECT_EQ(Setting("S", "K", folder), "(none)");
    EXPECT_TRUE(fs::is_directory(fs::u8path(folder)));
    // The null device would swallow a write and report success, so the refusal has to show in the
    // result.
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", "\\\\.\\NUL"));
    // A folder given in the name isn't made, unlike the program's own folder for a bare name.
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", (temp / "no-such-folder\\linkweir.ini").c_str()));
}

TEST(WindowsProfileStore, StaleCopiesGoAndTheUsersOwnFilesStay)
{
    WindowsTempDir temp;
    std::string file = temp / "linkweir.ini";
    // A copy is the file's name in any case, then ".tmp-" and six characters. "Ab12Cd" and
    // "zz99ZZ" fit and go; "short" has five and stays, as does the copy that belongs to other.ini.
    for (const char* name : { "linkweir.ini", "linkweir.ini.tmp-Ab12Cd", "LINKWEIR.INI.tmp-zz99ZZ", "linkweir.ini.backup",
             "linkweir.ini.tmp-short", "other.ini.tmp-Ab12Cd" })
        std::ofstream(temp.Path() / name) << "x";
    RemoveStalePrivateProfileCopies(file.c_str());
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(temp.Path()))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string> { "linkweir.ini", "linkweir.ini.backup", "linkweir.ini.tmp-short", "other.ini.tmp-Ab12Cd" }));
}

}
