#pragma once

// The program's command line, read before any window system is reached.

#include <optional>

namespace qtbackend {

// Answers --help and --version on standard output, and any argument the
// program does not take with one line on standard error. Returns the exit
// status when the program is to end here, nothing when it is to start.
std::optional<int> AnswerCommandLine(int argc, char** argv);

}
