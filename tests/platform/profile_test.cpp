/*
 * Drives the ini-file store through its reading, writing and deleting calls and compares the
 * file's exact bytes, its mode and the directory's listing with what is expected. A fixture points
 * XDG_CONFIG_HOME at a temporary directory, so the bare file name used in the calls and the path
 * that the tests prepare and read directly are one file. The tests go from plain round trips and
 * hand-written files through line ends, deletion and refused input to failed writes, things that
 * are not regular files, and leftover temporary copies. A parameterized suite runs a whole-section
 * write and the same change made key by key from equal starting files, and compares the results.
 */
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
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const kIni = "linkweir.ini";

// A path that leads nowhere gives 0, since the struct starts zeroed and the result of stat is not
// looked at; a test expecting a real mode then fails.
mode_t ModeOf(const std::string& path)
{
    struct stat info = {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Holds the directory and the environment that the tests share, with short forms of the store's
// calls bound to kIni. Every test gets a new instance, so no file carries over from one to the
// next.
class ProfileTest : public ::testing::Test {
protected:
    // From here on PrivateProfilePath(kIni) and IniPath() agree. A test that sets the variable
    // again in its own scope moves the store away from IniPath().
    void SetUp() override { m_config.Set(m_dir.c_str()); }

    // A test may have taken the write permission away.
    void TearDown() override { chmod(m_dir.c_str(), 0700); }

    std::string IniPath() const { return m_dir + "/" + kIni; }

    // "<default>" comes back when the key is not found, which an empty string could not tell from
    // an empty value. At most 1023 bytes fit, more than any value read here.
    std::string Get(const char* section, const char* key, const char* defaultValue = "<default>") const
    {
        char buffer[1024];
        int count = GetPrivateProfileString(section, key, defaultValue, buffer, sizeof buffer, kIni);
        return std::string(buffer, static_cast<size_t>(count));
    }

    // Static, so that a lambda without captures can call it, as saveHistory does further down.
    static BOOL Set(const char* section, const char* key, const char* value)
    {
        return WritePrivateProfileString(section, key, value, kIni);
    }

    // Names alone, in sorted order, so that a test can compare the directory with a fixed list and
    // see both missing and surplus files.
    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir m_temp;
    // Initialized from m_temp, so it has to stay declared below it.
    std::string m_dir = m_temp.Path();
    ScopedEnv m_config{"XDG_CONFIG_HOME", nullptr};
};

TEST(ProfilePathTest, FindsBareNamesInTheConfigDirectoryAndKeepsOthers)
{
    struct Case {
        const char* xdg;
        const char* name;
        std::string expected;
    };
    // The absolute form is required of XDG_CONFIG_HOME: "relative/cfg" is passed over for HOME
    // just like an unset or empty value. The variable has no say at all for a name that holds a
    // slash.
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
        // A new scope for each case; a null value stands for an unset variable.
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(PrivateProfilePath(c.name), c.expected)
            << "XDG_CONFIG_HOME=" << (c.xdg ? c.xdg : "(unset)") << " name=" << (c.name ? c.name : "(null)");
    }
}

TEST_F(ProfileTest, FirstWriteCreatesThePrivateDirectoryAndFile)
{
    std::string config = m_dir + "/not/yet";
    // Moves the store from the fixture's directory to one that does not exist yet, for this test
    // alone.
    ScopedEnv xdg("XDG_CONFIG_HOME", config.c_str());

    ASSERT_EQ(Set("dirs", "Entry1", "C:\\A.HTM"), TRUE);
    ASSERT_EQ(Set("dirs", "Entry2", "/home/someone/b.html"), TRUE);

    std::string path = config + "/" + kIni;
    // The second key joins the section that the first write made, with no second header and no
    // blank line between them.
    EXPECT_EQ(ReadBytes(path), "[dirs]\nEntry1=C:\\A.HTM\nEntry2=/home/someone/b.html\n");
    EXPECT_EQ(ModeOf(config), 0700u);
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(Get("dirs", "Entry1"), "C:\\A.HTM");
    EXPECT_EQ(Get("dirs", "Entry2"), "/home/someone/b.html");
}

TEST_F(ProfileTest, ValuesComeBackByteForByte)
{
    // Each value could be mistaken for syntax if it stood alone on a line; after the first "=" it
    // is plain text. The lone \xE9 is not valid UTF-8, so bytes must pass through without being
    // decoded.
    const std::string values[] = {
        "C:\\A.HTM",
        "a=b=c",
        "blanks \t inside",
        "\"quoted\"",
        "; not a comment",
        "[not a section]",
        "8-bit caf\xE9 \xC3\xA9",
        "",
    };
    for (const std::string& value : values) {
        ASSERT_EQ(Set("dirs", "Entry1", value.c_str()), TRUE) << value;
        // The empty value has to come back as empty, not as the default.
        EXPECT_EQ(Get("dirs", "Entry1"), value);
        EXPECT_EQ(ReadBytes(IniPath()), "[dirs]\nEntry1=" + value + "\n");
    }
}

TEST_F(ProfileTest, ReadsAHandWrittenFileAsItStands)
{
    WriteBytes(IniPath(),
        "[dirs]\n"
        "Entry1=C:\\A.HTM\n"
        "  Entry2 \t=  spaced value \t\n"
        "Entry3=x=y\n"
        "Entry7 = /as/other/tools/write/it\n"
        "Entry8=\t \n"
        ";Entry4=commented out\n"
        "Entry5\n"
        "Entry1=second Entry1 is shadowed\n"
        "[ other ]\n"
        "Entry6=last line without a line end");

    struct Case {
        const char* section;
        const char* key;
        std::string expected;
    };
    // The first of two equal keys wins. A line without "=" is no key, and one that begins with ";"
    // is not found with the semicolon or without it. A key belongs to the section above it, so
    // Entry6 is found in "other" alone, whose header is matched without its inner blanks.
    const Case cases[] = {
        {"dirs", "Entry1", "C:\\A.HTM"},
        // Blanks around the key and the value do not count.
        {"dirs", "Entry2", "spaced value"},
        {"dirs", " Entry2 ", "spaced value"},
        {"dirs", "Entry7", "/as/other/tools/write/it"},
        {"dirs", "Entry8", ""},
        {"dirs", "Entry3", "x=y"},
        {"dirs", "Entry4", "<default>"},
        {"dirs", ";Entry4", "<default>"},
        {"dirs", "Entry5", "<default>"},
        {"dirs", "Entry6", "<default>"},
        {"other", "Entry6", "last line without a line end"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.section, c.key), c.expected) << "[" << c.section << "] " << c.key;
}

TEST_F(ProfileTest, SectionsAndKeysMatchWithoutLetterCase)
{
    WriteBytes(IniPath(), "[DiRs]\nENTRY1=a\n");

    EXPECT_EQ(Get("dirs", "entry1"), "a");
    EXPECT_EQ(Get("DIRS", "Entry1"), "a");
    // Names must match over their whole length: "dirs2" begins like the section and "Entry10" like
    // the key, and neither is found.
    EXPECT_EQ(Get("dirs2", "Entry1"), "<default>");
    EXPECT_EQ(Get("dirs", "Entry10"), "<default>");

    // The existing line and header are reused, in their own spelling.
    ASSERT_EQ(Set("dirs", "entry1", "b"), TRUE);
    ASSERT_EQ(Set("DIRS", "Entry2", "c"), TRUE);
    EXPECT_EQ(ReadBytes(IniPath()), "[DiRs]\nENTRY1=b\nEntry2=c\n");
}

TEST_F(ProfileTest, MissingFileSectionOrKeyGivesTheDefault)
{
    struct Case {
        const char* what;
        std::optional<std::string> content;
    };
    // Different ways of not finding the key, all with the same answer. In the last one the key
    // does stand in the file, but above the first header, so it is not part of [dirs].
    const Case cases[] = {
        {"no file", std::nullopt},
        {"empty file", ""},
        {"other section only", "[other]\nEntry1=x\n"},
        {"key missing", "[dirs]\nEntry2=x\n"},
        {"key before any section", "Entry1=x\n[dirs]\n"},
    };
    for (const Case& c : cases) {
        // The case without a file needs the one from the case before gone; removing a missing file
        // is no error.
        fs::remove(IniPath());
        if (c.content)
            WriteBytes(IniPath(), *c.content);
        EXPECT_EQ(Get("dirs", "Entry1", "fallback"), "fallback") << c.what;
        // A null default works like an empty one.
        EXPECT_EQ(Get("dirs", "Entry1", nullptr), "") << c.what;
        EXPECT_EQ(Get("dirs", "Entry1", ""), "") << c.what;
    }
}

TEST_F(ProfileTest, CopiesAtMostSizeMinusOneBytesAndNeverOverruns)
{
    WriteBytes(IniPath(), "[dirs]\nEntry1=0123456789\n");

    struct Case {
        const char* key;
        int size;
        std::string expected;
    };
    // The size counts the closing NUL: 4 leaves room for "012", 10 for nine digits, and 11 is the
    // first that holds all ten.
    const Case cases[] = {
        {"Entry1", 1, ""},
        {"Entry1", 4, "012"},
        {"Entry1", 10, "012345678"},
        {"Entry1", 11, "0123456789"},
        {"Entry1", 16, "0123456789"},
        {"Missing", 4, "abc"}, // the default is cut the same way
    };
    for (const Case& c : cases) {
        char buffer[32];
        // Filled with a mark that is in none of the strings, so that a byte written beyond the
        // given size can be seen.
        std::fill(std::begin(buffer), std::end(buffer), '#');
        // Only c.size is passed on, though the buffer holds 32 bytes, which leaves room to catch
        // an overrun without harm.
        int count = GetPrivateProfileString("dirs", c.key, "abcdef", buffer, c.size, kIni);
        ASSERT_EQ(count, static_cast<int>(c.expected.size())) << c.key << " size " << c.size;
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(count)), c.expected);
        EXPECT_EQ(buffer[count], '\0');
        EXPECT_TRUE(std::all_of(buffer + c.size, std::end(buffer), [](char b) { return b == '#'; }))
            << "wrote past " << c.size << " bytes";
    }

    // With no room even for the NUL nothing may be written, so the buffer is compared whole and
    // not as a C string.
    for (int size : {0, -1}) {
        char buffer[4] = {'#', '#', '#', '#'};
        EXPECT_EQ(GetPrivateProfileString("dirs", "Entry1", "", buffer, size, kIni), 0);
        EXPECT_EQ(std::string(buffer, 4), "####");
    }
    EXPECT_EQ(GetPrivateProfileString("dirs", "Entry1", "", nullptr, 16, kIni), 0);
}

TEST_F(ProfileTest, CrLfFileIsReadAndRewrittenWithCrLf)
{
    // The last line has no line end, so a key added after it must first end that line, and in the
    // file's own style.
    WriteBytes(IniPath(),
        "; saved by the old program\r\n"
        "[dirs]\r\n"
        "Entry1=C:\\A.HTM\r\n"
        "Entry2=C:\\B.HTM");

    EXPECT_EQ(Get("dirs", "Entry1"), "C:\\A.HTM");
    EXPECT_EQ(Get("dirs", "Entry2"), "C:\\B.HTM");

    // Three kinds of edit, each with its own way to choose a line end: a value replaced, a key
    // added to its section, and a section added with an empty line before it.
    ASSERT_EQ(Set("dirs", "Entry1", "C:\\NEW.HTM"), TRUE);
    ASSERT_EQ(Set("dirs", "Entry3", "C:\\C.HTM"), TRUE);
    ASSERT_EQ(Set("other", "Key", "v"), TRUE);
    EXPECT_EQ(ReadBytes(IniPath()),
        "; saved by the old program\r\n"
        "[dirs]\r\n"
        "Entry1=C:\\NEW.HTM\r\n"
        "Entry2=C:\\B.HTM\r\n"
        "Entry3=C:\\C.HTM\r\n"
        "\r\n"
        "[other]\r\n"
        "Key=v\r\n");
}

TEST_F(ProfileTest, RewriteLeavesEveryOtherLineAsItWas)
{
    // Mixes what a parser might tidy up: a key above any section, indented keys, one line ended by
    // CR LF among LF ones, notes, and a line without "=".
    const std::string before =
        "; Linkweir settings\n"
        "orphan=before any section\n"
        "\n"
        "[Window]\n"
        "  Left = 10\n"
        "Top=20\r\n"
        "\n"
        "[dirs]\n"
        "  Entry1 = C:\\OLD.HTM\n"
        "# a note\n"
        "Entry2=C:\\B.HTM\n"
        "\n"
        "; about the next section\n"
        "[Other]\n"
        "Entry1=not ours\n"
        "a line without an equals sign\n"
        "\tindented=kept\n";
    WriteBytes(IniPath(), before);

    ASSERT_EQ(Set("dirs", "Entry1", "C:\\NEW.HTM"), TRUE);
    ASSERT_EQ(Set("dirs", "Entry3", "C:\\C.HTM"), TRUE);

    std::string expected = before;
    // The 21 bytes are the old line without its line end. Whatever stands up to the "=" is kept,
    // indentation included; what follows is replaced together with the blank after the "=".
    expected.replace(expected.find("  Entry1 = C:\\OLD.HTM"), 21, "  Entry1 =C:\\NEW.HTM");
    // 16 is the length of the Entry2 line with its LF. The new key goes right after the section's
    // last key, ahead of the empty line and the note that lead to [Other].
    expected.insert(expected.find("Entry2=C:\\B.HTM\n") + 16, "Entry3=C:\\C.HTM\n");
    EXPECT_EQ(ReadBytes(IniPath()), expected);
    EXPECT_EQ(Get("Other", "Entry1"), "not ours");
}

TEST_F(ProfileTest, AddingAfterAFinalLineWithoutLineEndEndsThatLine)
{
    WriteBytes(IniPath(), "[dirs]\nEntry1=a");
    ASSERT_EQ(Set("dirs", "Entry2", "b"), TRUE);
    EXPECT_EQ(ReadBytes(IniPath()), "[dirs]\nEntry1=a\nEntry2=b\n");

    // The unfinished line gets its end first, then an empty line sets the new section apart.
    WriteBytes(IniPath(), "[other]\nk=v");
    ASSERT_EQ(Set("dirs", "Entry1", "a"), TRUE);
    EXPECT_EQ(ReadBytes(IniPath()), "[other]\nk=v\n\n[dirs]\nEntry1=a\n");
}

TEST_F(ProfileTest, DeletingASectionRemovesItsHeaderAndAllItsLines)
{
    // The section occurs twice, in different case. All the lines up to the next header belong to
    // it, so its note and the empty line after it go too, while the empty line above [dirs] is
    // part of [a] and stays.
    WriteBytes(IniPath(),
        "[a]\nk=1\n\n"
        "[dirs]\nEntry1=x\n; note\n\n"
        "[b]\nk=2\n"
        "[DIRS]\nEntry9=stale\n");

    // Were just the first copy deleted, the second would come to light and Entry9 would be found
    // again.
    ASSERT_EQ(Set("dirs", nullptr, nullptr), TRUE);
    EXPECT_EQ(ReadBytes(IniPath()), "[a]\nk=1\n\n[b]\nk=2\n");
    EXPECT_EQ(Get("dirs", "Entry9"), "<default>");

    ASSERT_EQ(Set("missing", nullptr, nullptr), TRUE);
    EXPECT_EQ(ReadBytes(IniPath()), "[a]\nk=1\n\n[b]\nk=2\n");
}

TEST_F(ProfileTest, DeletingAKeyRemovesOnlyItsLines)
{
    // Both spellings of the key go. Removing one alone would uncover the other, and the next read
    // would return "dup".
    WriteBytes(IniPath(), "[dirs]\nEntry1=a\nEntry2=b\nentry2=dup\n[other]\nEntry2=c\n");

    ASSERT_EQ(Set("dirs", "ENTRY2", nullptr), TRUE);
    EXPECT_EQ(ReadBytes(IniPath()), "[dirs]\nEntry1=a\n[other]\nEntry2=c\n");
    EXPECT_EQ(Get("dirs", "Entry2"), "<default>");

    // Deleting a key that is not there succeeds and leaves the bytes alone.
    ASSERT_EQ(Set("dirs", "Entry7", nullptr), TRUE);
    EXPECT_EQ(ReadBytes(IniPath()), "[dirs]\nEntry1=a\n[other]\nEntry2=c\n");
}

TEST_F(ProfileTest, DeletingFromAMissingFileCreatesNothing)
{
    std::string config = m_dir + "/absent";
    // Points the store at a directory that is not there, so that anything made by the two
    // deletions can be seen.
    ScopedEnv xdg("XDG_CONFIG_HOME", config.c_str());

    EXPECT_EQ(Set("dirs", nullptr, nullptr), TRUE);
    EXPECT_EQ(Set("dirs", "Entry1", nullptr), TRUE);
    EXPECT_FALSE(fs::exists(config));
}

// The history deletes its section and writes it anew at every save; the file
// must not gather blank lines or leftovers from one save to the next.
TEST_F(ProfileTest, RewritingAWholeSectionRepeatedlyIsStable)
{
    WriteBytes(IniPath(), "[other]\nk=v\n");
    // Deletes the section, then sets the keys from Entry1 upwards. ASSERT_EQ inside returns from
    // the lambda alone; the file comparison after each call still runs.
    auto saveHistory = [](const std::vector<std::string>& names) {
        ASSERT_EQ(Set("dirs", nullptr, nullptr), TRUE);
        for (size_t i = 0; i < names.size(); ++i) {
            std::string key = "Entry" + std::to_string(i + 1);
            ASSERT_EQ(Set("dirs", key.c_str(), names[i].c_str()), TRUE);
        }
    };

    saveHistory({"C:\\C.HTM", "C:\\B.HTM", "C:\\A.HTM"});
    EXPECT_EQ(ReadBytes(IniPath()), "[other]\nk=v\n\n[dirs]\nEntry1=C:\\C.HTM\nEntry2=C:\\B.HTM\nEntry3=C:\\A.HTM\n");
    // The empty line above [dirs] counts as part of [other], so it outlives the deletion. The next
    // save finds it there and adds no other. The shorter list must also leave no Entry3 behind.
    saveHistory({"C:\\A.HTM", "C:\\C.HTM"});
    EXPECT_EQ(ReadBytes(IniPath()), "[other]\nk=v\n\n[dirs]\nEntry1=C:\\A.HTM\nEntry2=C:\\C.HTM\n");
    EXPECT_EQ(Get("dirs", "Entry3"), "<default>");
    saveHistory({});
    // With no names the section stays deleted, and the one empty line is all that remains of it.
    EXPECT_EQ(ReadBytes(IniPath()), "[other]\nk=v\n\n");
}

TEST_F(ProfileTest, RefusesNamesAndValuesThatWouldNotReadBack)
{
    const std::string before = "[dirs]\nEntry1=a\n";
    WriteBytes(IniPath(), before);

    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each would change its meaning on the way back: a line break starts a new line, "a=b" with
    // "v" would read as key "a" with value "b=v", ";x" would be a note, and "]" would end the
    // header early. A name of blanks alone is as good as empty.
    const Case cases[] = {
        {"dirs", "Entry1", "two\nlines"},
        {"dirs", "Entry1", "carriage\rreturn"},
        // Blanks at either end of a value would be lost on reading.
        {"dirs", "Entry1", "  two leading spaces"},
        {"dirs", "Entry1", "\tleading tab"},
        {"dirs", "Entry1", "trailing blanks \t "},
        {"dirs", "a=b", "v"},
        {"dirs", "", "v"},
        {"dirs", " \t", "v"},
        {"dirs", "[x", "v"},
        {"dirs", ";x", "v"},
        {"", "Entry1", "v"},
        {"a]b", "Entry1", "v"},
        {"two\nlines", "Entry1", "v"},
        {nullptr, "Entry1", "v"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, kIni), FALSE)
            << (c.section ? c.section : "(null)") << " / " << c.key << " / " << c.value;
        // A refusal must leave the file exactly as it was, so it is read again after every case.
        EXPECT_EQ(ReadBytes(IniPath()), before);
        // The same pair, among good ones, stops a whole-section write.
        if (std::strchr(c.key, '='))
            continue;
        // Built with a NUL after each pair and one more to close the list, as in "Entry9=good",
        // NUL, "[x=v", NUL, NUL. A key with "=" was skipped above because within a pair the first
        // "=" is the divider, so "a=b=v" is a valid pair.
        std::string pairs = std::string("Entry9=good") + '\0' + c.key + "=" + c.value + '\0' + '\0';
        EXPECT_EQ(WritePrivateProfileSection(c.section, pairs.c_str(), kIni), FALSE)
            << (c.section ? c.section : "(null)") << " / " << c.key << " / " << c.value;
        // The good pair ahead of the bad one must not have been written either: it is the whole
        // section or nothing.
        EXPECT_EQ(ReadBytes(IniPath()), before);
    }
}

TEST_F(ProfileTest, RewriteKeepsTheFileModeAndLeavesNoTemporaryFile)
{
    WriteBytes(IniPath(), "[dirs]\nEntry1=a\n");
    // Chosen to differ from 0600, the mode of a file made from nothing.
    chmod(IniPath().c_str(), 0640);

    ASSERT_EQ(Set("dirs", "Entry1", "b"), TRUE);
    ASSERT_EQ(Set("dirs", "Entry2", "c"), TRUE);
    EXPECT_EQ(ModeOf(IniPath()), 0640u);
    // The listing shows that what a rewrite wrote on the way has been renamed or removed.
    EXPECT_EQ(Listing(), std::vector<std::string>{kIni});
}

TEST_F(ProfileTest, RewriteGoesThroughASymbolicLink)
{
    WriteBytes(m_dir + "/kept-elsewhere.ini", "[dirs]\nEntry1=a\n");
    fs::create_symlink("kept-elsewhere.ini", IniPath());

    ASSERT_EQ(Set("dirs", "Entry1", "b"), TRUE);
    // Both are checked, the link still being a link and its target holding the new value; either
    // alone could hold after a wrong rewrite.
    EXPECT_TRUE(fs::is_symlink(IniPath()));
    EXPECT_EQ(ReadBytes(m_dir + "/kept-elsewhere.ini"), "[dirs]\nEntry1=b\n");
}

using UnprivilegedProfileTest = ProfileTest;

TEST_F(UnprivilegedProfileTest, FailedRewriteInAReadOnlyDirectoryLeavesTheOriginal)
{
    // Stops the test when run as root, to whom the mode set below would be no obstacle.
    ASSERT_UNPRIVILEGED();
    const std::string before = "[dirs]\nEntry1=a\n";
    WriteBytes(IniPath(), before);
    ASSERT_EQ(chmod(m_dir.c_str(), 0500), 0);

    EXPECT_EQ(Set("dirs", "Entry1", "b"), FALSE);
    // Deleting is a rewrite as well and needs the directory just as much, so it has to report
    // failure too.
    EXPECT_EQ(Set("dirs", nullptr, nullptr), FALSE);
    EXPECT_EQ(ReadBytes(IniPath()), before);
    EXPECT_EQ(Listing(), std::vector<std::string>{kIni});
}

// The temporary file is made, but writing it fails; even root is held to a
// file-size limit. A child process keeps the limit away from the test run.
TEST_F(ProfileTest, FailedWriteOfTheNewFileLeavesTheOriginalAndNoTemporaryFile)
{
    const std::string before = "[dirs]\nEntry1=a\n";
    WriteBytes(IniPath(), before);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        // 64 bytes hold the original but not the 200 of the new value, so the write fails after
        // the temporary file has been made.
        rlimit limit = {64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string longValue(200, 'x');
        // The answer travels in the exit status, since a failed expectation in the child would not
        // reach the parent's results. _exit passes by the destructors that belong to the parent's
        // run.
        _exit(Set("dirs", "Entry1", longValue.c_str()) == FALSE ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not report failure";
    EXPECT_EQ(ReadBytes(IniPath()), before);
    // The child's temporary file must be gone as well, though the parent does nothing to remove
    // it.
    EXPECT_EQ(Listing(), std::vector<std::string>{kIni});
}

TEST_F(ProfileTest, PathThatIsNotAFileIsNeitherReadNorReplaced)
{
    fs::create_directory(IniPath());

    EXPECT_EQ(Set("dirs", "Entry1", "a"), FALSE);
    // Here a deletion fails as well: something stands at the path, unlike a missing file, where
    // deleting succeeds.
    EXPECT_EQ(Set("dirs", nullptr, nullptr), FALSE);
    EXPECT_TRUE(fs::is_directory(IniPath()));
    EXPECT_EQ(Get("dirs", "Entry1"), "<default>");
}

// Keys and values as a whole-section write takes them.
std::string Pairs(const std::vector<std::string>& values)
{
    std::string pairs;
    for (size_t i = 0; i < values.size(); ++i)
        pairs += "Entry" + std::to_string(i + 1) + "=" + values[i] + '\0';
    // The extra NUL closes the list: one value "/a" gives "Entry1=/a", NUL, NUL. With no values
    // the string is a single NUL, and c_str() adds the second.
    return pairs + '\0';
}

// One starting file and the content expected after the write. No value in `before` means that
// there is no file; "(no file)" in `after` means that none may be made.
struct SectionCase {
    const char* what;
    std::optional<std::string> before;
    std::vector<std::string> values;
    std::string after;
    // Keys set one by one see the file empty once the section is gone, and
    // lose a line-end style that only the section had.
    bool sameAsKeyByKey = true;
};

// What the case is, in the test's listed name.
void PrintTo(const SectionCase& c, std::ostream* out) { *out << c.what; }

// ProfileTest already brings the test base class, so the parameter comes from WithParamInterface;
// TestWithParam would bring that base in a second time.
class ProfileSectionWrite : public ProfileTest, public testing::WithParamInterface<SectionCase> { };

// One rewrite leaves what deleting the section and setting each key in turn
// leaves, save that a file holding nothing but the section keeps its line ends.
TEST_P(ProfileSectionWrite, LeavesWhatKeyByKeyWritesWouldInOneRewrite)
{
    const SectionCase& c = GetParam();
    // Puts the starting file back, or removes it, so that both ways of writing begin from the same
    // bytes.
    auto start = [&] {
        fs::remove(IniPath());
        if (c.before)
            WriteBytes(IniPath(), *c.before);
    };
    start();
    ASSERT_EQ(WritePrivateProfileSection("dirs", Pairs(c.values).c_str(), kIni), TRUE);
    // Optional, so that a missing file is not taken for an empty one.
    std::optional<std::string> whole = ReadBytes(IniPath());

    start();
    ASSERT_EQ(Set("dirs", nullptr, nullptr), TRUE);
    for (size_t i = 0; i < c.values.size(); ++i)
        ASSERT_EQ(Set("dirs", ("Entry" + std::to_string(i + 1)).c_str(), c.values[i].c_str()), TRUE);
    std::optional<std::string> keyByKey = ReadBytes(IniPath());

    // Checked against the written-out content first; the comparison with the key-by-key result
    // alone would pass if both were wrong in the same way.
    EXPECT_EQ(whole.value_or("(no file)"), c.after);
    if (c.sameAsKeyByKey) {
        EXPECT_EQ(whole, keyByKey);
    }
    // With nothing to write and no file to start from, the directory has to stay empty.
    EXPECT_EQ(Listing(), whole ? std::vector<std::string>{kIni} : std::vector<std::string>{});
}

// The old copies are dropped and the new section goes to the end. In "every copy goes" [DIRS] and
// [dirs] both vanish, [other] is left, and an empty line and the new section follow it. With the
// section alone there is nothing before it and so no empty line.
INSTANTIATE_TEST_SUITE_P(Files, ProfileSectionWrite, testing::Values(
    SectionCase { "no file", std::nullopt, { "/a", "/b" }, "[dirs]\nEntry1=/a\nEntry2=/b\n" },
    SectionCase { "no file, nothing to write", std::nullopt, {}, "(no file)" },
    SectionCase { "a longer section shrinks", "[dirs]\nEntry1=/x\nEntry2=/y\nEntry3=/z\n", { "/a" }, "[dirs]\nEntry1=/a\n" },
    SectionCase { "the section alone, written with blanks", "[ dirs ]\n Entry1 = /x \n", { "/a" }, "[dirs]\nEntry1=/a\n" },
    SectionCase { "every copy goes, the rest stays", "[DIRS]\nEntry9=/old\n\n[other]\nk=v\n[dirs]\nEntry1=/x\n",
        { "/a", "/b" }, "[other]\nk=v\n\n[dirs]\nEntry1=/a\nEntry2=/b\n" },
    SectionCase { "nothing to write removes it", "[other]\nk=v\n[dirs]\nEntry1=/x\n", {}, "[other]\nk=v\n" },
    SectionCase { "CR LF after the rest", "[other]\r\nk=v\r\n[dirs]\r\nEntry1=/x\r\n", { "/a" },
        "[other]\r\nk=v\r\n\r\n[dirs]\r\nEntry1=/a\r\n" },
    SectionCase { "CR LF file of the section alone", "[dirs]\r\n", { "/a", "/b" }, "[dirs]\r\nEntry1=/a\r\nEntry2=/b\r\n", false },
    SectionCase { "CR LF section alone with keys", "[dirs]\r\nEntry1=/x\r\n", { "/a" }, "[dirs]\r\nEntry1=/a\r\n", false },
    // Lines ended by a lone CR, the last one too, stay as they are.
    SectionCase { "lone CRs", "[other]\rk=v\r", { "/a" }, "[other]\rk=v\r\r[dirs]\rEntry1=/a\r" }));

TEST_F(ProfileTest, ALastLineEndingInALoneCrIsKeptAndEndsThere)
{
    const std::string before = "[other]\nk=v\r";
    WriteBytes(IniPath(), before);

    // A lone CR ends a line too, so it is not part of the value.
    EXPECT_EQ(Get("other", "k"), "v");
    ASSERT_EQ(Set("dirs", "Entry1", "/a"), TRUE);
    // The empty line before the new section ends with CR LF: after the lone
    // CR, LF alone would read back as part of it.
    EXPECT_EQ(ReadBytes(IniPath()), before + "\r\n[dirs]\nEntry1=/a\n");
    // As elsewhere, the empty line put before the section stays when the section goes.
    ASSERT_EQ(Set("dirs", nullptr, nullptr), TRUE);
    EXPECT_EQ(ReadBytes(IniPath()), before + "\r\n");
}

// An edit that brings a lone CR next to an empty line ended by LF must not
// let the two read back as one CR LF: every line, empty ones too, stays.
TEST_F(ProfileTest, ALoneCrBeforeAnEmptyLineDoesNotSwallowIt)
{
    // Splits the file by its own rule, apart from the store's: CR LF counts as one line end, a
    // lone CR or LF as one each. "a\r\nb" gives two lines, "a\r\r\nb" three.
    auto lines = [&] {
        std::string content = ReadBytes(IniPath()).value_or("");
        std::vector<std::string> found;
        for (size_t start = 0; start < content.size();) {
            size_t at = content.find_first_of("\r\n", start);
            // A last line without an end runs to the end of the content. That position is still
            // valid for compare, which then finds no CR LF.
            if (at == std::string::npos)
                at = content.size();
            found.push_back(content.substr(start, at - start));
            start = at + (content.compare(at, 2, "\r\n") == 0 ? 2 : 1);
        }
        return found;
    };
    // Ended by a lone CR like the header, the new line would sit right before the LF of an empty
    // line. The two would read as one CR LF, leaving four lines in place of five.
    WriteBytes(IniPath(), "[dirs]\rx=1\n\n\n");
    ASSERT_EQ(Set("dirs", "k", "v"), TRUE);
    EXPECT_EQ(lines(), (std::vector<std::string> { "[dirs]", "x=1", "k=v", "", "" }));

    // Taking out "k=v" with its LF brings the header's CR up against the LF of the empty line,
    // which would then be lost without some change to the line ends.
    WriteBytes(IniPath(), "[dirs]\rk=v\n\nx=1\n");
    ASSERT_EQ(Set("dirs", "k", nullptr), TRUE);
    EXPECT_EQ(lines(), (std::vector<std::string> { "[dirs]", "", "x=1" }));
    EXPECT_EQ(Get("dirs", "x"), "1");
}

// Neither read nor replaced, by either kind of write; the thing in the
// file's place stays what it was.
TEST_F(ProfileTest, OnlyARegularFileIsReadOrReplaced)
{
    struct Case {
        const char* what;
        std::function<void()> make;
        fs::file_type type;
    };
    // The things themselves and links to them both occur, because a check that does not follow
    // links would see nothing but a link. The dangling link must not be used to create its target
    // either.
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
        // Added at run time, since mknod for a device fails without root's rights.
        cases.push_back({ "a link to a device", [&] {
            mknod((m_dir + "/null").c_str(), S_IFCHR | 0600, makedev(1, 3));
            fs::create_symlink("null", IniPath());
        }, fs::file_type::symlink });
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the directory between cases; otherwise making the next thing under the same name
        // would fail.
        for (const auto& entry : fs::directory_iterator(m_dir))
            fs::remove_all(entry.path());
        c.make();
        std::vector<std::string> listing = Listing();

        // Reading a pipe that nobody writes to would block, so getting the default back also shows
        // that it was not opened in the waiting way.
        EXPECT_EQ(Get("dirs", "Entry1"), "<default>");
        EXPECT_EQ(Set("dirs", "Entry1", "/a"), FALSE);
        EXPECT_EQ(WritePrivateProfileSection("dirs", Pairs({ "/a" }).c_str(), kIni), FALSE);
        // Where nothing can be read there is nothing to delete either.
        Set("dirs", nullptr, nullptr);
        // Asks about the name itself, without following it, so a link swapped for a file would be
        // seen.
        EXPECT_EQ(fs::symlink_status(IniPath()).type(), c.type);
        EXPECT_EQ(Listing(), listing);
    }
}

TEST_F(ProfileTest, StaleCopiesAreRemovedAndNothingElse)
{
    WriteBytes(IniPath(), "[dirs]\nEntry1=/a\n");
    // Near misses: an ending of five characters, one of six with an underscore, another file's
    // copy, and a name without the ".tmp-" part. The settings file itself is in the list as well.
    const std::vector<std::string> kept = {
        kIni,
        "linkweir.ini.backup",     // the user's own
        "linkweir.ini.tmp-short",  // not one of ours
        "linkweir.ini.tmp-ab_d12",
        "other.ini.tmp-AbC123",
    };
    for (const std::string& name : kept)
        if (name != kIni)
            WriteBytes(m_dir + "/" + name, "x");
    // A half-written copy and an empty one both go, whatever they hold; their endings are six
    // letters or digits.
    WriteBytes(m_dir + "/linkweir.ini.tmp-AbC123", "[dirs]\nEntry1=/half");
    WriteBytes(m_dir + "/linkweir.ini.tmp-zz9Q0x", "");
    // "folder" also has six letters, so the name fits the pattern; it stays because it is a
    // directory.
    fs::create_directory(m_dir + "/linkweir.ini.tmp-folder");

    RemoveStalePrivateProfileCopies(kIni);

    std::vector<std::string> expected = kept;
    expected.push_back("linkweir.ini.tmp-folder");
    // Sorted again to match the order in which Listing() returns the names.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(), expected);
    EXPECT_EQ(ReadBytes(IniPath()), "[dirs]\nEntry1=/a\n");
}

TEST_F(ProfileTest, StaleCopiesAreLookedForBesideTheFileALinkLeadsTo)
{
    fs::create_directory(m_dir + "/real");
    WriteBytes(m_dir + "/real/kept.ini", "[dirs]\nEntry1=/a\n");
    WriteBytes(m_dir + "/real/kept.ini.tmp-AbC123", "half");
    // The store is called with the link's name, while the leftover is named after the real file
    // and lies in another directory, so the link has to be resolved before the search.
    fs::create_symlink("real/kept.ini", IniPath());

    RemoveStalePrivateProfileCopies(kIni);

    EXPECT_FALSE(fs::exists(m_dir + "/real/kept.ini.tmp-AbC123"));
    EXPECT_EQ(ReadBytes(IniPath()), "[dirs]\nEntry1=/a\n");
}

} // namespace
