/*
 * Starts programs as child processes with fork and exec, sends their output to log files and polls
 * until they end or a deadline passes. Short shell commands go through Run, which blocks; the
 * longer-lived Program and Process objects hold a pid and note when it has been reaped, because
 * the system may then give the same number to another process. The clipboard helpers use a Process
 * to own the selection, and Run where they ask what the clipboard holds. Window search and typing
 * are xdotool commands handed to Run. A copy that does not reach the clipboard is recorded as a
 * test failure rather than returned to the caller.
 */
#include "e2e/e2e_support.h"

#include "support/exec.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <sys/prctl.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#if !defined(LINKWEIR_BINARY) || !defined(LINKWEIR_CLIPBOARD_OWNER)
#error "LINKWEIR_BINARY and LINKWEIR_CLIPBOARD_OWNER must name the built programs"
#endif

namespace e2e {

static std::string ReadFile(const std::string& path) { return ReadBytes(path).value_or(""); }

void RedirectChild(int log)
{
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    // With /dev/null as its input a child that reads gets end of file at once, instead of waiting
    // on the test's own terminal or pipe.
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, STDIN_FILENO);
}

// The result -1 covers a timeout, a death by signal and a failed waitpid, so callers look at
// `reaped` to tell a running child from one that is gone. waitpid comes before the deadline check,
// so a timeout of zero still makes one probe and returns without sleeping. `ending`, where given,
// receives the raw status, which still holds the signal's number.
static int WaitForChild(pid_t pid, std::chrono::milliseconds timeout, bool& reaped, int* ending = nullptr)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            reaped = true;
            if (ending)
                *ending = status;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        // An error other than an interrupted call, such as ECHILD, means there is no child left to
        // wait for. Counting it as reaped keeps callers from asking again.
        if (done < 0 && errno != EINTR) {
            reaped = true;
            return -1;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

CommandResult Run(const std::string& command, std::chrono::milliseconds timeout)
{
    std::string logPath = (std::filesystem::temp_directory_path() / "linkweir-run-XXXXXX").string();
    // mkstemp replaces the X's in this buffer, so afterwards logTemplate is the name of the file
    // that was really made.
    char* logTemplate = logPath.data();
    int log = mkstemp(logTemplate);
    pid_t pid = fork();
    if (pid == 0) {
        // The shell leads a process group of its own, so that a timeout can end it together with
        // the commands it started.
        setpgid(0, 0);
        RedirectChild(log);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(log);
    CommandResult result;
    bool reaped = false;
    result.exitCode = WaitForChild(pid, timeout, reaped);
    if (!reaped) {
        // The negative pid addresses the whole group. Killing only the shell could leave, say, a
        // hanging xclip behind.
        kill(-pid, SIGKILL);
        WaitForChild(pid, std::chrono::seconds(5), reaped);
        result.exitCode = -1;
    }
    // Read only after the wait, when the shell has ended or been killed, so the text holds all it
    // wrote up to then.
    result.output = ReadFile(logTemplate);
    unlink(logTemplate);
    return result;
}

Program::Program(const std::string& root, std::map<std::string, std::string> extra)
{
    std::filesystem::create_directories(ConfigHome(root));
    std::filesystem::create_directories(RuntimeDir(root));
    // create_directories leaves the mode to the umask, while a runtime directory has to be open to
    // its user alone.
    chmod(RuntimeDir(root).c_str(), 0700);
    m_logPath = root + "/program-" + std::to_string(std::rand()) + ".log";
    std::map<std::string, std::string> environment = {
        { "HOME", root },
        { "XDG_CONFIG_HOME", ConfigHome(root) },
        { "XDG_RUNTIME_DIR", RuntimeDir(root) },
        { "QT_QPA_PLATFORM", "xcb" },
    };
    // The caller's entries come last and replace the defaults. An empty value asks for the
    // variable to be unset in the child: { "QT_QPA_PLATFORMTHEME", "" } removes one inherited from
    // the desktop.
    for (auto& [name, value] : extra)
        environment[name] = value;

    pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        // Ended with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the test died between fork and prctl, its death signal will not come any more; a
        // changed parent pid gives that away.
        if (getppid() != parent)
            _exit(1);
        RedirectChild(open(m_logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
        for (auto& [name, value] : environment) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        // _exit leaves without running the exit handlers or flushing the buffers copied from the
        // test. Code 126 tells a failed chdir from 127, a failed exec.
        if (chdir(root.c_str()) != 0)
            _exit(126);
        execl(LINKWEIR_BINARY, LINKWEIR_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
}

Program::~Program() { Kill(); }

bool Program::Running()
{
    if (m_reaped || m_pid <= 0)
        return false;
    // The probe also reaps a program that has ended, so its exit code and status are stored here
    // for later calls of Wait and Ending.
    m_exitCode = WaitForChild(m_pid, std::chrono::milliseconds(0), m_reaped, &m_ending);
    return !m_reaped;
}

int Program::Wait(std::chrono::milliseconds timeout)
{
    if (!m_reaped && m_pid > 0)
        m_exitCode = WaitForChild(m_pid, timeout, m_reaped, &m_ending);
    // After a reaping the stored code is returned without another waitpid, so Wait can be called
    // repeatedly.
    return m_reaped ? m_exitCode : -1;
}

// Sends `signal` and waits until the system reports the change that `wanted`
// recognises; a program that ends meanwhile is reaped.
bool Program::SignalAndWait(int signal, int option, bool (*wanted)(int status))
{
    if (m_reaped || m_pid <= 0 || kill(m_pid, signal) != 0)
        return false;
    auto deadline = std::chrono::steady_clock::now() + kWaitDeadline;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // `option` makes waitpid report stops (WUNTRACED) or continuations (WCONTINUED) besides
        // endings. A report that is neither wanted nor an ending is passed over and the polling
        // goes on.
        pid_t done = waitpid(m_pid, &status, WNOHANG | option);
        if (done == m_pid && wanted(status))
            return true;
        // waitpid has just reaped the program here, so the result must be kept now: a later call
        // could not get it again.
        if (done == m_pid && (WIFEXITED(status) || WIFSIGNALED(status))) {
            m_reaped = true;
            m_ending = status;
            m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return false;
        }
        if (done < 0 && errno != EINTR)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool Program::Stop()
{
    return SignalAndWait(SIGSTOP, WUNTRACED, [](int status) { return WIFSTOPPED(status); });
}

bool Program::Continue()
{
    return SignalAndWait(SIGCONT, WCONTINUED, [](int status) { return WIFCONTINUED(status); });
}

std::string Program::Ending() const
{
    if (!m_reaped)
        return "still running";
    // The raw status is needed because m_exitCode is -1 for a signal. A program ended by SIGKILL
    // gives "killed by signal Killed".
    if (WIFSIGNALED(m_ending))
        return std::string("killed by signal ") + strsignal(WTERMSIG(m_ending));
    return "ended with exit code " + std::to_string(WEXITSTATUS(m_ending));
}

void Program::Kill()
{
    if (m_reaped || m_pid <= 0)
        return;
    // SIGKILL cannot be caught, and the wait after it collects the child so that no zombie stays.
    kill(m_pid, SIGKILL);
    Wait(std::chrono::seconds(5));
}

std::string Program::WaitForWindow(const std::string& title, std::chrono::milliseconds timeout)
{
    std::string found;
    WaitUntil("a window titled \"" + title + "\" of process " + std::to_string(m_pid),
        [&] {
            // --all makes xdotool require both the pid and the name. The title is a regular
            // expression inside single quotes, so it must hold neither a quote nor characters
            // special to a pattern; ^ and $ keep longer titles out.
            CommandResult result = Run("xdotool search --all --onlyvisible --pid " + std::to_string(m_pid) + " --name '^" + title + "$'");
            if (result.exitCode != 0)
                return false;
            // Each match is a line with a window id, and the first one is taken. On a timeout
            // `found` is still empty.
            std::istringstream lines(result.output);
            std::getline(lines, found);
            return !found.empty();
        },
        timeout);
    return found;
}

std::string Program::Output() const { return ReadFile(m_logPath); }

// Inside single quotes the shell takes everything literally except the quote itself, which is
// written by closing, escaping and reopening: it's becomes 'it'\''s'.
static std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

Process::Process(const std::vector<std::string>& argv)
{
    std::string log = m_dir / "output";
    pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        // Ended with the test, also when the test is itself ended (by
        // ctest's time-out, say) before it could end what it started.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        RedirectChild(open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
        ExecOrExit(argv);
    }
}

Process::~Process() { Kill(); }

bool Process::Running()
{
    if (m_reaped || m_pid <= 0)
        return false;
    m_exitCode = WaitForChild(m_pid, std::chrono::milliseconds(0), m_reaped);
    return !m_reaped;
}

int Process::Wait(std::chrono::milliseconds timeout)
{
    if (!m_reaped && m_pid > 0)
        m_exitCode = WaitForChild(m_pid, timeout, m_reaped);
    return m_reaped ? m_exitCode : -1;
}

void Process::Kill()
{
    if (m_reaped || m_pid <= 0)
        return;
    // wl-copy removes the folder it keeps its copy in under /tmp only when it
    // ends by itself, as it does when its copy is cleared: a test that ends
    // early leaves none behind.
    std::error_code unreadable;
    // When the link cannot be read the path is empty, the name does not match, and the process is
    // killed like any other.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/" + std::to_string(m_pid) + "/exe", unreadable);
    if (program.filename() == "wl-copy" && std::getenv("WAYLAND_DISPLAY")) {
        Run("wl-copy --clear");
        Wait(std::chrono::seconds(5));
        if (m_reaped)
            return;
    }
    kill(m_pid, SIGKILL);
    Wait(std::chrono::seconds(5));
}

void Process::Terminate(std::chrono::milliseconds timeout)
{
    if (m_reaped || m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    // Wait also gives -1 for a process that SIGTERM itself ended; only one not yet reaped is still
    // there to be killed.
    if (Wait(timeout) < 0 && !m_reaped)
        Kill();
}

std::string Process::Output() const { return ReadFile(m_dir / "output"); }

PrivateXServer::PrivateXServer()
    : m_server({ "Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp" })
{
    // The display's number has a line of its own among the server's
    // complaints, once it listens.
    bool numbered = WaitUntil([&] {
        // "-displayfd 1" has the server write its number to standard output, which is this log.
        // lines.good() is false for a last line without its newline, so a half-written "1" of "12"
        // is not taken for the display.
        std::istringstream lines(m_server.Output());
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && lines.good() && line.find_first_not_of("0123456789") == std::string::npos) {
                m_display = ":" + line;
                return true;
            }
        }
        // A server that has ended stops the wait early. The wait then counts as successful, which
        // is why m_display is checked as well below.
        return !m_server.Running();
    }, std::chrono::seconds(20));
    if (!numbered || m_display.empty()) {
        m_problem = "Xvfb gave no display: " + m_server.Output();
        m_display.clear();
        return;
    }
    // A number alone does not show that clients are served, so a real client has to connect. Each
    // failure clears m_display, the sign callers test for.
    bool answers = WaitUntil([&] { return Run("xdpyinfo -display " + m_display + " >/dev/null 2>&1").exitCode == 0; },
        std::chrono::seconds(20));
    if (!answers) {
        m_problem = "Xvfb on " + m_display + " never answered: " + m_server.Output();
        m_display.clear();
    }
}

// After End() this does nothing, as the server is already reaped.
PrivateXServer::~PrivateXServer() { m_server.Terminate(); }

bool Process::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout)
{
    return WaitUntil("\"" + text + "\" in the output of process " + std::to_string(m_pid),
        [&] { return Output().find(text) != std::string::npos; }, timeout);
}

// The programs CopyText and CopyImage started that may still own the
// clipboard.
static std::vector<std::unique_ptr<Process>>& Copiers()
{
    // Made at the first copy and destroyed when the test process exits normally, which kills the
    // copiers still in it.
    static std::vector<std::unique_ptr<Process>> copiers;
    return copiers;
}

// xclip serving the file at `path` until another program copies, under
// the targets it chooses itself unless `target` names one.
static void StartCopier(const std::string& path, const std::string& target = {})
{
    auto& copiers = Copiers();
    // A copier ends once another program takes the clipboard; dropping those here keeps the list
    // from growing with each copy.
    std::erase_if(copiers, [](const std::unique_ptr<Process>& copier) { return !copier->Running(); });
    std::vector<std::string> argv { "xclip", "-selection", "clipboard" };
    if (!target.empty())
        argv.insert(argv.end(), { "-t", target });
    // -quiet keeps xclip in the foreground. Otherwise it would fork, and the pid held by Process
    // would not be the clipboard's owner.
    argv.insert(argv.end(), { "-i", "-quiet", path });
    copiers.push_back(std::make_unique<Process>(argv));
}

void CopyText(const std::string& text)
{
    TempDir dir;
    std::string path = dir / "copy.txt";
    WriteBytes(path, text);
    StartCopier(path);
    // Reading the text back proves that it can be pasted, and the wait keeps `dir` in place while
    // xclip opens its file.
    bool landed = WaitUntil("xclip to find the copy on the clipboard", [&] {
        return Run("xclip -selection clipboard -o -target UTF8_STRING 2>/dev/null").output == text;
    });
    if (!landed)
        ADD_FAILURE() << "the copy never reached the clipboard";
}

void QuitLastCopier()
{
    // The newest copier is at the back; with none left the call does nothing.
    if (!Copiers().empty()) {
        Copiers().back()->Kill();
        Copiers().pop_back();
    }
}

// Reading the clipboard back, as CopyText does, would use up the single transfer, so xclip's own
// message is awaited instead. The caller holds the process: its exit code 0 shows that the copy
// was taken, and dropping it kills an xclip still waiting.
std::unique_ptr<Process> CopyOnce(const std::string& text)
{
    TempDir dir;
    std::string path = dir / "copy.txt";
    WriteBytes(path, text);
    auto copier = std::make_unique<Process>(std::vector<std::string> { "xclip", "-selection", "clipboard", "-i", "-loops", "1", "-quiet", path });
    // xclip says so once it owns the clipboard, having read the file.
    if (!copier->WaitForOutput("Waiting for"))
        ADD_FAILURE() << "xclip never took the clipboard: " << copier->Output();
    return copier;
}

std::unique_ptr<Process> OwnClipboard(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv { LINKWEIR_CLIPBOARD_OWNER };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto owner = std::make_unique<Process>(argv);
    // The returned process owns the clipboard only as long as the caller keeps it, since its
    // destructor kills it.
    if (!owner->WaitForOutput("ready"))
        ADD_FAILURE() << "the clipboard owner never took the clipboard: " << owner->Output();
    return owner;
}

void CopyImage(const std::string& pngPath)
{
    StartCopier(pngPath, "image/png");
    // Only the list of offered targets is checked; the image's bytes are not compared.
    bool landed = WaitUntil("xclip to find image/png among the clipboard's targets", [] {
        return Run("xclip -selection clipboard -o -t TARGETS 2>/dev/null").output.find("image/png") != std::string::npos;
    });
    if (!landed)
        ADD_FAILURE() << "the image never reached the clipboard";
}

void Key(const std::string& windowId, const std::string& keys)
{
    // With no window manager (as under Xvfb) activating fails; focusing works.
    Run("xdotool windowfocus --sync " + windowId + " 2>/dev/null; xdotool key --clearmodifiers --window " + windowId + " " + keys);
}

// Unlike the keys in Key, which the shell may split into several, the text is quoted and arrives
// as one argument. No window is named for typing, so the characters go to whichever has the focus,
// hence windowfocus first.
void TypeText(const std::string& windowId, const std::string& text)
{
    Run("xdotool windowfocus --sync " + windowId + " 2>/dev/null; xdotool type --clearmodifiers --delay 5 " + ShellQuote(text));
}

}
