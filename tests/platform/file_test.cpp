#include "platform/file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::optional<std::string> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

long Write(HFILE file, const std::string& bytes)
{
    return _lwrite(file, bytes.data(), bytes.size());
}

class FileTest : public ::testing::Test {
protected:
    std::string PathOf(const char* name) const { return m_temp / name; }

    TempDir m_temp;
    std::string m_dir = m_temp.Path();
};

TEST_F(FileTest, FailedOpenReportsErrnoAndTheName)
{
    WriteBytes(PathOf("existing.htm"), "keep");
    struct Case {
        std::optional<std::string> name;
        UINT style;
        int error;
    };
    const Case cases[] = {
        {std::nullopt, OF_READWRITE, ENOENT},
        {"", OF_CREATE, ENOENT},
        {PathOf("missing.htm"), OF_READWRITE, ENOENT},
        {PathOf("no/such/dir.htm"), OF_CREATE, ENOENT},
        {m_dir, OF_READWRITE, EISDIR},
        {PathOf("existing.htm"), OF_CREATE, EEXIST},
    };
    for (const Case& c : cases) {
        OFSTRUCT info;
        info.nErrCode = 12345;
        const char* name = c.name ? c.name->c_str() : nullptr;
        EXPECT_EQ(OpenFile(name, &info, c.style), HFILE_ERROR) << c.name.value_or("(null)");
        EXPECT_EQ(info.nErrCode, c.error) << c.name.value_or("(null)");
        EXPECT_STREQ(info.szPathName, c.name.value_or("").c_str());
    }
}

TEST_F(FileTest, OverlongNameIsCutInsideTheRecord)
{
    struct Guarded {
        OFSTRUCT info;
        char guard[64];
    } record;
    std::fill(std::begin(record.guard), std::end(record.guard), '#');
    std::string name = m_dir + "/" + std::string(PATH_MAX + 100, 'a');

    EXPECT_EQ(OpenFile(name.c_str(), &record.info, OF_CREATE), HFILE_ERROR);
    EXPECT_EQ(std::strlen(record.info.szPathName), sizeof record.info.szPathName - 1);
    EXPECT_EQ(name.compare(0, sizeof record.info.szPathName - 1, record.info.szPathName), 0);
    EXPECT_TRUE(std::all_of(std::begin(record.guard), std::end(record.guard), [](char b) { return b == '#'; }));
}

TEST_F(FileTest, CreateNeverShortensAnExistingFile)
{
    std::string path = PathOf("bookmarks.htm");
    WriteBytes(path, "<HR>\r\nkeep me");

    for (UINT style : {OF_CREATE, UINT(OF_CREATE | OF_READWRITE), UINT(OF_CREATE | OF_READWRITE | OF_APPEND)}) {
        OFSTRUCT info;
        EXPECT_EQ(OpenFile(path.c_str(), &info, style), HFILE_ERROR) << "style " << style;
        EXPECT_EQ(info.nErrCode, EEXIST);
    }
    EXPECT_EQ(ReadBytes(path), "<HR>\r\nkeep me");
}

TEST_F(FileTest, CreateMakesAnEmptyWritableFileUnderTheUmask)
{
    struct Case {
        mode_t umask;
        mode_t mode;
    };
    const Case cases[] = {{0, 0666}, {022, 0644}, {077, 0600}};
    for (const Case& c : cases) {
        std::string path = PathOf(("new-" + std::to_string(c.umask) + ".htm").c_str());
        mode_t old = umask(c.umask);
        OFSTRUCT info;
        HFILE file = OpenFile(path.c_str(), &info, OF_CREATE);
        umask(old);
        ASSERT_NE(file, HFILE_ERROR) << std::strerror(info.nErrCode);

        struct stat status = {};
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.mode);
        EXPECT_EQ(status.st_size, 0);
        EXPECT_EQ(Write(file, "<HR>\r\n"), 6);
        EXPECT_EQ(_lclose(file), 0);
        EXPECT_EQ(ReadBytes(path), "<HR>\r\n");
    }
}

TEST_F(FileTest, HandlesAreNotInheritedByOtherPrograms)
{
    std::string path = PathOf("bookmarks.htm");
    for (UINT style : {OF_CREATE, OF_READWRITE}) {
        OFSTRUCT info;
        HFILE file = OpenFile(path.c_str(), &info, style);
        ASSERT_NE(file, HFILE_ERROR);
        EXPECT_TRUE(fcntl(file, F_GETFD) & FD_CLOEXEC) << "style " << style;
        _lclose(file);
    }
}

TEST_F(FileTest, AppendedWritesLandAtTheEndWhereverTheEndIs)
{
    std::string path = PathOf("bookmarks.htm");
    WriteBytes(path, "abc");
    OFSTRUCT info;
    HFILE file = OpenFile(path.c_str(), &info, OF_READWRITE | OF_APPEND);
    ASSERT_NE(file, HFILE_ERROR);

    EXPECT_EQ(_llseek(file, 0, 0), 0);
    EXPECT_EQ(Write(file, "XY"), 2);
    // Another program appends between our writes.
    int other = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(other, 0);
    ASSERT_EQ(write(other, "--", 2), 2);
    close(other);
    EXPECT_EQ(Write(file, "Z"), 1);
    EXPECT_EQ(_lclose(file), 0);

    EXPECT_EQ(ReadBytes(path), "abcXY--Z");
}

TEST_F(FileTest, ReadWriteWritesAtTheSeekPosition)
{
    std::string path = PathOf("bookmarks.htm");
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
        {3, 0, 3}, {2, 1, 5}, {-1, 2, 9}, {0, 2, 10}, {-20, 0, -1}, {0, 3, -1}, {0, -1, -1},
    };
    for (const Case& c : seeks)
        EXPECT_EQ(_llseek(file, c.offset, c.origin), c.expected) << c.offset << " from " << c.origin;

    EXPECT_EQ(_llseek(file, 2, 0), 2);
    EXPECT_EQ(Write(file, "ab"), 2);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(ReadBytes(path), "01ab456789");
}

// A failed save cuts the file back to its old length; later appends follow it.
TEST_F(FileTest, ChangeSizeCutsBackAndAppendsFollowTheNewEnd)
{
    std::string path = PathOf("bookmarks.htm");
    WriteBytes(path, "old");
    OFSTRUCT info;
    HFILE file = OpenFile(path.c_str(), &info, OF_READWRITE | OF_APPEND);
    ASSERT_NE(file, HFILE_ERROR);

    EXPECT_EQ(Write(file, "<HR>\r\n"), 6);
    EXPECT_EQ(_lflush(file), TRUE);
    EXPECT_EQ(_lchsize(file, 3), TRUE);
    EXPECT_EQ(_llseek(file, 0, 2), 3);
    EXPECT_EQ(_lchsize(file, -1), FALSE);
    EXPECT_EQ(Write(file, "+"), 1);
    EXPECT_EQ(_lclose(file), 0);

    EXPECT_EQ(ReadBytes(path), "old+");
}

TEST_F(FileTest, WritePastTheFileSizeLimitFailsInsteadOfEndingTheProgram)
{
    std::string path = PathOf("bookmarks.htm");

    // The limit is set in a child so that it cannot reach the test run.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit = {8, 8};
        setrlimit(RLIMIT_FSIZE, &limit);
        OFSTRUCT info;
        HFILE file = OpenFile(path.c_str(), &info, OF_CREATE | OF_APPEND);
        if (file == HFILE_ERROR)
            _exit(1);
        if (Write(file, "0123456789") != 8) // cut at the limit
            _exit(2);
        if (Write(file, "x") != -1)
            _exit(3);
        if (errno != EFBIG)
            _exit(4);
        _exit(_lclose(file) == 0 ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed at step " << WEXITSTATUS(status);
    EXPECT_EQ(ReadBytes(path), "01234567");
}

TEST_F(FileTest, EveryCallFailsOnABadHandle)
{
    EXPECT_EQ(_llseek(HFILE_ERROR, 0, 2), -1);
    EXPECT_EQ(_lwrite(HFILE_ERROR, "x", 1), -1);
    EXPECT_EQ(_lflush(HFILE_ERROR), FALSE);
    EXPECT_EQ(_lchsize(HFILE_ERROR, 0), FALSE);
    EXPECT_EQ(_lclose(HFILE_ERROR), HFILE_ERROR);
}

} // namespace
