// The file calls as the program relies on them, on every system: these
// tests are built into the Linux tests and into the Windows tests run under
// Wine. What only one system's calls do is tested beside its backend
// (posix_file_calls_test.cpp, tests/windows/file_calls_test.cpp).

#include "platform/file.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

long Write(HFILE file, std::string_view bytes) { return _lwrite(file, bytes.data(), bytes.size()); }

fs::path Native(const std::string& name) { return fs::u8path(name); }

// The names in the folder, in the order the system lists them.
std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Native(folder))) {
        auto bytes = entry.path().filename().u8string();
        names.emplace_back(bytes.begin(), bytes.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Back in the current folder the test began in, whatever the test does.
class CurrentFolderKept {
public:
    ~CurrentFolderKept() { fs::current_path(m_old); }

private:
    fs::path m_old = fs::current_path();
};

class FileCalls : public ::testing::Test {
protected:
    TempDir m_temp;
};

constexpr FileOpenOptions kAppend = { .append = true };

TEST_F(FileCalls, FailedOpenReportsTheCErrorAndTheName)
{
    WriteBytes(m_temp / "existing.htm", "keep");
    fs::create_directory(Native(m_temp / "folder.htm"));
    struct Case {
        std::optional<std::string> name;
        UINT style;
        FileOpenOptions options;
        int error;
    };
    const Case cases[] = {
        { std::nullopt, OF_READWRITE, {}, ENOENT },
        { "", OF_CREATE, {}, ENOENT },
        { m_temp / "missing.htm", OF_READWRITE, {}, ENOENT },
        { m_temp / "missing.htm", OF_READWRITE, kAppend, ENOENT },
        { m_temp / "no" + TempDir::kSeparator + "such" + TempDir::kSeparator + "folder.htm", OF_CREATE, {}, ENOENT },
        { m_temp / "existing.htm", OF_CREATE, {}, EEXIST },
        { m_temp / "existing.htm", OF_CREATE, kAppend, EEXIST },
        // The list's record is opened only when it is a plain file: a folder
        // in its place is refused for what it is, so it is set aside.
        { m_temp / "folder.htm", OF_READWRITE, { .append = true, .plainFileOnly = true }, EISDIR },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.value_or("(null)"));
        OFSTRUCT info;
        info.nErrCode = 12345;
        EXPECT_EQ(OpenFile(c.name ? c.name->c_str() : nullptr, &info, c.style, c.options), HFILE_ERROR);
        EXPECT_EQ(info.nErrCode, c.error);
        EXPECT_STREQ(info.szPathName, c.name.value_or("").c_str());
    }
    EXPECT_EQ(ReadBytes(m_temp / "existing.htm"), "keep");
    EXPECT_TRUE(fs::is_directory(Native(m_temp / "folder.htm")));
}

// A folder under the bookmark file's name is no file to make: the save says
// it cannot open it.
TEST_F(FileCalls, AFolderIsNotTakenForAMissingFile)
{
    std::string folder = m_temp / "bookmarks.htm";
    fs::create_directory(Native(folder));
    OFSTRUCT info;
    EXPECT_EQ(OpenFile(folder.c_str(), &info, OF_READWRITE, kAppend), HFILE_ERROR);
    EXPECT_NE(info.nErrCode, 0);
    EXPECT_NE(info.nErrCode, ENOENT);
}

TEST_F(FileCalls, OverlongNameIsCutInsideTheRecord)
{
    struct Guarded {
        OFSTRUCT info;
        char guard[64];
    } record;
    std::fill(std::begin(record.guard), std::end(record.guard), '#');
    std::string name = m_temp / std::string(PATH_MAX + 100, 'a');

    EXPECT_EQ(OpenFile(name.c_str(), &record.info, OF_CREATE, {}), HFILE_ERROR);
    EXPECT_EQ(std::strlen(record.info.szPathName), sizeof record.info.szPathName - 1);
    EXPECT_EQ(name.compare(0, sizeof record.info.szPathName - 1, record.info.szPathName), 0);
    EXPECT_TRUE(std::all_of(std::begin(record.guard), std::end(record.guard), [](char b) { return b == '#'; }));
}

TEST_F(FileCalls, CreateNeverShortensAnExistingFile)
{
    std::string path = m_temp / "bookmarks.htm";
    WriteBytes(path, "<HR>\r\nkeep me");

    for (UINT style : { OF_READ, OF_WRITE, OF_READWRITE }) {
        for (bool append : { false, true }) {
            OFSTRUCT info;
            EXPECT_EQ(OpenFile(path.c_str(), &info, style | OF_CREATE, { .append = append }), HFILE_ERROR)
                << "style " << style << (append ? ", appending" : "");
            EXPECT_EQ(info.nErrCode, EEXIST);
        }
    }
    EXPECT_EQ(ReadBytes(path), "<HR>\r\nkeep me");
}

TEST_F(FileCalls, CreateMakesAnEmptyFileToWriteAndReadBack)
{
    std::string path = m_temp / "bookmarks.htm";
    OFSTRUCT info;
    HFILE file = OpenFile(path.c_str(), &info, OF_READ | OF_CREATE, {});
    ASSERT_NE(file, HFILE_ERROR) << std::strerror(info.nErrCode);
    EXPECT_EQ(fs::file_size(Native(path)), 0u);
    EXPECT_EQ(Write(file, "<HR>\r\n"), 6);
    char back[6] = {};
    EXPECT_EQ(_llseek(file, 0, 0), 0);
    EXPECT_EQ(_lread(file, back, sizeof back), 6);
    EXPECT_EQ(std::string_view(back, sizeof back), "<HR>\r\n");
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(ReadBytes(path), "<HR>\r\n");
}

// Every write of a file opened to append goes to the end, wherever the file
// ends by then: after a seek, and after another program's append.
TEST_F(FileCalls, AppendedWritesLandAtTheEndWhereverTheEndIs)
{
    std::string path = m_temp / "bookmarks.htm";
    WriteBytes(path, "head\n");
    OFSTRUCT info;
    HFILE file = OpenFile(path.c_str(), &info, OF_READWRITE, kAppend);
    ASSERT_NE(file, HFILE_ERROR);

    ASSERT_EQ(_llseek(file, 0, 0), 0);
    EXPECT_EQ(Write(file, "one\n"), 4);
    {
        std::ofstream other(Native(path), std::ios::binary | std::ios::app);
        other << "other\n";
    }
    const std::string_view pieces[] = { "two", "", "-", "three\n" };
    EXPECT_EQ(WriteGathered(file, pieces), 10);
    EXPECT_EQ(_llseek(file, 0, 2), 25);
    EXPECT_EQ(FlushToDisk(file), TRUE);
    EXPECT_EQ(_lclose(file), 0);

    EXPECT_EQ(ReadBytes(path), "head\none\nother\ntwo-three\n");
}

TEST_F(FileCalls, ReadWriteWritesAtTheSeekPosition)
{
    std::string path = m_temp / "bookmarks.htm";
    WriteBytes(path, "0123456789");
    OFSTRUCT info;
    HFILE file = OpenFile(path.c_str(), &info, OF_READWRITE);
    ASSERT_NE(file, HFILE_ERROR);

    struct Case {
        long offset;
        int origin;
        long expected;
    };
    const Case seeks[] = {
        { 3, 0, 3 }, { 2, 1, 5 }, { -1, 2, 9 }, { 0, 2, 10 }, { -20, 0, -1 }, { 0, 3, -1 }, { 0, -1, -1 },
    };
    for (const Case& c : seeks)
        EXPECT_EQ(_llseek(file, c.offset, c.origin), c.expected) << c.offset << " from " << c.origin;

    EXPECT_EQ(_llseek(file, 2, 0), 2);
    EXPECT_EQ(Write(file, "ab"), 2);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(ReadBytes(path), "01ab456789");
}

// A save that went wrong cuts the file back to its old length; the file
// stays open where it was, and later appends follow the new end.
TEST_F(FileCalls, TruncatingCutsBackKeepsThePositionAndAppendsFollowTheNewEnd)
{
    std::string path = m_temp / "bookmarks.htm";
    WriteBytes(path, "0123456789");
    OFSTRUCT info;
    HFILE file = OpenFile(path.c_str(), &info, OF_READWRITE, kAppend);
    ASSERT_NE(file, HFILE_ERROR);

    EXPECT_EQ(Write(file, "<HR>\r\n"), 6);
    EXPECT_EQ(FlushToDisk(file), TRUE);
    ASSERT_EQ(_llseek(file, 8, 0), 8);
    EXPECT_EQ(TruncateFile(file, 4), TRUE);
    EXPECT_EQ(_llseek(file, 0, 1), 8);
    EXPECT_EQ(TruncateFile(file, -1), FALSE);
    char buffer[16] = {};
    ASSERT_EQ(_llseek(file, 0, 0), 0);
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string_view(buffer, 4), "0123");
    EXPECT_EQ(Write(file, "+"), 1);
    EXPECT_EQ(_lclose(file), 0);

    EXPECT_EQ(ReadBytes(path), "0123+");
}

TEST_F(FileCalls, GatheredPiecesLandInOrderWhateverTheirNumber)
{
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
    };
    std::vector<std::string> many;
    for (int i = 0; i < 3000; ++i)
        many.push_back(i % 7 == 0 ? std::string() : std::to_string(i) + ",");
    const Case cases[] = {
        { "none", {} },
        { "empty ones among them", { "", "a", "", "", "bc", "" } },
        { "more than one call takes", many },
        { "one long", { std::string(3 << 20, 'x'), "end" } },
        { "long ones among short ones", { "<HR>", std::string(1 << 20, 'y'), "-", std::string((1 << 20) - 1, 'z'), "end" } },
    };
    for (const Case& c : cases) {
        std::string path = m_temp / "gathered.htm";
        fs::remove(Native(path));
        OFSTRUCT info;
        HFILE file = OpenFile(path.c_str(), &info, OF_CREATE, kAppend);
        ASSERT_NE(file, HFILE_ERROR);
        std::vector<std::string_view> views(c.pieces.begin(), c.pieces.end());
        std::string expected;
        for (const std::string& piece : c.pieces)
            expected += piece;

        EXPECT_EQ(WriteGathered(file, views), static_cast<long>(expected.size())) << c.what;
        EXPECT_EQ(_lclose(file), 0);
        EXPECT_TRUE(ReadBytes(path) == expected) << c.what;
    }
}

TEST_F(FileCalls, ReadStopsOnlyAtTheEndOfTheFile)
{
    std::string path = m_temp / "journal";
    std::string bytes(100000, 'r');
    WriteBytes(path, bytes);
    OFSTRUCT info;
    HFILE file = OpenFile(path.c_str(), &info, OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    std::string buffer(bytes.size() + 10, '\0');

    EXPECT_EQ(_lread(file, buffer.data(), 10), 10);
    EXPECT_EQ(_lread(file, buffer.data() + 10, buffer.size() - 10), static_cast<long>(bytes.size()) - 10);
    EXPECT_EQ(_lread(file, buffer.data(), 1), 0);
    EXPECT_EQ(buffer.substr(0, bytes.size()), bytes);
    EXPECT_EQ(_lclose(file), 0);
}

// Names are UTF-8 bytes in the program, whatever the system keeps them in:
// a name made here is the name the system lists, and it can be deleted by it.
TEST_F(FileCalls, NamesLeaveTheProgramByteForByteAndDeleteGoesByThem)
{
    const std::string leaf = "Lesezeichen \xc3\xbc\xe2\x9c\x93 \xf0\x9f\x94\x97.htm"; // ü ✓ and a link sign
    std::string name = m_temp / leaf;
    OFSTRUCT info;
    HFILE file = OpenFile(name.c_str(), &info, OF_CREATE, {});
    ASSERT_NE(file, HFILE_ERROR) << info.nErrCode;
    EXPECT_EQ(Write(file, "x"), 1);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_STREQ(info.szPathName, name.c_str());
    EXPECT_EQ(Listing(m_temp.Path()), std::vector<std::string> { leaf });

    EXPECT_EQ(OpenFile(name.c_str(), &info, OF_DELETE), 0);
    EXPECT_FALSE(fs::exists(Native(name)));
    EXPECT_EQ(OpenFile(name.c_str(), &info, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(info.nErrCode, ENOENT);
}

// The identity stays with the file through a rename, while it is open too,
// and through a second handle; a new file under the old name has another.
TEST_F(FileCalls, IdentityFollowsTheFileNotTheName)
{
    std::string name = m_temp / "bookmarks.htm";
    std::string moved = m_temp / "moved.htm";
    OFSTRUCT info;
    HFILE first = OpenFile(name.c_str(), &info, OF_CREATE, {});
    ASSERT_NE(first, HFILE_ERROR);
    FileIdentity before, again, renamed, fresh;
    ASSERT_TRUE(GetFileIdentity(first, &before));
    HFILE second = OpenFile(name.c_str(), &info, OF_READ);
    ASSERT_NE(second, HFILE_ERROR);
    ASSERT_TRUE(GetFileIdentity(second, &again));
    EXPECT_EQ(before, again);
    EXPECT_EQ(_lclose(second), 0);

    fs::rename(Native(name), Native(moved));
    ASSERT_TRUE(GetFileIdentity(first, &renamed));
    EXPECT_EQ(before, renamed);
    HFILE other = OpenFile(name.c_str(), &info, OF_CREATE, {});
    ASSERT_NE(other, HFILE_ERROR);
    ASSERT_TRUE(GetFileIdentity(other, &fresh));
    EXPECT_NE(before, fresh);
    EXPECT_EQ(_lclose(other), 0);
    EXPECT_EQ(_lclose(first), 0);
    FileIdentity none;
    EXPECT_EQ(GetFileIdentity(HFILE_ERROR, &none), FALSE);
}

// A damaged record is set aside under a free name, never over an older one.
TEST_F(FileCalls, RenameKeepsATakenNameAndMovesOtherwise)
{
    std::string from = m_temp / "linkweir.list";
    std::string taken = m_temp / "linkweir.list.unreadable";
    std::string free = m_temp / "linkweir.list.unreadable.1";
    WriteBytes(from, "torn");
    WriteBytes(taken, "older");
    errno = 0;
    EXPECT_FALSE(RenameFile(from.c_str(), taken.c_str()));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadBytes(from), "torn");
    EXPECT_EQ(ReadBytes(taken), "older");

    EXPECT_TRUE(RenameFile(from.c_str(), free.c_str()));
    EXPECT_FALSE(fs::exists(Native(from)));
    EXPECT_EQ(ReadBytes(free), "torn");

    std::string missing = m_temp / "missing.list";
    errno = 0;
    EXPECT_FALSE(RenameFile(missing.c_str(), from.c_str()));
    EXPECT_EQ(errno, ENOENT);
}

// The list's record written anew takes the old one's place in one step,
// once the old one is closed; the new one, still open, goes on.
TEST_F(FileCalls, RenameReplacingTakesTheTakenNamesPlace)
{
    std::string record = m_temp / "linkweir.list";
    std::string spare = m_temp / "linkweir.list.new";
    WriteBytes(record, "old");
    OFSTRUCT info;
    HFILE file = OpenFile(spare.c_str(), &info, OF_CREATE, { .append = true, .ownerOnly = true });
    ASSERT_NE(file, HFILE_ERROR) << info.nErrCode;
    EXPECT_EQ(Write(file, "new"), 3);
    EXPECT_TRUE(RenameReplacing(spare.c_str(), record.c_str())) << errno;
    EXPECT_FALSE(fs::exists(Native(spare)));
    EXPECT_EQ(Write(file, "er"), 2);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(ReadBytes(record), "newer");
    errno = 0;
    EXPECT_FALSE(RenameReplacing(spare.c_str(), record.c_str()));
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(FileCalls, FlushNameToDiskOfAFileInARealFolder)
{
    CurrentFolderKept kept;
    std::string name = m_temp / "linkweir.list";
    WriteBytes(name, "record");
    EXPECT_TRUE(FlushNameToDisk(name.c_str())) << errno;
    // A name with no folder part is in the current one.
    fs::current_path(Native(m_temp.Path()));
    EXPECT_TRUE(FlushNameToDisk("linkweir.list")) << errno;
    std::string nowhere = m_temp / "no" + TempDir::kSeparator + "such" + TempDir::kSeparator + "linkweir.list";
    errno = 0;
    EXPECT_FALSE(FlushNameToDisk(nowhere.c_str()));
    EXPECT_EQ(errno, ENOENT);
}

// The file chooser starts in the folder of the file last chosen.
TEST_F(FileCalls, EnteringTheFolderOfAChosenFile)
{
    CurrentFolderKept kept;
    fs::current_path(Native(m_temp.Path()));
    fs::create_directory(Native(m_temp / "chosen"));
    std::string chosen = FullPath("chosen/marks.htm");
    EXPECT_EQ(chosen.substr(0, m_temp.Path().size()), m_temp.Path());
    EXPECT_EQ(chosen.substr(FileNameStart(chosen)), "marks.htm");

    EXPECT_TRUE(EnterDirectoryOf(chosen));
    EXPECT_EQ(fs::current_path(), Native(m_temp / "chosen"));
    EXPECT_FALSE(EnterDirectoryOf(FullPath("missing/marks.htm")));
    EXPECT_EQ(fs::current_path(), Native(m_temp / "chosen"));
}

TEST_F(FileCalls, EveryCallFailsOnABadHandle)
{
    EXPECT_EQ(_llseek(HFILE_ERROR, 0, 2), -1);
    EXPECT_EQ(_lwrite(HFILE_ERROR, "x", 1), -1);
    char byte;
    EXPECT_EQ(_lread(HFILE_ERROR, &byte, 1), -1);
    std::string_view piece = "x";
    EXPECT_EQ(WriteGathered(HFILE_ERROR, std::span(&piece, 1)), -1);
    EXPECT_EQ(FlushToDisk(HFILE_ERROR), FALSE);
    EXPECT_EQ(TruncateFile(HFILE_ERROR, 0), FALSE);
    EXPECT_EQ(_lclose(HFILE_ERROR), HFILE_ERROR);
}

} // namespace
