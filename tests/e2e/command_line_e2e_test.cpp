// The command line: --help and --version answer on standard output without
// any display, every other argument is refused in one line, and a restart
// by the desktop's session manager is let through.

#include "e2e/e2e_support.h"

#include <gtest/gtest.h>

#include <algorithm>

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
