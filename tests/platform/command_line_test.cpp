// The command line as every system's start-up reads it: what is answered,
// what is taken and left to the toolkit, and the one line for anything
// else, naming the first argument that is not taken.

#include "platform/command_line.h"
#include "platform/resources.h"
#include "window/resource_script.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Puts a program path before the arguments, as a real start does, so cases list just what a user
// would add. No value in the result means the program should start. The array has no null pointer
// after its last argument, unlike a real argv, so the code under test has to go by the count.
std::optional<CommandLineAnswer> Answer(std::vector<const char*> arguments, CommandLineRules rules = {})
{
    // The last part of this path is the name the expected help and refusals carry.
    arguments.insert(arguments.begin(), "/opt/linkweir/bin/linkweir");
    return AnswerCommandLine(static_cast<int>(arguments.size()), arguments.data(), rules);
}

class CommandLineAnswers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The version is looked up in these resources, so they must be set first. If the assertion
        // below fails, the test body is not run, which lets the tests use FindVersion's result
        // without checking it.
        UseResources(ProgramResources());
        ASSERT_NE(FindVersion(), nullptr);
    }
};

TEST_F(CommandLineAnswers, HelpAndVersionAreAnsweredWithStatusZero)
{
    const VersionResource& version = *FindVersion();
    const std::string help = "Usage: linkweir [options]\n" + std::string(version.description) + "\n\nOptions:\n"
        "  -h, --help     Show this help and exit.\n"
        "  -v, --version  Show the version and exit.\n";
    const std::string versionLine = std::string(version.productName) + " " + version.productVersion + "\n";
    struct Case {
        std::vector<const char*> arguments;
        std::string text;
    };
    // In the last case "10ab" belongs to -session and is skipped as its value, so --version is
    // still found behind it.
    const Case cases[] = {
        { { "--help" }, help },
        { { "-h" }, help },
        { { "-help" }, help },
        { { "--version" }, versionLine },
        { { "-v" }, versionLine },
        { { "--version", "--help" }, help }, // the help, whatever the order
        { { "-session", "10ab", "--version" }, versionLine },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        CommandLineRules rules;
        rules.sessionOption = true;
        std::optional<CommandLineAnswer> answer = Answer(c.arguments, rules);
        // Fatal, since the next lines read the answer.
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 0);
        EXPECT_FALSE(answer->refusal);
        EXPECT_EQ(answer->text, c.text);
    }
}

TEST_F(CommandLineAnswers, NoArgumentsOrASessionManagersRestartStart)
{
    CommandLineRules session;
    session.sessionOption = true;
    EXPECT_FALSE(Answer({}));
    // One dash or two, with the value after a space or an equals sign. An empty value still counts
    // as one, whereas a lone --session is refused in the next test.
    for (std::vector<const char*> arguments : std::vector<std::vector<const char*>> {
             { "-session", "10abcdef" }, { "--session=10abcdef" }, { "--session", "" }, { "-session=x" } }) {
        SCOPED_TRACE(arguments.front());
        EXPECT_FALSE(Answer(arguments, session));
    }
}

TEST_F(CommandLineAnswers, AnythingElseIsRefusedInOneLineNamingIt)
{
    CommandLineRules session;
    session.sessionOption = true;
    CommandLineRules windows;
    // The session option keeps its default here, which is why -session is unknown under these
    // rules.
    windows.slashHelp = true;
    struct Case {
        std::vector<const char*> arguments;
        CommandLineRules rules;
        const char* what;
    };
    // The whole line is read before help is given: "--help links.htm" is refused for its second
    // argument. With two bad ones the first is named, so "-x --y" reports 'x'. After "--" nothing
    // is an option any more, so "--help" there is a stray argument.
    const Case cases[] = {
        { { "--frobnicate" }, session, "Unknown option 'frobnicate'." },
        { { "-x", "--y" }, session, "Unknown option 'x'." },
        { { "links.htm" }, session, "Unexpected argument 'links.htm'." },
        { { "--help", "links.htm" }, session, "Unexpected argument 'links.htm'." },
        { { "-platform", "xcb" }, session, "Unknown option 'platform'." },
        { { "--version=2" }, session, "Unexpected value after '--version'." },
        { { "-h=1" }, session, "Unexpected value after '-h'." },
        { { "--session" }, session, "Missing value after '--session'." },
        { { "-session", "1" }, windows, "Unknown option 'session'." }, // only where a session manager restarts it
        { { "" }, session, "Unexpected argument ''." },
        { { "-" }, session, "Unexpected argument '-'." },
        { { "--", "--help" }, session, "Unexpected argument '--help'." },
        { { "/?" }, session, "Unexpected argument '/?'." }, // only on Windows
        { { "/h" }, windows, "Unexpected argument '/h'." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<CommandLineAnswer> answer = Answer(c.arguments, c.rules);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 2);
        EXPECT_TRUE(answer->refusal);
        // The first case reads in full: linkweir: Unknown option 'frobnicate'. Try 'linkweir
        // --help'.
        EXPECT_EQ(answer->text, std::string("linkweir: ") + c.what + " Try 'linkweir --help'.\n");
    }
    std::optional<CommandLineAnswer> slash = Answer({ "/?" }, windows);
    ASSERT_TRUE(slash);
    EXPECT_EQ(slash->status, 0);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the usage line.
    EXPECT_EQ(slash->text.rfind("Usage: linkweir [options]\n", 0), 0u);
}

TEST_F(CommandLineAnswers, TheProgramIsNamedAsItWasStarted)
{
    struct Case {
        const char* argv0;
        const char* name;
    };
    // Both kinds of slash end a folder. An ".exe" is dropped in either case of letters, but just
    // at the very end: "linkweir.exe.old" keeps it.
    const Case cases[] = {
        { "linkweir", "linkweir" },
        { "/usr/bin/lw", "lw" },
        { "C:\\Program Files\\Linkweir\\linkweir.exe", "linkweir" },
        { "C:/tools/LINKWEIR.EXE", "LINKWEIR" },
        { "./linkweir.exe.old", "linkweir.exe.old" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgramFileName(c.argv0), c.name) << c.argv0;
    // A program can be started with no name at all; the product name from the resources then
    // stands in.
    EXPECT_EQ(ProgramFileName(nullptr), FindVersion()->productName) << "with no name to go by";
}

}
