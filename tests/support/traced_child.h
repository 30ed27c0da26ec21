#pragma once

// Another program run under the test's control, one system call at a time,
// so that a test can kill it (SIGKILL, as kill -9 does) at an exact moment,
// or let a write store only part of its bytes first, as a kill in the middle
// of a long write would. The program marks where the control starts by
// stopping itself with SIGSTOP; everything before runs freely.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TracedChild {
public:
    struct Call {
        long number;                   // as in <sys/syscall.h>
        std::array<std::uint64_t, 6> args;
    };

    // Starts `argv` (argv[0] a path) with this process's environment and
    // runs it to its SIGSTOP. Ok() is false when that failed.
    explicit TracedChild(const std::vector<std::string>& argv);
    // Kills the program if it still runs; it is always waited for.
    ~TracedChild();
    TracedChild(const TracedChild&) = delete;
    TracedChild& operator=(const TracedChild&) = delete;

    bool Ok() const { return m_pid > 0 && m_stopped; }

    // Runs the program to the entry of its next system call, which has not
    // run yet. None when the program ended instead (see ExitStatus).
    std::optional<Call> NextCall();
    // Runs the call NextCall stopped at and returns its result.
    long FinishCall();
    // Kills the program where it stands and waits for its end.
    void Kill();
    // The status waitpid gave at the program's end.
    std::optional<int> ExitStatus() const { return m_exitStatus; }

    // The file the program's descriptor `fd` stands for; empty when none.
    std::string PathOf(int fd) const;
    // The bytes a write-like call (write, writev, pwrite64) is about to
    // write, and the file's size now; none for any other call or a
    // descriptor that is not a regular file.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> WriteSizeAndFileSize(const Call& call) const;
    // The NUL-terminated text at `address` in the program's memory.
    std::string ReadString(std::uint64_t address) const;
    // Lowers the program's file size limit, so that its writes stop there.
    bool LimitFileSize(std::uint64_t bytes) const;

private:
    bool Resume(int signal);

    pid_t m_pid = -1;
    bool m_stopped = false;
    std::optional<int> m_exitStatus;
};
