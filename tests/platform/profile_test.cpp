// The settings files as the program relies on them, on every system: the
// lines the layer writes and reads back, over each system's store. Built
// into the Linux tests and into the Windows tests run under Wine; what only
// one system's store does is tested beside it
// (posix_profile_store_test.cpp, tests/windows/profile_store_test.cpp).

#include "platform/profile.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kIniName = "linkweir.ini";

// A settings file named in full, in a folder of the test's own.
class ProfileTest : public ::testing::Test {
protected:
    const char* Ini() const { return m_ini.c_str(); }
    std::string IniPath() const { return m_ini; }

    std::string Get(const char* section, const char* key, const char* defaultValue = "<default>") const
    {
        char buffer[1024];
        int count = GetPrivateProfileString(section, key, defaultValue, buffer, sizeof buffer, Ini());
        return std::string(buffer, static_cast<size_t>(count));
    }

    BOOL Set(const char* section, const char* key, const char* value) const
    {
        return WritePrivateProfileString(section, key, value, Ini());
    }

    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fs::u8path(m_temp.Path())))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir m_temp;
    std::string m_ini = m_temp / kIniName;
};

TEST_F(ProfileTest, ValuesComeBackByteForByte)
{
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
    const Case cases[] = {
        {"no file", std::nullopt},
        {"empty file", ""},
        {"other section only", "[other]\nEntry1=x\n"},
        {"key missing", "[dirs]\nEntry2=x\n"},
        {"key before any section", "Entry1=x\n[dirs]\n"},
    };
    for (const Case& c : cases) {
        fs::remove(IniPath());
        if (c.content)
            WriteBytes(IniPath(), *c.content);
        EXPECT_EQ(Get("dirs", "Entry1", "fallback"), "fallback") << c.what;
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
        std::fill(std::begin(buffer), std::end(buffer), '#');
        int count = GetPrivateProfileString("dirs", c.key, "abcdef", buffer, c.size, Ini());
        ASSERT_EQ(count, static_cast<int>(c.expected.size())) << c.key << " size " << c.size;
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(count)), c.expected);
        EXPECT_EQ(buffer[count], '\0');
        EXPECT_TRUE(std::all_of(buffer + c.size, std::end(buffer), [](char b) { return b == '#'; }))
            << "wrote past " << c.size << " bytes";
    }

    for (int size : {0, -1}) {
        char buffer[4] = {'#', '#', '#', '#'};
        EXPECT_EQ(GetPrivateProfileString("dirs", "Entry1", "", buffer, size, Ini()), 0);
        EXPECT_EQ(std::string(buffer, 4), "####");
    }
    EXPECT_EQ(GetPrivateProfileString("dirs", "Entry1", "", nullptr, 16, Ini()), 0);
}

TEST_F(ProfileTest, CrLfFileIsReadAndRewrittenWithCrLf)
{
    WriteBytes(IniPath(),
        "; saved by the old program\r\n"
        "[dirs]\r\n"
        "Entry1=C:\\A.HTM\r\n"
        "Entry2=C:\\B.HTM");

    EXPECT_EQ(Get("dirs", "Entry1"), "C:\\A.HTM");
    EXPECT_EQ(Get("dirs", "Entry2"), "C:\\B.HTM");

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
    expected.replace(expected.find("  Entry1 = C:\\OLD.HTM"), 21, "  Entry1 =C:\\NEW.HTM");
    expected.insert(expected.find("Entry2=C:\\B.HTM\n") + 16, "Entry3=C:\\C.HTM\n");
    EXPECT_EQ(ReadBytes(IniPath()), expected);
    EXPECT_EQ(Get("Other", "Entry1"), "not ours");
    // Written anew beside itself, it leaves no copy behind.
    EXPECT_EQ(Listing(), std::vector<std::string> { kIniName });
}

TEST_F(ProfileTest, AddingAfterAFinalLineWithoutLineEndEndsThatLine)
{
    WriteBytes(IniPath(), "[dirs]\nEntry1=a");
    ASSERT_EQ(Set("dirs", "Entry2", "b"), TRUE);
    EXPECT_EQ(ReadBytes(IniPath()), "[dirs]\nEntry1=a\nEntry2=b\n");

    WriteBytes(IniPath(), "[other]\nk=v");
    ASSERT_EQ(Set("dirs", "Entry1", "a"), TRUE);
    EXPECT_EQ(ReadBytes(IniPath()), "[other]\nk=v\n\n[dirs]\nEntry1=a\n");
}

TEST_F(ProfileTest, DeletingASectionRemovesItsHeaderAndAllItsLines)
{
    WriteBytes(IniPath(),
        "[a]\nk=1\n\n"
        "[dirs]\nEntry1=x\n; note\n\n"
        "[b]\nk=2\n"
        "[DIRS]\nEntry9=stale\n");

    ASSERT_EQ(Set("dirs", nullptr, nullptr), TRUE);
    EXPECT_EQ(ReadBytes(IniPath()), "[a]\nk=1\n\n[b]\nk=2\n");
    EXPECT_EQ(Get("dirs", "Entry9"), "<default>");

    ASSERT_EQ(Set("missing", nullptr, nullptr), TRUE);
    EXPECT_EQ(ReadBytes(IniPath()), "[a]\nk=1\n\n[b]\nk=2\n");
}

TEST_F(ProfileTest, DeletingAKeyRemovesOnlyItsLines)
{
    WriteBytes(IniPath(), "[dirs]\nEntry1=a\nEntry2=b\nentry2=dup\n[other]\nEntry2=c\n");

    ASSERT_EQ(Set("dirs", "ENTRY2", nullptr), TRUE);
    EXPECT_EQ(ReadBytes(IniPath()), "[dirs]\nEntry1=a\n[other]\nEntry2=c\n");
    EXPECT_EQ(Get("dirs", "Entry2"), "<default>");

    ASSERT_EQ(Set("dirs", "Entry7", nullptr), TRUE);
    EXPECT_EQ(ReadBytes(IniPath()), "[dirs]\nEntry1=a\n[other]\nEntry2=c\n");
}

// The history deletes its section and writes it anew at every save; the file
// must not gather blank lines or leftovers from one save to the next.
TEST_F(ProfileTest, RewritingAWholeSectionRepeatedlyIsStable)
{
    WriteBytes(IniPath(), "[other]\nk=v\n");
    auto saveHistory = [this](const std::vector<std::string>& names) {
        ASSERT_EQ(Set("dirs", nullptr, nullptr), TRUE);
        for (size_t i = 0; i < names.size(); ++i) {
            std::string key = "Entry" + std::to_string(i + 1);
            ASSERT_EQ(Set("dirs", key.c_str(), names[i].c_str()), TRUE);
        }
    };

    saveHistory({"C:\\C.HTM", "C:\\B.HTM", "C:\\A.HTM"});
    EXPECT_EQ(ReadBytes(IniPath()), "[other]\nk=v\n\n[dirs]\nEntry1=C:\\C.HTM\nEntry2=C:\\B.HTM\nEntry3=C:\\A.HTM\n");
    saveHistory({"C:\\A.HTM", "C:\\C.HTM"});
    EXPECT_EQ(ReadBytes(IniPath()), "[other]\nk=v\n\n[dirs]\nEntry1=C:\\A.HTM\nEntry2=C:\\C.HTM\n");
    EXPECT_EQ(Get("dirs", "Entry3"), "<default>");
    saveHistory({});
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
        EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, Ini()), FALSE)
            << (c.section ? c.section : "(null)") << " / " << c.key << " / " << c.value;
        EXPECT_EQ(ReadBytes(IniPath()), before);
        // The same pair, among good ones, stops a whole-section write.
        if (std::strchr(c.key, '='))
            continue;
        std::string pairs = std::string("Entry9=good") + '\0' + c.key + "=" + c.value + '\0' + '\0';
        EXPECT_EQ(WritePrivateProfileSection(c.section, pairs.c_str(), Ini()), FALSE)
            << (c.section ? c.section : "(null)") << " / " << c.key << " / " << c.value;
        EXPECT_EQ(ReadBytes(IniPath()), before);
    }
}

TEST_F(ProfileTest, PathThatIsNotAFileIsNeitherReadNorReplaced)
{
    fs::create_directory(fs::u8path(IniPath()));

    EXPECT_EQ(Set("dirs", "Entry1", "a"), FALSE);
    EXPECT_EQ(Set("dirs", nullptr, nullptr), FALSE);
    EXPECT_TRUE(fs::is_directory(fs::u8path(IniPath())));
    EXPECT_EQ(Get("dirs", "Entry1"), "<default>");
}

// Only the settings folder itself is made by a write; a file named in a
// folder that is not there is not written.
TEST_F(ProfileTest, AFileInAMissingFolderIsNotWritten)
{
    std::string elsewhere = m_temp / "no-such-folder" + TempDir::kSeparator + kIniName;
    EXPECT_EQ(WritePrivateProfileString("dirs", "Entry1", "a", elsewhere.c_str()), FALSE);
    EXPECT_EQ(Listing(), std::vector<std::string> {});
}

// Keys and values as a whole-section write takes them.
std::string Pairs(const std::vector<std::string>& values)
{
    std::string pairs;
    for (size_t i = 0; i < values.size(); ++i)
        pairs += "Entry" + std::to_string(i + 1) + "=" + values[i] + '\0';
    return pairs + '\0';
}

struct SectionCase {
    const char* what;
    std::optional<std::string> before;
    std::vector<std::string> values;
    std::string after;
    // Keys set one by one see the file empty once the section is gone, and
    // lose a line-end style that only the section had.
    bool sameAsKeyByKey = true;
};

std::ostream& operator<<(std::ostream& out, const SectionCase& c) { return out << c.what; }

class ProfileSectionWrite : public ProfileTest, public testing::WithParamInterface<SectionCase> { };

// One rewrite leaves what deleting the section and setting each key in turn
// leaves, save that a file holding nothing but the section keeps its line ends.
TEST_P(ProfileSectionWrite, LeavesWhatKeyByKeyWritesWouldInOneRewrite)
{
    const SectionCase& c = GetParam();
    auto start = [&] {
        fs::remove(IniPath());
        if (c.before)
            WriteBytes(IniPath(), *c.before);
    };
    start();
    ASSERT_EQ(WritePrivateProfileSection("dirs", Pairs(c.values).c_str(), Ini()), TRUE);
    std::optional<std::string> whole = ReadBytes(IniPath());

    start();
    ASSERT_EQ(Set("dirs", nullptr, nullptr), TRUE);
    for (size_t i = 0; i < c.values.size(); ++i)
        ASSERT_EQ(Set("dirs", ("Entry" + std::to_string(i + 1)).c_str(), c.values[i].c_str()), TRUE);
    std::optional<std::string> keyByKey = ReadBytes(IniPath());

    EXPECT_EQ(whole.value_or("(no file)"), c.after);
    if (c.sameAsKeyByKey) {
        EXPECT_EQ(whole, keyByKey);
    }
    EXPECT_EQ(Listing(), whole ? std::vector<std::string>{kIniName} : std::vector<std::string>{});
}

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

    EXPECT_EQ(Get("other", "k"), "v");
    ASSERT_EQ(Set("dirs", "Entry1", "/a"), TRUE);
    // The empty line before the new section ends with CR LF: after the lone
    // CR, LF alone would read back as part of it.
    EXPECT_EQ(ReadBytes(IniPath()), before + "\r\n[dirs]\nEntry1=/a\n");
    ASSERT_EQ(Set("dirs", nullptr, nullptr), TRUE);
    EXPECT_EQ(ReadBytes(IniPath()), before + "\r\n");
}

// An edit that brings a lone CR next to an empty line ended by LF must not
// let the two read back as one CR LF: every line, empty ones too, stays.
TEST_F(ProfileTest, ALoneCrBeforeAnEmptyLineDoesNotSwallowIt)
{
    auto lines = [&] {
        std::string content = ReadBytes(IniPath()).value_or("");
        std::vector<std::string> found;
        for (size_t start = 0; start < content.size();) {
            size_t at = content.find_first_of("\r\n", start);
            if (at == std::string::npos)
                at = content.size();
            found.push_back(content.substr(start, at - start));
            start = at + (content.compare(at, 2, "\r\n") == 0 ? 2 : 1);
        }
        return found;
    };
    WriteBytes(IniPath(), "[dirs]\rx=1\n\n\n");
    ASSERT_EQ(Set("dirs", "k", "v"), TRUE);
    EXPECT_EQ(lines(), (std::vector<std::string> { "[dirs]", "x=1", "k=v", "", "" }));

    WriteBytes(IniPath(), "[dirs]\rk=v\n\nx=1\n");
    ASSERT_EQ(Set("dirs", "k", nullptr), TRUE);
    EXPECT_EQ(lines(), (std::vector<std::string> { "[dirs]", "", "x=1" }));
    EXPECT_EQ(Get("dirs", "x"), "1");
}

TEST_F(ProfileTest, StaleCopiesAreRemovedAndNothingElse)
{
    WriteBytes(IniPath(), "[dirs]\nEntry1=/a\n");
    const std::vector<std::string> kept = {
        kIniName,
        "linkweir.ini.backup",     // the user's own
        "linkweir.ini.tmp-short",  // not one of ours
        "linkweir.ini.tmp-ab_d12",
        "other.ini.tmp-AbC123",
    };
    for (const std::string& name : kept)
        if (name != kIniName)
            WriteBytes(m_temp / name, "x");
    WriteBytes(m_temp / "linkweir.ini.tmp-AbC123", "[dirs]\nEntry1=/half");
    WriteBytes(m_temp / "linkweir.ini.tmp-zz9Q0x", "");
    fs::create_directory(fs::u8path(m_temp / "linkweir.ini.tmp-folder"));

    RemoveStalePrivateProfileCopies(Ini());

    std::vector<std::string> expected = kept;
    expected.push_back("linkweir.ini.tmp-folder");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(), expected);
    EXPECT_EQ(ReadBytes(IniPath()), "[dirs]\nEntry1=/a\n");
}

} // namespace
