// The command line: --help and --version answer on standard output without
// any display, every other argument is refused in one line, and a restart
// by the desktop's session manager is let through.

#include "e2e/e2e_support.h"
#include "support/exec.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Answer {
    int exitCode;
    std::string out;
    std::string err;
};

Answer RunWithoutDisplay(const std::string& arguments)
{
    static e2e::TempDir home;
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME=" + home.Path()
        + " XDG_CONFIG_HOME=" + home.Path() + " XDG_RUNTIME_DIR=" + home.Path() + " " + LINKWEIR_BINARY + " " + arguments;
    e2e::CommandResult out = e2e::Run(command + " 2>/dev/null");
    e2e::CommandResult err = e2e::Run(command + " 2>&1 >/dev/null");
    EXPECT_EQ(out.exitCode, err.exitCode);
    return { out.exitCode, out.output, err.output };
}

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutputWithoutADisplay)
{
    for (const char* asked : { "--help", "-h" }) {
        SCOPED_TRACE(asked);
        Answer answer = RunWithoutDisplay(asked);
        EXPECT_EQ(answer.exitCode, 0);
        EXPECT_EQ(answer.err, "");
        EXPECT_EQ(answer.out.rfind("Usage: linkweir", 0), 0u) << answer.out;
        for (const char* option : { "--help", "--version" })
            EXPECT_NE(answer.out.find(option), std::string::npos) << answer.out;
        EXPECT_EQ(answer.out.find("session"), std::string::npos) << "only the session manager passes that";
    }
    for (const char* asked : { "--version", "-v" }) {
        SCOPED_TRACE(asked);
        Answer answer = RunWithoutDisplay(asked);
        EXPECT_EQ(answer.exitCode, 0);
        EXPECT_EQ(answer.err, "");
        EXPECT_EQ(answer.out, "Linkweir " LINKWEIR_VERSION "\n");
    }
}

// The program's answer to `option` written into `out`, which the program
// gets as its standard output; what it says on standard error is returned.
Answer RunWithStandardOutput(int out, const std::string& option)
{
    e2e::TempDir home;
    const std::string errors = home / "stderr";
    pid_t child = fork();
    if (child == 0) {
        dup2(out, STDOUT_FILENO);
        int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, STDERR_FILENO);
        // As a shell starts it, whatever this test process does with the signal.
        signal(SIGPIPE, SIG_DFL);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("HOME", home.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.Path().c_str(), 1);
        ExecOrExit({ LINKWEIR_BINARY, option });
    }
    close(out);
    int status = 0;
    waitpid(child, &status, 0);
    return { WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), "", ReadBytes(errors).value_or("") };
}

TEST(CommandLine, AnAnswerThatCannotBeWrittenFailsWithOneLine)
{
    for (const char* option : { "--help", "--version" }) {
        SCOPED_TRACE(option);
        Answer full = RunWithStandardOutput(open("/dev/full", O_WRONLY), option);
        EXPECT_EQ(full.exitCode, 1);
        EXPECT_EQ(Lines(full.err), 1) << full.err;
        EXPECT_EQ(full.err.rfind("linkweir: cannot write to standard output", 0), 0u) << full.err;

        // A reader that has gone away, as with `linkweir --help | true`.
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        close(ends[0]);
        Answer closed = RunWithStandardOutput(ends[1], option);
        EXPECT_EQ(closed.exitCode, 1) << "a signal ended it when above 128";
        EXPECT_EQ(Lines(closed.err), 1) << closed.err;
        EXPECT_EQ(closed.err.rfind("linkweir: cannot write to standard output", 0), 0u) << closed.err;
    }
}

TEST(CommandLine, AnyOtherArgumentIsRefusedInOneLineWithStatusTwo)
{
    struct Case {
        const char* arguments;
        const char* named; // what the line points at
    };
    const Case cases[] = {
        { "--frobnicate", "frobnicate" },
        { "-x", "'x'" },
        { "links.htm", "links.htm" },
        { "--help links.htm", "links.htm" },
        { "-platform xcb", "platform" },
        { "--version=2", "version" },
        { "--session", "session" },
        { "''", "''" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Answer answer = RunWithoutDisplay(c.arguments);
        EXPECT_EQ(answer.exitCode, 2);
        EXPECT_EQ(answer.out, "");
        EXPECT_EQ(Lines(answer.err), 1) << answer.err;
        EXPECT_EQ(answer.err.rfind("linkweir: ", 0), 0u) << answer.err;
        EXPECT_NE(answer.err.find(c.named), std::string::npos) << answer.err;
    }
}

TEST(CommandLine, ARestartBySessionManagerStartsAsWithoutArguments)
{
    // Without a display that start ends in the usual one line about it.
    for (const char* arguments : { "", "-session 10abcdef", "--session=10abcdef" }) {
        SCOPED_TRACE(arguments);
        Answer answer = RunWithoutDisplay(arguments);
        EXPECT_EQ(answer.exitCode, 1);
        EXPECT_EQ(answer.out, "");
        EXPECT_EQ(Lines(answer.err), 1) << answer.err;
        EXPECT_NE(answer.err.find("display"), std::string::npos) << answer.err;
    }
}

}
