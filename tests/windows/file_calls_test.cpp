#include "platform/file.h"
#include "windows_temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path Native(const std::string& utf8) { return fs::u8path(utf8); }

std::string ReadAll(const std::string& utf8)
{
    std::ifstream in(Native(utf8), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& utf8, std::string_view bytes)
{
    std::ofstream out(Native(utf8), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

long Write(HFILE file, std::string_view bytes) { return _lwrite(file, bytes.data(), bytes.size()); }

class WindowsFileCalls : public ::testing::Test {
protected:
    WindowsTempDir m_temp;
};

TEST_F(WindowsFileCalls, FailuresGiveTheCErrorTheSaveLooksAt)
{
    WriteAll(m_temp / "existing.htm", "keep");
    struct Case {
        std::optional<std::string> name;
        UINT style;
        int error;
    };
    const Case cases[] = {
        { std::nullopt, OF_READWRITE, ENOENT },
        { "", OF_CREATE, ENOENT },
        { m_temp / "missing.htm", OF_READWRITE | OF_APPEND, ENOENT },
        { m_temp / "no\\such\\folder.htm", OF_CREATE, ENOENT },
        { m_temp / "existing.htm", OF_CREATE, EEXIST },
        // Not UTF-8: no name the system could be given.
        { m_temp / "" + "bad\xff.htm", OF_CREATE, EINVAL },
    };
    for (const Case& c : cases) {
        OFSTRUCT info;
        EXPECT_EQ(OpenFile(c.name ? c.name->c_str() : nullptr, &info, c.style), HFILE_ERROR) << c.name.value_or("(null)");
        EXPECT_EQ(info.nErrCode, c.error) << c.name.value_or("(null)");
    }
    EXPECT_EQ(ReadAll(m_temp / "existing.htm"), "keep");
}

// Every write of a file opened to append goes to the end, wherever the file
// ends by then: after a seek, and after another program's append.
TEST_F(WindowsFileCalls, AppendingWritesLandAtTheEndAsItIsThen)
{
    std::string name = m_temp / "bookmarks.htm";
    WriteAll(name, "head\n");
    OFSTRUCT info;
    HFILE file = OpenFile(name.c_str(), &info, OF_READWRITE | OF_APPEND);
    ASSERT_NE(file, HFILE_ERROR);
    ASSERT_EQ(_llseek(file, 0, 0), 0);
    EXPECT_EQ(Write(file, "one\n"), 4);
    {
        std::ofstream other(Native(name), std::ios::binary | std::ios::app);
        other << "other\n";
    }
    const std::string_view pieces[] = { "two", "", "-", std::string_view("three\n") };
    EXPECT_EQ(_lwritev(file, pieces), 10);
    EXPECT_EQ(_llseek(file, 0, 2), 25);
    EXPECT_TRUE(_lflush(file));
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(ReadAll(name), "head\none\nother\ntwo-three\n");
}

// A save that went wrong cuts the file back to its old length; the file
// stays open and in place.
TEST_F(WindowsFileCalls, ResizingCutsBackAndKeepsThePosition)
{
    std::string name = m_temp / "bookmarks.htm";
    WriteAll(name, "0123456789");
    OFSTRUCT info;
    HFILE file = OpenFile(name.c_str(), &info, OF_READWRITE);
    ASSERT_NE(file, HFILE_ERROR);
    ASSERT_EQ(_llseek(file, 8, 0), 8);
    EXPECT_TRUE(_lchsize(file, 4));
    EXPECT_EQ(_llseek(file, 0, 1), 8);
    EXPECT_FALSE(_lchsize(file, -1));
    char buffer[16] = {};
    ASSERT_EQ(_llseek(file, 0, 0), 0);
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string_view(buffer, 4), "0123");
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(ReadAll(name), "0123");
}

// The identity stays with the file through a rename and a second handle; a
// new file under the old name has another.
TEST_F(WindowsFileCalls, IdentityFollowsTheFileNotTheName)
{
    std::string name = m_temp / "bookmarks.htm";
    std::string moved = m_temp / "moved.htm";
    OFSTRUCT info;
    HFILE first = OpenFile(name.c_str(), &info, OF_CREATE);
    ASSERT_NE(first, HFILE_ERROR);
    FILEIDENTITY before, again, renamed, fresh;
    ASSERT_TRUE(GetFileIdentity(first, &before));
    HFILE second = OpenFile(name.c_str(), &info, OF_READ);
    ASSERT_NE(second, HFILE_ERROR);
    ASSERT_TRUE(GetFileIdentity(second, &again));
    EXPECT_EQ(before, again);
    EXPECT_EQ(_lclose(second), 0);

    // Others may rename the file while it is open, as on Linux.
    fs::rename(Native(name), Native(moved));
    ASSERT_TRUE(GetFileIdentity(first, &renamed));
    EXPECT_EQ(before, renamed);
    HFILE other = OpenFile(name.c_str(), &info, OF_CREATE);
    ASSERT_NE(other, HFILE_ERROR);
    ASSERT_TRUE(GetFileIdentity(other, &fresh));
    EXPECT_NE(before, fresh);
    EXPECT_EQ(_lclose(other), 0);
    EXPECT_EQ(_lclose(first), 0);
}

// Names are UTF-8 bytes in the program and UTF-16 for the system: a name
// made here is the name the system shows, and it can be deleted by it.
TEST_F(WindowsFileCalls, NamesAreUtf8)
{
    const std::string leaf = "Lesezeichen \xc3\xbc\xe2\x9c\x93 \xf0\x9f\x94\x97.htm"; // ü ✓ and a link sign
    std::string name = m_temp / leaf;
    OFSTRUCT info;
    HFILE file = OpenFile(name.c_str(), &info, OF_CREATE);
    ASSERT_NE(file, HFILE_ERROR) << info.nErrCode;
    EXPECT_EQ(Write(file, "x"), 1);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_STREQ(info.szPathName, name.c_str());
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_temp.Path())) {
        auto bytes = entry.path().filename().u8string();
        names.emplace_back(bytes.begin(), bytes.end());
    }
    EXPECT_EQ(names, std::vector<std::string> { leaf });
    EXPECT_EQ(OpenFile(name.c_str(), &info, OF_DELETE), 0);
    EXPECT_FALSE(fs::exists(Native(name)));
    EXPECT_EQ(OpenFile(name.c_str(), &info, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(info.nErrCode, ENOENT);
}

TEST_F(WindowsFileCalls, FullPathAndTheFileDialogsFolder)
{
    fs::path before = fs::current_path();
    fs::current_path(m_temp.Path());
    std::string here = m_temp / "";
    here.pop_back(); // the folder's own name, without the separator
    EXPECT_EQ(FullPath("marks.htm"), here + "\\marks.htm");
    EXPECT_EQ(FullPath(".\\sub\\..\\marks.htm"), here + "\\marks.htm");
    EXPECT_EQ(FullPath("C:\\as\\it\\is.htm"), "C:\\as\\it\\is.htm");
    EXPECT_EQ(FullPath(""), "");

    EXPECT_EQ(FileNameStart("C:\\a\\b.htm"), 5u);
    EXPECT_EQ(FileNameStart("C:/a/b.htm"), 5u);
    EXPECT_EQ(FileNameStart("C:b.htm"), 2u);
    EXPECT_EQ(FileNameStart("b.htm"), 0u);

    fs::create_directory(m_temp.Path() / "chosen");
    EXPECT_TRUE(EnterDirectoryOf(m_temp / "chosen\\marks.htm"));
    EXPECT_EQ(fs::current_path(), m_temp.Path() / "chosen");
    EXPECT_FALSE(EnterDirectoryOf(m_temp / "missing\\marks.htm"));
    EXPECT_EQ(fs::current_path(), m_temp.Path() / "chosen");
    fs::current_path(before);
}

// The list's record is opened only when it is a plain file: a folder in its
// place is refused, with a reason other than "not there" so it is set aside.
TEST_F(WindowsFileCalls, PlainFileOpensRefuseAFolder)
{
    std::string folder = m_temp / "linkweir.list";
    fs::create_directory(Native(folder));
    OFSTRUCT info;
    EXPECT_EQ(OpenFile(folder.c_str(), &info, OF_READWRITE | OF_APPEND | OF_PLAIN_FILE), HFILE_ERROR);
    EXPECT_EQ(info.nErrCode, EISDIR);
    EXPECT_TRUE(fs::is_directory(Native(folder)));

    std::string plain = m_temp / "plain.list";
    WriteAll(plain, "record");
    HFILE file = OpenFile(plain.c_str(), &info, OF_READWRITE | OF_APPEND | OF_PLAIN_FILE);
    ASSERT_NE(file, HFILE_ERROR) << info.nErrCode;
    EXPECT_EQ(_llseek(file, 0, 2), 6);
    EXPECT_EQ(_lclose(file), 0);
}

TEST_F(WindowsFileCalls, RenameKeepsATakenNameAndMovesOtherwise)
{
    std::string from = m_temp / "linkweir.list";
    std::string taken = m_temp / "linkweir.list.unreadable";
    std::string free = m_temp / "linkweir.list.unreadable.1";
    WriteAll(from, "torn");
    WriteAll(taken, "older");
    errno = 0;
    EXPECT_FALSE(RenameFile(from.c_str(), taken.c_str()));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadAll(from), "torn");
    EXPECT_EQ(ReadAll(taken), "older");

    EXPECT_TRUE(RenameFile(from.c_str(), free.c_str()));
    EXPECT_FALSE(fs::exists(Native(from)));
    EXPECT_EQ(ReadAll(free), "torn");

    std::string missing = m_temp / "missing.list";
    errno = 0;
    EXPECT_FALSE(RenameFile(missing.c_str(), from.c_str()));
    EXPECT_EQ(errno, ENOENT);
}

// The list's record written anew takes the old one's place in one step,
// once the old one is closed; the new one, still open, goes on.
TEST_F(WindowsFileCalls, RenameOverTakesTheTakenNamesPlace)
{
    std::string record = m_temp / "linkweir.list";
    std::string spare = m_temp / "linkweir.list.new";
    WriteAll(record, "old");
    OFSTRUCT info;
    HFILE file = OpenFile(spare.c_str(), &info, OF_CREATE | OF_SHARE_EXCLUSIVE | OF_APPEND);
    ASSERT_NE(file, HFILE_ERROR) << info.nErrCode;
    EXPECT_EQ(Write(file, "new"), 3);
    EXPECT_TRUE(RenameOver(spare.c_str(), record.c_str())) << errno;
    EXPECT_FALSE(fs::exists(Native(spare)));
    EXPECT_EQ(Write(file, "er"), 2);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(ReadAll(record), "newer");
    errno = 0;
    EXPECT_FALSE(RenameOver(spare.c_str(), record.c_str()));
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(WindowsFileCalls, FlushFolderOfAFileInARealFolder)
{
    std::string name = m_temp / "linkweir.list";
    WriteAll(name, "record");
    EXPECT_TRUE(FlushFolderOf(name.c_str())) << errno;
    // A name with no folder part is in the current one.
    fs::path before = fs::current_path();
    fs::current_path(m_temp.Path());
    EXPECT_TRUE(FlushFolderOf("linkweir.list")) << errno;
    fs::current_path(before);
    std::string nowhere = m_temp / "no\\such\\linkweir.list";
    errno = 0;
    EXPECT_FALSE(FlushFolderOf(nowhere.c_str()));
    EXPECT_EQ(errno, ENOENT);
}

}
