#pragma once

// The program's command line, read before any window system is reached and
// the same on every system: no arguments but --help (-h) and --version (-v),
// which are answered, and one line for anything else. Private to the
// platform layer; each system's start-up says the answer in its own way.

#include <optional>
#include <string>

// What a system's start-up takes besides.
struct CommandLineRules {
    // "-session ID" (or "--session=ID"), with which a desktop's session
    // manager starts the program again: taken, and left to the toolkit.
    bool sessionOption = false;
    // "/?" asks for the help, as on Windows.
    bool slashHelp = false;
};

struct CommandLineAnswer {
    int status;       // the exit status: 0 answered, 2 refused
    std::string text; // what to say, ending in a newline
    bool refusal;     // said on the error stream
};

// The answer when the program is to end here; none when it is to start.
// Options begin with "-" or "--" and may take their value after "="; "--"
// makes the arguments after it no options. A refusal names the first
// argument that is not taken.
std::optional<CommandLineAnswer> AnswerCommandLine(int argc, const char* const* argv, const CommandLineRules& rules);

// The name the program was started by, without its folder or a ".exe", as
// the answers give it.
std::string ProgramFileName(const char* argv0);
