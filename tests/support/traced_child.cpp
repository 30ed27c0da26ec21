/*
 * Drives a forked program through ptrace, and looks into it through /proc and process_vm_readv
 * while it is stopped. The constructor brings it to its SIGSTOP; from there NextCall halts at a
 * call's entry, where the arguments can be inspected or the file size limit lowered, and
 * FinishCall goes on to its exit. Resume is behind both and notes the program's end in
 * m_exitStatus, after which NextCall gives no value and Kill does nothing.
 */
#include "support/traced_child.h"

#include "support/exec.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A system call stop, as PTRACE_O_TRACESYSGOOD marks it.
constexpr int kCallStop = SIGTRAP | 0x80;

}

TracedChild::TracedChild(const std::vector<std::string>& argv)
{
    m_pid = fork();
    if (m_pid == 0) {
        // Makes a successful exec stop the child with SIGTRAP, which the first waitpid below
        // collects.
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ExecOrExit(argv);
    }
    if (m_pid < 0)
        return;
    // The stop at exec comes first; then the program runs to its own SIGSTOP.
    int status = 0;
    if (waitpid(m_pid, &status, 0) != m_pid || !WIFSTOPPED(status))
        return;
    // The first option sets bit 0x80 in call stops, giving 5 | 0x80 = 133 against 5 for a plain
    // SIGTRAP; the second kills the program if the test process ends.
    ptrace(PTRACE_SETOPTIONS, m_pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int pass = 0;
    for (;;) {
        if (ptrace(PTRACE_CONT, m_pid, nullptr, pass) != 0 || waitpid(m_pid, &status, 0) != m_pid)
            return;
        if (!WIFSTOPPED(status)) {
            m_exitStatus = status;
            return;
        }
        // Leaving here keeps the SIGSTOP undelivered, since the next resume passes signal 0 and
        // the program simply runs on.
        if (WSTOPSIG(status) == SIGSTOP)
            break;
        pass = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
    }
    m_stopped = true;
}

TracedChild::~TracedChild()
{
    if (m_pid > 0 && !m_exitStatus)
        Kill();
}

bool TracedChild::Resume(int signal)
{
    int status = 0;
    for (;;) {
        // PTRACE_SYSCALL stops at entries and exits alike, so the callers tell them apart by
        // info.op.
        if (ptrace(PTRACE_SYSCALL, m_pid, nullptr, signal) != 0 || waitpid(m_pid, &status, 0) != m_pid) {
            Kill();
            return false;
        }
        if (!WIFSTOPPED(status)) {
            m_exitStatus = status;
            return false;
        }
        if (WSTOPSIG(status) == kCallStop)
            return true;
        // Any other signal goes on to the program.
        signal = WSTOPSIG(status);
    }
}

std::optional<TracedChild::Call> TracedChild::NextCall()
{
    if (!Ok() || m_exitStatus)
        return std::nullopt;
    __ptrace_syscall_info info = {};
    // The end of a call that was not finished explicitly goes by.
    do {
        if (!Resume(0))
            return std::nullopt;
        if (ptrace(PTRACE_GET_SYSCALL_INFO, m_pid, reinterpret_cast<void*>(sizeof info), &info) <= 0) {
            Kill();
            return std::nullopt;
        }
    } while (info.op != PTRACE_SYSCALL_INFO_ENTRY);
    Call call { static_cast<long>(info.entry.nr), {} };
    for (size_t i = 0; i < call.args.size(); ++i)
        call.args[i] = info.entry.args[i];
    return call;
}

long TracedChild::FinishCall()
{
    __ptrace_syscall_info info = {};
    // A failed call yields the kernel's raw value, such as -2 for ENOENT; -1 also reports that no
    // exit stop was reached.
    if (!Resume(0) || ptrace(PTRACE_GET_SYSCALL_INFO, m_pid, reinterpret_cast<void*>(sizeof info), &info) <= 0
        || info.op != PTRACE_SYSCALL_INFO_EXIT)
        return -1;
    return static_cast<long>(info.exit.rval);
}

void TracedChild::Kill()
{
    if (m_pid <= 0 || m_exitStatus)
        return;
    kill(m_pid, SIGKILL);
    int status = 0;
    // A stop already pending may be reported before the death, so the wait repeats until a real
    // end.
    while (waitpid(m_pid, &status, 0) == m_pid) {
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            m_exitStatus = status;
            return;
        }
    }
    m_exitStatus = 0;
}

std::string TracedChild::PathOf(int fd) const
{
    char target[PATH_MAX];
    std::string link = "/proc/" + std::to_string(m_pid) + "/fd/" + std::to_string(fd);
    ssize_t length = readlink(link.c_str(), target, sizeof target);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> TracedChild::WriteSizeAndFileSize(const Call& call) const
{
    std::uint64_t count = 0;
    if (call.number == SYS_write || call.number == SYS_pwrite64) {
        count = call.args[2];
    } else if (call.number == SYS_writev) {
        // writev passes an array in the program's memory; it is copied over and only its lengths
        // are added, so pieces of 100 and 28 bytes give 128.
        std::vector<iovec> pieces(call.args[2]);
        iovec local = { pieces.data(), pieces.size() * sizeof(iovec) };
        iovec remote = { reinterpret_cast<void*>(call.args[1]), local.iov_len };
        if (process_vm_readv(m_pid, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(local.iov_len))
            return std::nullopt;
        for (const iovec& piece : pieces)
            count += piece.iov_len;
    } else {
        return std::nullopt;
    }
    struct stat status = {};
    std::string link = "/proc/" + std::to_string(m_pid) + "/fd/" + std::to_string(call.args[0]);
    if (stat(link.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return std::make_pair(count, static_cast<std::uint64_t>(status.st_size));
}

std::string TracedChild::ReadString(std::uint64_t address) const
{
    std::string text;
    char chunk[256];
    for (;;) {
        iovec local = { chunk, sizeof chunk };
        iovec remote = { reinterpret_cast<void*>(address + text.size()), sizeof chunk };
        ssize_t got = process_vm_readv(m_pid, &local, 1, &remote, 1, 0);
        if (got <= 0)
            return text;
        // A chunk without a NUL counts in full and the next read starts after it: 300 characters
        // come as 256, then 44.
        size_t length = strnlen(chunk, static_cast<size_t>(got));
        text.append(chunk, length);
        if (length < static_cast<size_t>(got) || text.size() > PATH_MAX)
            return text;
    }
}

bool TracedChild::LimitFileSize(std::uint64_t bytes) const
{
    rlimit old = {};
    if (prlimit(m_pid, RLIMIT_FSIZE, nullptr, &old) != 0)
        return false;
    // Keeping the hard limit lets the soft one be raised again. With a limit of 150, a 100-byte
    // write at offset 100 stores 50 bytes.
    rlimit lowered = { static_cast<rlim_t>(bytes), old.rlim_max };
    return prlimit(m_pid, RLIMIT_FSIZE, &lowered, nullptr) == 0;
}
