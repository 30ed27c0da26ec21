// What the settings files' store does on a POSIX system beyond what
// profile_test.cpp asks of every system: where a bare name is kept, file
// modes, symbolic links, pipes and devices in the file's place, and writes
// that fail part of the way.

#include "platform/profile.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Without a slash in it, the name is looked up in the configuration directory, which the fixture
// turns to its own temporary one.
const char* const kIni = "linkweir.ini";

// stat follows a symbolic link, so the mode is that of the file it leads to. If there is no such
// file the zeroed struct gives 0, which matches none of the modes expected here.
mode_t ModeOf(const std::string& path)
{
    struct stat info = {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Gives each test an empty directory as XDG_CONFIG_HOME, so that the bare name kIni and IniPath()
// mean the same file. Tests can then prepare or inspect the file directly and reach it through the
// store as well.
class PosixProfileStore : public ::testing::Test {
protected:
    void SetUp() override { m_config.Set(m_dir.c_str()); }

    // A test may have taken the write permission away.
    void TearDown() override { chmod(m_dir.c_str(), 0700); }

    std::string IniPath() const { return m_dir + "/" + kIni; }

    // The marker default tells a missing key from one whose value is empty. The returned count
    // gives the string its length, so a wrong count shows as a wrong value.
    std::string Get(const char* section, const char* key, const char* defaultValue = "<default>") const
    {
        char buffer[1024];
        int count = GetPrivateProfileString(section, key, defaultValue, buffer, sizeof buffer, kIni);
        return std::string(buffer, static_cast<size_t>(count));
    }

    // A null value asks for the key to be deleted, and a null key for the whole section.
    static BOOL Set(const char* section, const char* key, const char* value)
    {
        return WritePrivateProfileString(section, key, value, kIni);
    }

    // Sorted, because a directory is listed in no set order. Comparing the whole listing also
    // reveals a temporary file left behind.
    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir m_temp;
    // Declared after m_temp because it is initialized from it.
    std::string m_dir = m_temp.Path();
    ScopedEnv m_config{"XDG_CONFIG_HOME", nullptr};
};

TEST(PosixProfilePath, FindsBareNamesInTheConfigDirectoryAndKeepsOthers)
{
    struct Case {
        const char* xdg;
        const char* name;
        std::string expected;
    };
    // Slashes at the end of XDG_CONFIG_HOME are dropped. Unset, empty or relative, it gives way to
    // .config under HOME. A name with a slash in it is kept as it stands, and an empty or null one
    // gives an empty path.
    const Case cases[] = {
        {"/cfg", "linkweir.ini", "/cfg/linkweir.ini"},
        {"/cfg//", "linkweir.ini", "/cfg/linkweir.ini"},
        {nullptr, "linkweir.ini", "/home/someone/.config/linkweir.ini"},
        {"", "linkweir.ini", "/home/someone/.config/linkweir.ini"},
        {"relative/cfg", "linkweir.ini", "/home/someone/.config/linkweir.ini"},
        {"/cfg", "sub/other.ini", "sub/other.ini"},
        {"/cfg", "/etc/other.ini", "/etc/other.ini"},
        {"/cfg", "", ""},
        {"/cfg", nullptr, ""},
    };
    ScopedEnv home("HOME", "/home/someone");
    for (const Case& c : cases) {
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(PrivateProfilePath(c.name), c.expected)
            << "XDG_CONFIG_HOME=" << (c.xdg ? c.xdg : "(unset)") << " name=" << (c.name ? c.name : "(null)");
    }
}

TEST_F(PosixProfileStore, FirstWriteCreatesThePrivateDirectoryAndFile)
{
    // Two levels are missing, so the first write has to make both directories before the file; the
    // second write finds them there.
    std::string config = m_dir + "/not/yet";
    ScopedEnv xdg("XDG_CONFIG_HOME", config.c_str());

    ASSERT_EQ(Set("dirs", "Entry1", "C:\\A.HTM"), TRUE);
    ASSERT_EQ(Set("dirs", "Entry2", "/home/someone/b.html"), TRUE);

    std::string path = config + "/" + kIni;
    EXPECT_EQ(ReadBytes(path), "[dirs]\nEntry1=C:\\A.HTM\nEntry2=/home/someone/b.html\n");
    EXPECT_EQ(ModeOf(config), 0700u);
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(Get("dirs", "Entry1"), "C:\\A.HTM");
    EXPECT_EQ(Get("dirs", "Entry2"), "/home/someone/b.html");
}

TEST_F(PosixProfileStore, DeletingFromAMissingFileCreatesNothing)
{
    std::string config = m_dir + "/absent";
    ScopedEnv xdg("XDG_CONFIG_HOME", config.c_str());

    // Having nothing to delete counts as success, yet it must not make the directory on the way.
    EXPECT_EQ(Set("dirs", nullptr, nullptr), TRUE);
    EXPECT_EQ(Set("dirs", "Entry1", nullptr), TRUE);
    EXPECT_FALSE(fs::exists(config));
}

TEST_F(PosixProfileStore, RewriteKeepsTheFileModeAndLeavesNoTemporaryFile)
{
    WriteBytes(IniPath(), "[dirs]\nEntry1=a\n");
    // Not the 0600 that a new file gets, so the mode can only have come from the file being
    // replaced.
    chmod(IniPath().c_str(), 0640);

    ASSERT_EQ(Set("dirs", "Entry1", "b"), TRUE);
    // The first write changes a line and this one adds a line; both have to keep the mode.
    ASSERT_EQ(Set("dirs", "Entry2", "c"), TRUE);
    EXPECT_EQ(ModeOf(IniPath()), 0640u);
    EXPECT_EQ(Listing(), std::vector<std::string>{kIni});
}

TEST_F(PosixProfileStore, RewriteGoesThroughASymbolicLink)
{
    WriteBytes(m_dir + "/kept-elsewhere.ini", "[dirs]\nEntry1=a\n");
    // The link's target is relative to the directory the link is in, not to the current one.
    fs::create_symlink("kept-elsewhere.ini", IniPath());

    ASSERT_EQ(Set("dirs", "Entry1", "b"), TRUE);
    // Putting a new file in place of the link itself would leave the settings in two places, with
    // the linked file out of date.
    EXPECT_TRUE(fs::is_symlink(IniPath()));
    EXPECT_EQ(ReadBytes(m_dir + "/kept-elsewhere.ini"), "[dirs]\nEntry1=b\n");
}

using UnprivilegedPosixProfileStore = PosixProfileStore;

TEST_F(UnprivilegedPosixProfileStore, FailedRewriteInAReadOnlyDirectoryLeavesTheOriginal)
{
    // Root is not held to directory permissions, so the writes below would succeed.
    ASSERT_UNPRIVILEGED();
    const std::string before = "[dirs]\nEntry1=a\n";
    WriteBytes(IniPath(), before);
    // 0500 still lets the file be found and read, but no name can be added to the directory or
    // replaced in it.
    ASSERT_EQ(chmod(m_dir.c_str(), 0500), 0);

    EXPECT_EQ(Set("dirs", "Entry1", "b"), FALSE);
    EXPECT_EQ(Set("dirs", nullptr, nullptr), FALSE);
    EXPECT_EQ(ReadBytes(IniPath()), before);
    EXPECT_EQ(Listing(), std::vector<std::string>{kIni});
}

// The temporary file is made, but writing it fails; even root is held to a
// file-size limit. A child process keeps the limit away from the test run.
TEST_F(PosixProfileStore, FailedWriteOfTheNewFileLeavesTheOriginalAndNoTemporaryFile)
{
    const std::string before = "[dirs]\nEntry1=a\n";
    WriteBytes(IniPath(), before);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        // The original takes 16 bytes and fits; the new content, with its value of 200 bytes,
        // comes to 215 and is cut off at 64.
        rlimit limit = {64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string longValue(200, 'x');
        // Exit status 0 means that the write reported failure as it should. _exit also keeps the
        // child from running the fixture's teardown on the directory it shares with the parent.
        _exit(Set("dirs", "Entry1", longValue.c_str()) == FALSE ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not report failure";
    EXPECT_EQ(ReadBytes(IniPath()), before);
    EXPECT_EQ(Listing(), std::vector<std::string>{kIni});
}

// Neither read nor replaced, by either kind of write; the thing in the
// file's place stays what it was.
TEST_F(PosixProfileStore, OnlyARegularFileIsReadOrReplaced)
{
    // A whole section of one key, and the NUL that ends it.
    const char kOnePair[] = "Entry1=/a\0";
    // `make` puts the thing at IniPath(), and `type` is what stands there without following links,
    // so it is symlink for all the link cases.
    struct Case {
        const char* what;
        std::function<void()> make;
        fs::file_type type;
    };
    // Opening a pipe to read waits for a writer, and here none ever comes: a store that opened it
    // in the ordinary way would hang rather than fail.
    std::vector<Case> cases = {
        { "a pipe", [&] { mkfifo(IniPath().c_str(), 0600); }, fs::file_type::fifo },
        { "a directory", [&] { fs::create_directory(IniPath()); }, fs::file_type::directory },
        { "a link to a pipe", [&] {
              mkfifo((m_dir + "/pipe").c_str(), 0600);
              fs::create_symlink("pipe", IniPath());
          }, fs::file_type::symlink },
        { "a link leading nowhere", [&] { fs::create_symlink("missing.ini", IniPath()); }, fs::file_type::symlink },
        { "a link to a directory", [&] {
              fs::create_directory(m_dir + "/folder");
              fs::create_symlink("folder", IniPath());
          }, fs::file_type::symlink },
    };
    // Only root can make a device node; it is the case seen in the field.
    if (geteuid() == 0) {
        cases.push_back({ "a link to a device", [&] {
            mknod((m_dir + "/null").c_str(), S_IFCHR | 0600, makedev(1, 3));
            fs::create_symlink("null", IniPath());
        }, fs::file_type::symlink });
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one directory, so what the last one made has to go first. remove_all
        // takes a link itself and not what it leads to.
        for (const auto& entry : fs::directory_iterator(m_dir))
            fs::remove_all(entry.path());
        c.make();
        // Taken once the case is set up, so a temporary file, or a missing.ini made through the
        // dangling link, shows as a difference.
        std::vector<std::string> listing = Listing();

        EXPECT_EQ(Get("dirs", "Entry1"), "<default>");
        EXPECT_EQ(Set("dirs", "Entry1", "/a"), FALSE);
        EXPECT_EQ(WritePrivateProfileSection("dirs", kOnePair, kIni), FALSE);
        // Where nothing can be read there is nothing to delete either.
        Set("dirs", nullptr, nullptr);
        // symlink_status does not follow the link, so a link replaced by a regular file is
        // noticed.
        EXPECT_EQ(fs::symlink_status(IniPath()).type(), c.type);
        EXPECT_EQ(Listing(), listing);
    }
}

TEST_F(PosixProfileStore, StaleCopiesAreLookedForBesideTheFileALinkLeadsTo)
{
    fs::create_directory(m_dir + "/real");
    WriteBytes(m_dir + "/real/kept.ini", "[dirs]\nEntry1=/a\n");
    // The leftover carries the name of the real file, kept.ini, and lies in its directory, since a
    // rewrite through a link works there. Looking beside the link would not find it.
    WriteBytes(m_dir + "/real/kept.ini.tmp-AbC123", "half");
    fs::create_symlink("real/kept.ini", IniPath());

    RemoveStalePrivateProfileCopies(kIni);

    EXPECT_FALSE(fs::exists(m_dir + "/real/kept.ini.tmp-AbC123"));
    EXPECT_EQ(ReadBytes(IniPath()), "[dirs]\nEntry1=/a\n");
}

} // namespace
