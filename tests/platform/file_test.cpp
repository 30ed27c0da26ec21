#include "platform/file.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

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

TEST_F(FileTest, GatheredPiecesLandInOrderWhateverTheirNumber)
{
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
    };
    std::vector<std::string> many;
    for (int i = 0; i < 3000; ++i)
        many.push_back(i % 7 == 0 ? std::string() : std::to_string(i) + ",");
    const Case cases[] = {
        {"none", {}},
        {"empty ones among them", {"", "a", "", "", "bc", ""}},
        {"more than one call takes", many},
        {"one long", {std::string(3 << 20, 'x'), "end"}},
    };
    for (const Case& c : cases) {
        std::string path = PathOf("gathered.htm");
        fs::remove(path);
        OFSTRUCT info;
        HFILE file = OpenFile(path.c_str(), &info, OF_CREATE | OF_APPEND);
        ASSERT_NE(file, HFILE_ERROR);
        std::vector<std::string_view> views(c.pieces.begin(), c.pieces.end());
        std::string expected;
        for (const std::string& piece : c.pieces)
            expected += piece;

        EXPECT_EQ(_lwritev(file, views), static_cast<long>(expected.size())) << c.what;
        EXPECT_EQ(_lclose(file), 0);
        EXPECT_EQ(ReadBytes(path), expected) << c.what;
    }
}

// A write the file takes only part of goes on where it stopped, so the
// count says exactly what is in the file.
TEST_F(FileTest, GatheredWritePastTheFileSizeLimitReportsWhatItWrote)
{
    std::string path = PathOf("bookmarks.htm");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit = {10, 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        OFSTRUCT info;
        HFILE file = OpenFile(path.c_str(), &info, OF_CREATE | OF_APPEND);
        std::vector<std::string_view> pieces = {"0123", "", "4567", "89ab"};
        if (file == HFILE_ERROR || _lwritev(file, pieces) != 10)
            _exit(1);
        if (_lwritev(file, pieces) != -1 || errno != EFBIG)
            _exit(2);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed at step " << WEXITSTATUS(status);
    EXPECT_EQ(ReadBytes(path), "0123456789");
}

void Interrupt(int) { }

// Signals that stop a write part of the way (no SA_RESTART) do not cost
// bytes: the write goes on until everything is out.
TEST_F(FileTest, InterruptedWritesGoOnUntilEverythingIsWritten)
{
    struct sigaction interrupt = {}, old = {};
    interrupt.sa_handler = Interrupt;
    sigemptyset(&interrupt.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &interrupt, &old), 0);
    std::string data;
    for (int i = 0; data.size() < (4 << 20); ++i)
        data += std::to_string(i) + "\n";
    std::vector<std::string_view> halves = {std::string_view(data).substr(0, data.size() / 2),
        std::string_view(data).substr(data.size() / 2)};

    for (bool gathered : {false, true}) {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        long written = 0;
        std::atomic<bool> done = false;
        std::thread writer([&] {
            written = gathered ? _lwritev(pipeEnds[1], halves) : _lwrite(pipeEnds[1], data.data(), data.size());
            done = true;
            close(pipeEnds[1]);
        });
        std::string received;
        char chunk[4096];
        for (;;) {
            if (!done)
                pthread_kill(writer.native_handle(), SIGUSR1);
            ssize_t got = read(pipeEnds[0], chunk, sizeof chunk);
            if (got == 0)
                break;
            if (got > 0)
                received.append(chunk, static_cast<size_t>(got));
        }
        writer.join();
        close(pipeEnds[0]);
        EXPECT_EQ(written, static_cast<long>(data.size())) << (gathered ? "gathered" : "one buffer");
        EXPECT_TRUE(received == data) << (gathered ? "gathered" : "one buffer");
    }
    sigaction(SIGUSR1, &old, nullptr);
}

TEST_F(FileTest, ReadStopsOnlyAtTheEndOfTheFile)
{
    std::string path = PathOf("journal");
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

TEST_F(FileTest, DeleteRemovesTheFileAndReportsAMissingOne)
{
    std::string path = PathOf("bookmarks.htm");
    WriteBytes(path, "x");
    OFSTRUCT info;

    EXPECT_EQ(OpenFile(path.c_str(), &info, OF_DELETE), 0);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(OpenFile(path.c_str(), &info, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(info.nErrCode, ENOENT);
}

TEST_F(FileTest, AnExclusiveFileIsTheOwnersAlone)
{
    std::string path = PathOf("private");
    mode_t old = umask(0);
    OFSTRUCT info;
    HFILE file = OpenFile(path.c_str(), &info, OF_CREATE | OF_SHARE_EXCLUSIVE);
    umask(old);
    ASSERT_NE(file, HFILE_ERROR);
    _lclose(file);

    struct stat status = {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(FileTest, IdentityFollowsTheFileNotTheName)
{
    std::string path = PathOf("bookmarks.htm");
    WriteBytes(path, "x");
    auto identityOf = [](const std::string& name) {
        OFSTRUCT info;
        HFILE file = OpenFile(name.c_str(), &info, OF_READ);
        FILEIDENTITY identity;
        EXPECT_EQ(GetFileIdentity(file, &identity), TRUE) << name;
        _lclose(file);
        return identity;
    };
    FILEIDENTITY first = identityOf(path);

    EXPECT_EQ(identityOf(path), first);
    fs::rename(path, PathOf("moved.htm"));
    EXPECT_EQ(identityOf(PathOf("moved.htm")), first);
    WriteBytes(path, "x");
    EXPECT_FALSE(identityOf(path) == first);
    FILEIDENTITY none;
    EXPECT_EQ(GetFileIdentity(HFILE_ERROR, &none), FALSE);
}

// The list's record written anew takes the old one's place in one step;
// the new one, still open, goes on.
TEST_F(FileTest, RenameOverTakesTheTakenNamesPlace)
{
    std::string record = PathOf("linkweir.list");
    std::string spare = PathOf("linkweir.list.new");
    WriteBytes(record, "old");
    OFSTRUCT info;
    HFILE file = OpenFile(spare.c_str(), &info, OF_CREATE | OF_SHARE_EXCLUSIVE | OF_APPEND);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lwrite(file, "new", 3), 3);
    EXPECT_TRUE(RenameOver(spare.c_str(), record.c_str()));
    EXPECT_FALSE(fs::exists(spare));
    EXPECT_EQ(_lwrite(file, "er", 2), 2);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(ReadBytes(record), "newer");
    errno = 0;
    EXPECT_FALSE(RenameOver(spare.c_str(), record.c_str()));
    EXPECT_EQ(errno, ENOENT);
}

TEST(FullPathTest, ARelativeNameIsTakenInTheCurrentDirectory)
{
    TempDir temp;
    fs::path old = fs::current_path();
    fs::current_path(temp.Path());
    const std::string here = temp.Path();
    struct Case {
        const char* name;
        std::string full;
    };
    const Case cases[] = {
        {"a.htm", here + "/a.htm"},
        {"./a.htm", here + "/a.htm"},
        {"sub/./b.htm", here + "/sub/b.htm"},
        {"sub//b.htm", here + "/sub/b.htm"},
        // Where ".." leads only the file system knows.
        {"sub/../c.htm", here + "/sub/../c.htm"},
        {"folder/", here + "/folder/"},
        {".", here},
        {"/abs/./x.htm", "/abs/./x.htm"},
        {"", ""},
        {" lead.htm", here + "/ lead.htm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FullPath(c.name), c.full) << testing::PrintToString(std::string(c.name));
    EXPECT_EQ(FullPath(nullptr), "");
    fs::current_path(old);
}

TEST_F(FileTest, EveryCallFailsOnABadHandle)
{
    EXPECT_EQ(_llseek(HFILE_ERROR, 0, 2), -1);
    EXPECT_EQ(_lwrite(HFILE_ERROR, "x", 1), -1);
    char byte;
    EXPECT_EQ(_lread(HFILE_ERROR, &byte, 1), -1);
    std::string_view piece = "x";
    EXPECT_EQ(_lwritev(HFILE_ERROR, std::span(&piece, 1)), -1);
    EXPECT_EQ(_lflush(HFILE_ERROR), FALSE);
    EXPECT_EQ(_lchsize(HFILE_ERROR, 0), FALSE);
    EXPECT_EQ(_lclose(HFILE_ERROR), HFILE_ERROR);
}

} // namespace
