// One running copy per user: the private directory, the lock, and the
// channel on which later copies reach the running copy's windows.

#include "platform/instance.h"
#include "platform/window.h"
#include "support/fixtures.h"
#include "support/scoped_env.h"
#include "support/unprivileged.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int ModeOf(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// Each test meets in a runtime directory of its own, under a name of its own
// so that the fallback under /tmp is its own too. The name is short: a
// socket's whole path must fit in a little over a hundred bytes, and the
// runtime directory lies under whatever TMPDIR names.
class RunningCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        m_name = "lw-test-" + std::to_string(getpid());
        m_runtimeEnv.emplace("XDG_RUNTIME_DIR", Runtime());
    }
    void TearDown() override
    {
        m_runtimeEnv.reset();
        std::error_code ignored;
        std::filesystem::remove_all(Fallback(), ignored);
    }

    std::string Runtime() const { return m_runtime.path().toStdString(); }
    std::string Fallback() const { return "/tmp/" + LowerName() + "-" + std::to_string(geteuid()); }
    std::string LowerName() const
    {
        std::string lower = m_name;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower;
    }
    // A directory that nobody but its owner may enter, whose owner is not
    // this user. Only root can give a directory away; anyone else borrows
    // the descriptor folder of process 1, which is its owner's alone.
    std::string AnotherUsersPrivateDirectory() const
    {
        std::string path = "/proc/1/fd";
        if (geteuid() == 0) {
            path = Runtime() + "/given-away";
            mkdir(path.c_str(), 0700);
            EXPECT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }
        struct stat info {};
        EXPECT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_NE(info.st_uid, geteuid()) << path << " is this user's own";
        EXPECT_EQ(info.st_mode & 077, 0u) << path << " is open to others";
        return path;
    }
    std::string SocketPath() const { return Runtime() + "/" + LowerName() + ".socket"; }
    // The running copy's first line names the program, as its files do.
    QByteArray GreetingLine() const { return QByteArray::fromStdString(LowerName() + "-windows 1\n"); }
    std::string LockPath() const { return Runtime() + "/" + LowerName() + ".lock"; }

    QTemporaryDir m_runtime;
    std::string m_name;
    std::optional<ScopedEnv> m_runtimeEnv;
};

TEST_F(RunningCopyTest, MeetsOnlyInADirectoryNobodyElseMayEnter)
{
    std::string runtime = Runtime();
    ASSERT_EQ(ModeOf(runtime), 0700);
    EXPECT_EQ(PrivateRuntimeDirectory(m_name), runtime);

    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case untrusted[] = {
        { "group may read it", [&] { chmod(runtime.c_str(), 0750); } },
        { "anyone may write it", [&] { chmod(runtime.c_str(), 0777); } },
        { "another user owns it", [&] { setenv("XDG_RUNTIME_DIR", AnotherUsersPrivateDirectory().c_str(), 1); } },
        { "relative path", [&] { setenv("XDG_RUNTIME_DIR", "relative/dir", 1); } },
        { "too long a path for a socket in it", [&] {
             std::string deep = runtime + "/" + std::string(100, 'd');
             mkdir(deep.c_str(), 0700);
             setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
         } },
        { "not set", [&] { unsetenv("XDG_RUNTIME_DIR"); } },
    };
    for (const Case& c : untrusted) {
        SCOPED_TRACE(c.what);
        c.arrange();
        std::error_code ignored;
        std::filesystem::remove_all(Fallback(), ignored);
        EXPECT_EQ(PrivateRuntimeDirectory(m_name), Fallback());
        EXPECT_EQ(ModeOf(Fallback()), 0700);
        chmod(runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }

    // A fallback that someone else could enter, or a link planted in its
    // place, is not used at all.
    unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(Fallback());
    ASSERT_EQ(mkdir(Fallback().c_str(), 0700), 0);
    chmod(Fallback().c_str(), 0777);
    EXPECT_EQ(PrivateRuntimeDirectory(m_name), "");
    std::filesystem::remove_all(Fallback());
    ASSERT_EQ(symlink(runtime.c_str(), Fallback().c_str()), 0);
    EXPECT_EQ(PrivateRuntimeDirectory(m_name), "");
}

TEST_F(RunningCopyTest, OnlyOneCopyHoldsTheLockAndItsChannelIsTheOwnersAlone)
{
    {
        RunningCopy first(m_name);
        ASSERT_TRUE(first.Claim());
        EXPECT_EQ(ModeOf(LockPath()) & 0777, 0600);
        EXPECT_EQ(ModeOf(SocketPath()) & 077, 0) << "the socket is open to others";
        RunningCopy second(m_name);
        EXPECT_FALSE(second.Claim());
        EXPECT_FALSE(second.Claim());
    }
    EXPECT_FALSE(Exists(SocketPath()));
    RunningCopy afterwards(m_name);
    EXPECT_TRUE(afterwards.Claim());
}

// A plain connection to the socket at `path`, -1 when nobody listens there.
int ConnectTo(const std::string& path)
{
    int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(connection);
        return -1;
    }
    return connection;
}

// A copy in another process that holds the lock and listens on the socket,
// then dies without cleaning up, as a crashed copy would.
pid_t StartCopyThatWillCrash(const std::string& lockPath, const std::string& socketPath)
{
    pid_t child = fork();
    if (child == 0) {
        int lock = open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
        if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0)
            _exit(1);
        int listening = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
        if (bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listening, 1) != 0)
            _exit(1);
        for (;;)
            pause();
    }
    return child;
}

TEST_F(RunningCopyTest, ALockLeftByACrashedCopyDoesNotStopTheNextStart)
{
    pid_t crashing = StartCopyThatWillCrash(LockPath(), SocketPath());
    ASSERT_GT(crashing, 0);
    QElapsedTimer waited;
    waited.start();
    while (!Exists(SocketPath()) && waited.elapsed() < 5000)
        usleep(10000);
    ASSERT_TRUE(Exists(SocketPath()));
    {
        RunningCopy whileItRuns(m_name);
        EXPECT_FALSE(whileItRuns.Claim());
        // It holds the lock but no window is ever named on its socket.
        EXPECT_EQ(whileItRuns.FindWindow("Linkweir"), 0);
    }

    kill(crashing, SIGKILL);
    waitpid(crashing, nullptr, 0);
    ASSERT_TRUE(Exists(SocketPath())) << "the crashed copy's socket should be left behind";

    RunningCopy next(m_name);
    EXPECT_TRUE(next.Claim());
    int probe = ConnectTo(SocketPath());
    EXPECT_GE(probe, 0) << "the stale socket was not replaced";
    close(probe);
}

// Talks to the running copy (this process) as a stranger would: sends
// `bytes` after the greeting and reads what comes until it hangs up.
struct Conversation {
    QByteArray received;
    bool hungUp = false;
};

Conversation Send(const std::string& socketPath, const QByteArray& bytes)
{
    Conversation conversation;
    int connection = ConnectTo(socketPath);
    if (connection < 0)
        return conversation;
    fcntl(connection, F_SETFL, O_NONBLOCK);
    QElapsedTimer waited;
    waited.start();
    bool sent = false;
    while (!conversation.hungUp && waited.elapsed() < 5000) {
        ProcessEvents(5);
        char buffer[4096];
        ssize_t got;
        while ((got = read(connection, buffer, sizeof buffer)) > 0)
            conversation.received.append(buffer, got);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            conversation.hungUp = true;
        if (!sent && conversation.received.endsWith("\n\n")) {
            (void)!write(connection, bytes.constData(), static_cast<size_t>(bytes.size()));
            sent = true;
        }
    }
    close(connection);
    return conversation;
}

class ChannelTest : public RunningCopyTest {
protected:
    void SetUp() override
    {
        RunningCopyTest::SetUp();
        m_running = std::make_unique<RunningCopy>(m_name);
        ASSERT_TRUE(m_running->Claim());
        m_window = std::make_unique<CaptionedWindow>("Linkweir");
        ASSERT_TRUE(m_window->m_hWnd);
        ::ShowWindow(m_window->m_hWnd, SW_SHOWMINIMIZED);
        ProcessEvents();
        ASSERT_TRUE(m_window->IsIconic());
    }
    void TearDown() override
    {
        m_window.reset();
        m_running.reset();
        RunningCopyTest::TearDown();
    }

    std::unique_ptr<RunningCopy> m_running;
    std::unique_ptr<CaptionedWindow> m_window;
};

TEST_F(ChannelTest, ALaterCopyFindsTheWindowByCaptionAndBringsItForward)
{
    CaptionedWindow about("About Linkweir");
    ASSERT_TRUE(about.m_hWnd);
    RunningCopy later(m_name);
    ASSERT_FALSE(later.Claim());
    EXPECT_EQ(later.FindWindow("Linkwei"), 0);
    EXPECT_EQ(later.FindWindow("Nobody"), 0);
    HWND running = later.FindWindow("Linkweir");
    ASSERT_NE(running, 0);
    EXPECT_NE(running, m_window->m_hWnd) << "the later copy's handle stands for a window of the running copy";
    EXPECT_EQ(later.FindWindow("Linkweir"), running);

    ::SetFocus(running);
    EXPECT_TRUE(m_window->IsIconic()) << "the focus travels with the show request";
    EXPECT_TRUE(::ShowWindow(running, SW_SHOWNORMAL));
    ProcessEvents();
    EXPECT_FALSE(m_window->IsIconic());
    EXPECT_TRUE(m_window->IsWindowVisible());
    about.DestroyWindow();
}

TEST_F(ChannelTest, ALaterCopyFindsOnlyTheWindowsItCanAskToShow)
{
    // Each request line holds at most 1024 bytes; with the two-digit show
    // command, "show 10 1 " leaves the rest for the caption.
    const std::string longest(1024 - 10, 'x');
    CaptionedWindow fits(longest.c_str());
    CaptionedWindow tooLong((longest + "x").c_str());
    ASSERT_TRUE(fits.m_hWnd && tooLong.m_hWnd);
    RunningCopy later(m_name);
    ASSERT_FALSE(later.Claim());

    HWND found = later.FindWindow(longest.c_str());
    ASSERT_NE(found, 0);
    EXPECT_TRUE(::ShowWindow(found, SW_RESTORE + 1));
    EXPECT_EQ(later.FindWindow((longest + "x").c_str()), 0);
    fits.DestroyWindow();
    tooLong.DestroyWindow();
}

TEST_F(ChannelTest, TheRunningCopyNamesItsWindowsAndAnswersTheOneRequest)
{
    Conversation unknown = Send(SocketPath(), "show 1 0 Nobody\n");
    EXPECT_EQ(unknown.received, GreetingLine() + "Linkweir\n\n" + "none\n");
    EXPECT_TRUE(unknown.hungUp);
    EXPECT_TRUE(m_window->IsIconic());

    Conversation shown = Send(SocketPath(), "show 9 1 Linkweir\n");
    EXPECT_EQ(shown.received, GreetingLine() + "Linkweir\n\n" + "done\n");
    EXPECT_TRUE(shown.hungUp);
    EXPECT_FALSE(m_window->IsIconic());
}

TEST_F(ChannelTest, AnythingElseEndsTheConversationUnanswered)
{
    const QByteArray strangers[] = {
        "hello\n",
        "SHOW 1 1 Linkweir\n",
        "show 1 1 Linkweir\r\n",
        "show 11 1 Linkweir\n",
        "show 123 1 Linkweir\n",
        "show -1 1 Linkweir\n",
        "show 1 2 Linkweir\n",
        "show 1 1 \n",
        "show 1 1Linkweir\n",
        "show  1 1 Linkweir\n",
        QByteArray("show 1 1 Link\0weir\n", 19),
        "show 1 1 Linkweir\nshow 1 1 Linkweir\n",
        QByteArray(4000, 'x'),
        QByteArray(2000, 'x') + "\n",
    };
    for (const QByteArray& bytes : strangers) {
        SCOPED_TRACE(bytes.left(40).toStdString());
        Conversation conversation = Send(SocketPath(), bytes);
        EXPECT_TRUE(conversation.hungUp);
        EXPECT_EQ(conversation.received, GreetingLine() + "Linkweir\n\n");
        EXPECT_TRUE(m_window->IsIconic());
    }
    // Still answering afterwards.
    EXPECT_EQ(Send(SocketPath(), "show 1 1 Linkweir\n").received.right(5), "done\n");
    EXPECT_FALSE(m_window->IsIconic());
}

// Where the socket is made must not hang on what the environment says about
// temporary folders, nor its mode on the umask. Run as an ordinary user, to
// whom the modes apply.
class UnprivilegedChannelTest : public RunningCopyTest {
protected:
    void SetUp() override
    {
        RunningCopyTest::SetUp();
        m_umask = umask(022);
        m_tempEnv.emplace("TMPDIR", std::getenv("TMPDIR"));
    }
    void TearDown() override
    {
        umask(m_umask);
        m_tempEnv.reset();
        RunningCopyTest::TearDown();
    }

    // A copy running in `meeting` with a minimised window, and a later copy
    // that brings it forward.
    void BringForward(const std::string& meeting)
    {
        RunningCopy running(m_name);
        ASSERT_TRUE(running.Claim());
        std::string socketPath = meeting + "/" + LowerName() + ".socket";
        struct stat info {};
        ASSERT_EQ(lstat(socketPath.c_str(), &info), 0) << "no socket at " << socketPath;
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 077, 0u) << "the socket is open to others: 0" << std::oct << (info.st_mode & 0777);

        CaptionedWindow window("Linkweir");
        ASSERT_TRUE(window.m_hWnd);
        ::ShowWindow(window.m_hWnd, SW_SHOWMINIMIZED);
        ProcessEvents();
        EXPECT_TRUE(window.IsIconic());
        {
            RunningCopy later(m_name);
            EXPECT_FALSE(later.Claim());
            HWND found = later.FindWindow("Linkweir");
            EXPECT_NE(found, 0) << "the later copy finds no window";
            if (found) {
                ::SetFocus(found);
                EXPECT_TRUE(::ShowWindow(found, SW_SHOWNORMAL));
                ProcessEvents();
                EXPECT_FALSE(window.IsIconic()) << "the window was not brought forward";
            }
        }
        window.DestroyWindow();
        ProcessEvents();
    }

    mode_t m_umask = 022;
    std::optional<ScopedEnv> m_tempEnv; // puts back what the cases change
};

// Removes a folder the test made, with whatever is in it, however the test ends.
struct MadeFolder {
    std::string path;
    explicit MadeFolder(std::string pattern)
    {
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~MadeFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
};

TEST_F(UnprivilegedChannelTest, ALaterCopyBringsTheWindowForwardWhateverTheEnvironment)
{
    ASSERT_UNPRIVILEGED();
    // Under /tmp, as the fallback is, whatever TMPDIR this test started with;
    // /dev/shm is then another file system.
    MadeFolder runtimeFolder("/tmp/lw-runtime-XXXXXX");
    ASSERT_FALSE(runtimeFolder.path.empty()) << std::strerror(errno);
    const std::string privateRuntime = runtimeFolder.path;
    const std::string tooDeep = privateRuntime + "/" + std::string(100, 'r');
    ASSERT_EQ(mkdir(tooDeep.c_str(), 0700), 0);
    struct RuntimeCase {
        const char* what;
        const char* value; // null: unset
        bool meetsThere;
    };
    const RuntimeCase runtimes[] = {
        { "XDG_RUNTIME_DIR private", privateRuntime.c_str(), true },
        { "XDG_RUNTIME_DIR unset", nullptr, false },
        { "XDG_RUNTIME_DIR too deep for a socket", tooDeep.c_str(), false },
    };
    enum class Temp { Unset, DeepOwnFolder, OtherFileSystem };
    const std::pair<Temp, const char*> temps[] = {
        { Temp::Unset, "TMPDIR unset" },
        { Temp::DeepOwnFolder, "TMPDIR a deep folder of the user's" },
        { Temp::OtherFileSystem, "TMPDIR on another file system" },
    };

    for (const RuntimeCase& runtime : runtimes) {
        for (const auto& [temp, tempWhat] : temps) {
            for (mode_t mask : { mode_t(022), mode_t(0) }) {
                SCOPED_TRACE(std::string(runtime.what) + ", " + tempWhat + (mask ? ", umask 022" : ", umask 000"));
                std::error_code ignored;
                std::filesystem::remove_all(Fallback(), ignored);
                std::filesystem::remove(privateRuntime + "/" + LowerName() + ".lock", ignored);
                if (runtime.value)
                    setenv("XDG_RUNTIME_DIR", runtime.value, 1);
                else
                    unsetenv("XDG_RUNTIME_DIR");
                std::string meeting = runtime.meetsThere ? privateRuntime : Fallback();

                // Made before the umask changes, as a user's own would be.
                std::unique_ptr<MadeFolder> tempRoot;
                std::string tempDir;
                if (temp == Temp::Unset) {
                    unsetenv("TMPDIR");
                } else {
                    tempRoot = std::make_unique<MadeFolder>(temp == Temp::OtherFileSystem ? "/dev/shm/lw-tmpdir-XXXXXX" : "/tmp/lw-tmpdir-XXXXXX");
                    ASSERT_FALSE(tempRoot->path.empty()) << std::strerror(errno);
                    tempDir = tempRoot->path;
                    if (temp == Temp::DeepOwnFolder) {
                        tempDir += "/" + std::string(100, 't');
                        ASSERT_EQ(mkdir(tempDir.c_str(), 0700), 0);
                    } else {
                        struct stat tempInfo {};
                        struct stat meetingInfo {};
                        ASSERT_EQ(stat(tempDir.c_str(), &tempInfo), 0);
                        ASSERT_EQ(stat("/tmp", &meetingInfo), 0);
                        EXPECT_NE(tempInfo.st_dev, meetingInfo.st_dev) << tempDir << " shares a file system with /tmp";
                    }
                    setenv("TMPDIR", tempDir.c_str(), 1);
                }
                umask(mask);
                BringForward(meeting);
                umask(022);

                if (tempRoot) {
                    std::string left;
                    for (const auto& entry : std::filesystem::recursive_directory_iterator(tempRoot->path, ignored)) {
                        if (entry.path() != tempDir)
                            left += " " + entry.path().string();
                    }
                    EXPECT_EQ(left, "") << "left behind in TMPDIR";
                }
            }
        }
    }
}

}
