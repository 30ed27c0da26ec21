// What the file calls do on a POSIX system beyond what file_test.cpp asks
// of every system: file modes, handles kept from other programs, the
// file-size limit, signals, and names as POSIX resolves them.

#include "platform/file.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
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

// The result of _lwrite is handed on untouched, so a short count or -1 reaches the test with errno
// still as the call left it.
long Write(HFILE file, const std::string& bytes) { return _lwrite(file, bytes.data(), bytes.size()); }

class PosixFileCalls : public ::testing::Test {
protected:
    TempDir m_temp;
};

constexpr FileOpenOptions kAppend = { .append = true };

TEST_F(PosixFileCalls, CreateMakesAFileUnderTheUmask)
{
    struct Case {
        mode_t umask;
        mode_t mode;
    };
    // The mode is what the umask leaves of 0666: 0666 & ~022 is 0644, and 0666 & ~077 is 0600.
    const Case cases[] = { { 0, 0666 }, { 022, 0644 }, { 077, 0600 } };
    for (const Case& c : cases) {
        // A name for each case, since a umask bears on a file only when it is made. The number
        // prints in decimal, so 022 gives new-18.htm.
        std::string path = m_temp / ("new-" + std::to_string(c.umask) + ".htm");
        // The umask belongs to the whole process, so it is put back before the assertion, which
        // could leave the test early.
        mode_t old = umask(c.umask);
        OFSTRUCT info;
        HFILE file = OpenFile(path.c_str(), &info, OF_CREATE, {});
        umask(old);
        ASSERT_NE(file, HFILE_ERROR) << std::strerror(info.nErrCode);
        EXPECT_EQ(_lclose(file), 0);

        struct stat status = {};
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.mode);
    }
}

TEST_F(PosixFileCalls, AnOwnerOnlyFileIsTheOwnersAlone)
{
    std::string path = m_temp / "private";
    // A umask of 0 takes nothing away, so 0600 can come from the ownerOnly option alone.
    mode_t old = umask(0);
    OFSTRUCT info;
    HFILE file = OpenFile(path.c_str(), &info, OF_CREATE, { .ownerOnly = true });
    umask(old);
    ASSERT_NE(file, HFILE_ERROR);
    _lclose(file);

    struct stat status = {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(PosixFileCalls, HandlesAreNotInheritedByOtherPrograms)
{
    std::string path = m_temp / "bookmarks.htm";
    struct Case {
        UINT style;
        FileOpenOptions options;
    };
    // The order matters: the first case makes the file that the second one opens.
    for (const Case& c : { Case { OF_CREATE, {} }, Case { OF_READWRITE, {} } }) {
        OFSTRUCT info;
        HFILE file = OpenFile(path.c_str(), &info, c.style, c.options);
        ASSERT_NE(file, HFILE_ERROR);
        // The handle is used as a plain descriptor, so fcntl can read its flags. FD_CLOEXEC has
        // the system close it when the process starts another program.
        EXPECT_TRUE(fcntl(file, F_GETFD) & FD_CLOEXEC) << ((c.style & OF_CREATE) ? "created" : "opened");
        _lclose(file);
    }
}

// Runs `step` in a child process held to a file-size limit of `limit`
// bytes, so that the limit cannot reach the test run; the child's exit
// status says which of its steps failed.
void InChildWithFileSizeLimit(rlim_t limit, int (*steps)(const std::string&), const std::string& path)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action of SIGXFSZ ends the process. An "ignore" inherited from whatever
        // started the tests would hide a write that lets the signal through.
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limits = { limit, limit };
        setrlimit(RLIMIT_FSIZE, &limits);
        // _exit leaves without running destructors or exit handlers, so the child does not tear
        // down the fixture and its directory, which the parent still needs.
        _exit(steps(path));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed at step " << WEXITSTATUS(status);
}

TEST_F(PosixFileCalls, WritePastTheFileSizeLimitFailsInsteadOfEndingTheProgram)
{
    std::string path = m_temp / "bookmarks.htm";
    // The lambda captures nothing, which lets it pass as a plain function pointer; the path
    // therefore comes in as its argument.
    InChildWithFileSizeLimit(8, [](const std::string& name) {
        OFSTRUCT info;
        HFILE file = OpenFile(name.c_str(), &info, OF_CREATE, kAppend);
        if (file == HFILE_ERROR)
            return 1;
        if (Write(file, "0123456789") != 8) // cut at the limit
            return 2;
        // The file already stands at its limit of 8 bytes, so not one byte fits and the call has
        // no partial count to give.
        if (Write(file, "x") != -1)
            return 3;
        // Looked at before _lclose, which may change errno.
        if (errno != EFBIG)
            return 4;
        return _lclose(file) == 0 ? 0 : 5;
    }, path);
    EXPECT_EQ(ReadBytes(path), "01234567");
}

// A write the file takes only part of goes on where it stopped, so the
// count says exactly what is in the file.
TEST_F(PosixFileCalls, GatheredWritePastTheFileSizeLimitReportsWhatItWrote)
{
    std::string path = m_temp / "bookmarks.htm";
    InChildWithFileSizeLimit(10, [](const std::string& name) {
        OFSTRUCT info;
        HFILE file = OpenFile(name.c_str(), &info, OF_CREATE, kAppend);
        // Ten bytes fit: "0123", nothing, "4567" and then "89" of the last piece. The empty piece
        // must neither stop the write nor add to the count.
        std::vector<std::string_view> pieces = { "0123", "", "4567", "89ab" };
        if (file == HFILE_ERROR || WriteGathered(file, pieces) != 10)
            return 1;
        // Nothing more fits, so the second call reports failure and the file keeps its ten bytes.
        if (WriteGathered(file, pieces) != -1 || errno != EFBIG)
            return 2;
        return 0;
    }, path);
    EXPECT_EQ(ReadBytes(path), "0123456789");
}

// An empty handler is needed: by default SIGUSR1 would end the process, and an ignored signal
// would not interrupt a write.
void Interrupt(int) { }

// Signals that stop a write part of the way (no SA_RESTART) do not cost
// bytes: the write goes on until everything is out.
TEST_F(PosixFileCalls, InterruptedWritesGoOnUntilEverythingIsWritten)
{
    // The zeroed sa_flags is what leaves SA_RESTART out. The former action is kept in `old` and
    // put back at the end.
    struct sigaction interrupt = {}, old = {};
    interrupt.sa_handler = Interrupt;
    sigemptyset(&interrupt.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &interrupt, &old), 0);
    std::string data;
    // At least 4 MiB, far more than a pipe holds, so the writer blocks again and again with its
    // data partly out. Counting numbers make a lost or repeated stretch show in the comparison.
    for (int i = 0; data.size() < (4 << 20); ++i)
        data += std::to_string(i) + "\n";
    std::vector<std::string_view> halves = { std::string_view(data).substr(0, data.size() / 2),
        std::string_view(data).substr(data.size() / 2) };

    for (bool gathered : { false, true }) {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        long written = 0;
        std::atomic<bool> done = false;
        std::thread writer([&] {
            written = gathered ? WriteGathered(pipeEnds[1], halves) : _lwrite(pipeEnds[1], data.data(), data.size());
            done = true;
            // Closing the writing end is what gives the reader its end of file; without it the
            // loop below would wait forever.
            close(pipeEnds[1]);
        });
        std::string received;
        char chunk[4096];
        for (;;) {
            // One signal before each read, aimed at the writer's thread. With 4096 bytes at most
            // to a read, there are at least 1024 rounds.
            if (!done)
                pthread_kill(writer.native_handle(), SIGUSR1);
            ssize_t got = read(pipeEnds[0], chunk, sizeof chunk);
            if (got == 0)
                break;
            if (got > 0)
                received.append(chunk, static_cast<size_t>(got));
        }
        // `written` is a plain long, so it is read only after the join, which makes the writer's
        // store visible here.
        writer.join();
        close(pipeEnds[0]);
        EXPECT_EQ(written, static_cast<long>(data.size())) << (gathered ? "gathered" : "one buffer");
        // Compared as a bool, so that a failure does not print megabytes of text.
        EXPECT_TRUE(received == data) << (gathered ? "gathered" : "one buffer");
    }
    sigaction(SIGUSR1, &old, nullptr);
}

TEST(PosixFullPath, ARelativeNameIsTakenInTheCurrentDirectory)
{
    TempDir temp;
    fs::path old = fs::current_path();
    // The current directory belongs to the whole process; the last line of the test puts the old
    // one back.
    fs::current_path(temp.Path());
    const std::string here = temp.Path();
    struct Case {
        const char* name;
        std::string full;
    };
    // In a relative name "." parts and doubled slashes go, while a slash at the end and a leading
    // blank stay. An absolute name comes back as it is, its "." part too.
    const Case cases[] = {
        { "a.htm", here + "/a.htm" },
        { "./a.htm", here + "/a.htm" },
        { "sub/./b.htm", here + "/sub/b.htm" },
        { "sub//b.htm", here + "/sub/b.htm" },
        // Where ".." leads only the file system knows.
        { "sub/../c.htm", here + "/sub/../c.htm" },
        { "folder/", here + "/folder/" },
        { ".", here },
        { "/abs/./x.htm", "/abs/./x.htm" },
        { "", "" },
        { " lead.htm", here + "/ lead.htm" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FullPath(c.name), c.full) << testing::PrintToString(std::string(c.name));
    // A null name gives the same empty result as an empty one.
    EXPECT_EQ(FullPath(nullptr), "");
    fs::current_path(old);
}

} // namespace
