// What the settings files' store does on Windows beyond what
// tests/platform/profile_test.cpp asks of every system: where a bare name is
// kept, names that match without letter case, and devices in the file's
// place.

#include "platform/profile.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <process.h>

namespace fs = std::filesystem;

namespace {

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
    std::string name = "linkweir-test-" + std::to_string(_getpid()) + ".ini";
    fs::path expected = fs::u8path(appData) / "Linkweir" / name;
    EXPECT_EQ(fs::u8path(PrivateProfilePath(name.c_str())), expected);

    ASSERT_TRUE(WritePrivateProfileString("Recent File List", "File1", "C:\\Bookmarks\\\xc3\xa4.htm", name.c_str()));
    auto bytes = expected.u8string();
    EXPECT_EQ(ReadBytes(std::string(bytes.begin(), bytes.end())), "[Recent File List]\nFile1=C:\\Bookmarks\\\xc3\xa4.htm\n");
    EXPECT_EQ(Setting("recent file list", "FILE1", name), "C:\\Bookmarks\\\xc3\xa4.htm");
    ASSERT_TRUE(WritePrivateProfileString("Recent File List", nullptr, nullptr, name.c_str()));
    EXPECT_EQ(Setting("Recent File List", "File1", name), "(none)");
    fs::remove(expected);
}

// A device under the file's name is never written.
TEST(WindowsProfileStore, ADeviceIsNotReplaced)
{
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", "\\\\.\\NUL"));
}

// Names on Windows match without letter case: a copy a crash left under
// the name in other letters is the settings file's too.
TEST(WindowsProfileStore, StaleCopiesAreFoundWhateverTheirLetterCase)
{
    TempDir temp;
    std::string file = temp / "linkweir.ini";
    for (const char* name : { "linkweir.ini", "LINKWEIR.INI.tmp-zz99ZZ", "Linkweir.ini.Backup" })
        WriteBytes(temp / name, "x");
    RemoveStalePrivateProfileCopies(file.c_str());
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(fs::u8path(temp.Path())))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string> { "linkweir.ini", "Linkweir.ini.Backup" }));
}

}
