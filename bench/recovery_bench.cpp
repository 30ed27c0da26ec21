// What a start costs on the record a day of catching leaves, next to a
// start on the same list held in one change (as the record is after it was
// written anew): the program itself started on an X server (DISPLAY) until
// the box saying how many entries came back is on the screen; and, in this
// process, the main window made as the program makes it, which puts the
// list back before it shows, the part of the start the record changes.
// Runs are interleaved and the medians compared, since the machine is
// shared. Also timed: starts on records that are not the program's (a first
// line and then half a gigabyte of junk, a gigabyte of nothing) beside a
// start with no record at all, which must be settled without reading them.
//
//   recovery_bench [rounds]
//
// The program is the linkweir beside this benchmark; without DISPLAY, only
// the window made in this process is timed.

#include "entries/list_record.h"
#include "platform/text_digest.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "window/main_dlg.h"
#include "window/resource_script.h"

#include <QApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <csignal>
#include <memory>
#include <optional>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Address(int i)
{
    char number[16];
    std::snprintf(number, sizeof number, "%06d", i);
    return "https://www.example.org/" + std::string(number) + "/index.html?q=" + std::to_string(i * 7919 % 100000);
}

// Records built as the program writes them, and the list each one gives.
struct Record {
    std::string bytes;
    std::vector<std::string> list;
};

// `count` entries caught one copy each, in an order of their own, each
// going to its sorted place; then `deletes` of them deleted one by one.
Record CaughtOneByOne(int count, int deletes)
{
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[static_cast<size_t>(i)] = i;
    std::mt19937 random(1);
    std::shuffle(order.begin(), order.end(), random);
    Record record { std::string(kListRecordStart), {} };
    std::vector<std::string>& list = record.list;
    for (int i : order) {
        std::string entry = Address(i);
        auto at = std::lower_bound(list.begin(), list.end(), entry);
        int index = static_cast<int>(at - list.begin());
        list.insert(at, entry);
        CListChange change;
        change.Insert(index, entry);
        change.Caught(TextDigest::Of(entry + "\n"));
        record.bytes += change.Bytes();
    }
    for (int d = 0; d < deletes; ++d) {
        int index = static_cast<int>(random() % list.size());
        list.erase(list.begin() + index);
        CListChange change;
        change.Delete(index);
        record.bytes += change.Bytes();
    }
    return record;
}

// The same list as one change.
Record InOneChange(const std::vector<std::string>& list)
{
    Record record { std::string(kListRecordStart), list };
    CListChange change;
    for (size_t i = 0; i < list.size(); ++i)
        change.Insert(static_cast<int>(i), list[i]);
    record.bytes += change.Bytes();
    return record;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One start: the window made on the record `make` puts in place, and
// destroyed again as a crash would leave it, its record where it was.
double TimeStart(const std::string& recordPath, const std::function<void()>& make, size_t expected)
{
    fs::remove(recordPath);
    fs::remove(recordPath + ".unreadable");
    make();
    ChangeClipboardChain(GetClipboardViewer(), 0);
    Clock::time_point start = Clock::now();
    auto* window = new CMainDlg(nullptr);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (static_cast<size_t>(window->m_listUrls.GetCount()) != expected) {
        std::fprintf(stderr, "recovery_bench: the start put back %d entries, not %zu\n", window->m_listUrls.GetCount(), expected);
        std::exit(1);
    }
    DestroyWindow(window->m_hWnd);
    return seconds;
}

// The program started on the X server, with its settings in `config`,
// until a box of its is mapped.
class ProgramStarts {
public:
    explicit ProgramStarts(std::string program) : m_program(std::move(program))
    {
        if (!std::getenv("DISPLAY"))
            return;
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection)) {
            xcb_disconnect(m_connection);
            m_connection = nullptr;
            return;
        }
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, root, XCB_CW_EVENT_MASK, &mask);
        m_transientFor = Atom("WM_TRANSIENT_FOR");
        xcb_flush(m_connection);
    }
    ~ProgramStarts()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    bool Usable() const { return m_connection != nullptr && access(m_program.c_str(), X_OK) == 0; }

    double Time(const fs::path& config, const fs::path& runtime)
    {
        std::vector<std::string> environment = { "DISPLAY=" + std::string(std::getenv("DISPLAY")), "HOME=" + config.string(),
            "XDG_CONFIG_HOME=" + config.string(), "XDG_RUNTIME_DIR=" + runtime.string(), "QT_QPA_PLATFORM=xcb" };
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        char* args[] = { m_program.data(), nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        Clock::time_point start = Clock::now();
        pid_t child = -1;
        int spawned = posix_spawn(&child, m_program.c_str(), &actions, nullptr, args, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            std::fprintf(stderr, "recovery_bench: %s could not be started\n", m_program.c_str());
            std::exit(1);
        }
        std::optional<double> seconds;
        while (!seconds) {
            std::unique_ptr<xcb_generic_event_t, decltype(&free)> event(xcb_poll_for_event(m_connection), &free);
            if (!event) {
                pollfd wait { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
                if (poll(&wait, 1, 30000) <= 0)
                    break;
                continue;
            }
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && IsBox(reinterpret_cast<xcb_map_notify_event_t*>(event.get())->window))
                seconds = std::chrono::duration<double>(Clock::now() - start).count();
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        if (!seconds) {
            std::fprintf(stderr, "recovery_bench: no box of the program's came within 30 s\n");
            std::exit(1);
        }
        return *seconds;
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_cookie_t cookie = xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_connection, cookie, nullptr);
        xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        free(reply);
        return atom;
    }
    // A box stands over the window it belongs to.
    bool IsBox(xcb_window_t window)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 0, window, m_transientFor, XCB_ATOM_WINDOW, 0, 1), nullptr);
        bool box = reply && xcb_get_property_value_length(reply) > 0;
        free(reply);
        return box;
    }

    std::string m_program;
    xcb_connection_t* m_connection = nullptr;
    xcb_atom_t m_transientFor = XCB_ATOM_NONE;
};

}

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::string pattern = (fs::temp_directory_path() / "linkweir-recovery-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("recovery_bench");
        return 1;
    }
    fs::path dir = pattern;
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    fs::path runtime = dir / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    UseResources(ProgramResources());
    const std::string recordPath = (dir / "linkweir.list").string();
    auto put = [&](const std::string& bytes) { return [&recordPath, bytes] { std::ofstream(recordPath, std::ios::binary) << bytes; }; };

    struct Case {
        const char* name;
        Record many, one;
    };
    std::vector<Case> cases;
    {
        Record full = CaughtOneByOne(CListBox::kCapacity, 0);
        Record thinned = CaughtOneByOne(30000, 3000);
        Record fullOne = InOneChange(full.list);
        Record thinnedOne = InOneChange(thinned.list);
        cases.push_back({ "32,767 one-entry changes", std::move(full), std::move(fullOne) });
        cases.push_back({ "30,000 entries, 3,000 deletes", std::move(thinned), std::move(thinnedOne) });
    }
    auto junk = [&] {
        std::ofstream(recordPath, std::ios::binary) << kListRecordStart << "\x8f\x03 not a change";
        fs::resize_file(recordPath, 512ULL << 20);
    };
    auto nothing = [&] {
        std::ofstream(recordPath, std::ios::binary) << kListRecordStart;
        fs::resize_file(recordPath, 1ULL << 30);
    };

    ProgramStarts program((fs::canonical("/proc/self/exe").parent_path() / "linkweir").string());
    const fs::path programConfig = dir / "program";
    auto programStart = [&](const std::string& bytes) {
        fs::remove_all(programConfig);
        fs::create_directories(programConfig / "runtime");
        fs::permissions(programConfig / "runtime", fs::perms::owner_all);
        std::ofstream(programConfig / "linkweir.list", std::ios::binary) << bytes;
        return program.Time(programConfig, programConfig / "runtime");
    };
    std::vector<std::vector<double>> programMany(cases.size()), programOne(cases.size());

    std::vector<std::vector<double>> many(cases.size()), one(cases.size());
    std::vector<double> none, junkStarts, nothingStarts;
    for (int round = 0; round < rounds; ++round) {
        for (size_t c = 0; c < cases.size() && program.Usable(); ++c) {
            programMany[c].push_back(programStart(cases[c].many.bytes));
            programOne[c].push_back(programStart(cases[c].one.bytes));
        }
        for (size_t c = 0; c < cases.size(); ++c) {
            many[c].push_back(TimeStart(recordPath, put(cases[c].many.bytes), cases[c].many.list.size()));
            one[c].push_back(TimeStart(recordPath, put(cases[c].one.bytes), cases[c].one.list.size()));
        }
        none.push_back(TimeStart(recordPath, [] { }, 0));
        junkStarts.push_back(TimeStart(recordPath, junk, 0));
        nothingStarts.push_back(TimeStart(recordPath, nothing, 0));
    }
    fs::remove_all(dir);

    std::printf("A start putting the list back from its record, median of %d interleaved rounds\n", rounds);
    if (program.Usable()) {
        std::printf("The program, until the box saying how many came back is on the screen:\n");
        for (size_t c = 0; c < cases.size(); ++c) {
            double m = Median(programMany[c]), o = Median(programOne[c]);
            std::printf("  %-32s %8.1f ms   in one change %8.1f ms   ratio %5.2fx\n", cases[c].name, m * 1e3, o * 1e3, m / o);
        }
    } else {
        std::printf("(no X server or no program beside the benchmark: the program's own start is not timed)\n");
    }
    std::printf("The main window made in this process, which puts the list back:\n");
    for (size_t c = 0; c < cases.size(); ++c) {
        double m = Median(many[c]), o = Median(one[c]);
        std::printf("  %-32s %5.1f MB  %8.1f ms   in one change %5.1f MB  %8.1f ms   ratio %5.2fx\n", cases[c].name,
            static_cast<double>(cases[c].many.bytes.size()) / 1e6, m * 1e3, static_cast<double>(cases[c].one.bytes.size()) / 1e6,
            o * 1e3, m / o);
    }
    double n = Median(none);
    std::printf("  %-32s %8.1f ms\n", "no record", n * 1e3);
    std::printf("  %-32s %8.1f ms   %+.1f ms against no record\n", "first line, 512 MiB of junk", Median(junkStarts) * 1e3,
        (Median(junkStarts) - n) * 1e3);
    std::printf("  %-32s %8.1f ms   %+.1f ms against no record\n", "first line, 1 GiB of nothing", Median(nothingStarts) * 1e3,
        (Median(nothingStarts) - n) * 1e3);
    return 0;
}
