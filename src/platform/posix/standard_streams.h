#pragma once

// The command line's answer as a command-line program gives it on Linux.
// Private to the POSIX backend and the start-up that uses it.

#include "platform/command_line.h"

// Writes the answer to standard output, or a refusal to standard error, and
// returns the exit status. An answer that did not arrive whole (a full disk,
// a reader that went away) is a failure the caller must hear of: it is told
// in one line, and the status is 1.
int SayOnStandardStreams(const CommandLineAnswer& answer);
