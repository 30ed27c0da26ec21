#include "platform/posix/standard_streams.h"

#include "platform/complaints.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

int SayOnStandardStreams(const CommandLineAnswer& answer)
{
    if (answer.refusal) {
        std::fputs(answer.text.c_str(), stderr);
        std::fflush(stderr);
        return answer.status;
    }
    // A closed pipe should give that message too, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    bool written = std::fwrite(answer.text.data(), 1, answer.text.size(), stdout) == answer.text.size();
    written = std::fflush(stdout) == 0 && written;
    if (written)
        return answer.status;
    Complain("cannot write to standard output: %s", std::strerror(errno));
    return 1;
}
