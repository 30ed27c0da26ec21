// What a Save of a full list costs next to plain tools writing the same bytes
// to the same disk: `cat` (no flush) and `dd conv=fsync` (one flush). Runs
// are interleaved and the medians compared, since the machine is shared. The
// list's record holds the entries, as the catches left it, so that the Save
// pays for removing it as it does in use. dd's own start-up (a dd of no
// bytes) is timed too: the last ratio leaves it out of dd's time, as the
// Save, timed inside the program, has none.
//
//   save_bench [directory on the disk to measure] [rounds]

#include "entries/list_record.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "window/main_dlg.h"
#include "window/resource_script.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A full list in ascending order: mostly bare addresses, every fifth entry
// with a description attached, a few with "&" in the query.
std::vector<std::string> Entries(size_t addressLength)
{
    std::vector<std::string> entries;
    for (int i = 0; i < CListBox::kCapacity; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%06d", i);
        std::string address = "https://www.example.org/" + std::string(number) + "/";
        address += std::string(addressLength > address.size() + 16 ? addressLength - address.size() - 16 : 0, 'p');
        address += i % 7 == 0 ? "?a=1&b=2&c=3&d=4" : "/index.html?q=1";
        if (i % 5 == 0)
            entries.push_back("<DT><A HREF=\"" + address + "\">Page " + number + " </A>");
        else
            entries.push_back(address);
    }
    return entries;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs `argv` with its standard output sent to `output` (none: left alone).
// Spawned rather than forked: a fork copies this process's page tables, a
// cost that grows with the list held here and is none of the tool's.
double TimeCommand(const std::vector<std::string>& argv, const std::string& output)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty())
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Clock::time_point start = Clock::now();
    pid_t child = -1;
    int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "save_bench: %s could not be started\n", argv[0].c_str());
        std::exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    double seconds = Seconds(Clock::now() - start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "save_bench: %s failed\n", argv[0].c_str());
        std::exit(1);
    }
    return seconds;
}

struct Timings {
    std::vector<double> save, cat, dd, ddStart;
};

void Measure(const char* label, const std::vector<std::string>& entries, const fs::path& dir, int rounds)
{
    const std::string target = dir / "bookmarks.htm";
    const std::string copy = dir / "copy.htm";
    const std::string block = dir / "block.htm";

    ChangeClipboardChain(GetClipboardViewer(), 0);
    auto* window = new CMainDlg(nullptr);
    auto fill = [&] {
        CListChange caught;
        for (const std::string& entry : entries)
            caught.Insert(window->m_listUrls.AddString(entry.c_str()), entry);
        if (!window->m_pListRecord->Write(caught)) {
            std::fprintf(stderr, "save_bench: the list's record could not be written\n");
            std::exit(1);
        }
    };
    auto timedSave = [&] {
        fs::remove(target);
        fill();
        window->m_comboFile.SetWindowText(target.c_str());
        Clock::time_point start = Clock::now();
        window->SaveToFile();
        double seconds = Seconds(Clock::now() - start);
        if (window->m_listUrls.GetCount() != 0) {
            std::fprintf(stderr, "save_bench: the save failed\n");
            std::exit(1);
        }
        return seconds;
    };

    // The bytes a Save writes, kept as the tools' input.
    timedSave();
    fs::rename(target, block);
    uintmax_t bytes = fs::file_size(block);

    Timings t;
    for (int round = 0; round < rounds; ++round) {
        t.save.push_back(timedSave());
        fs::remove(copy);
        t.cat.push_back(TimeCommand({ "cat", block }, copy));
        fs::remove(copy);
        t.dd.push_back(TimeCommand({ "dd", "if=" + block, "of=" + copy, "bs=1M", "conv=fsync", "status=none" }, {}));
        t.ddStart.push_back(TimeCommand({ "dd", "if=/dev/null", "of=/dev/null", "status=none" }, {}));
    }
    DestroyWindow(window->m_hWnd);
    fs::remove(target);
    fs::remove(copy);
    fs::remove(block);

    double save = Median(t.save), cat = Median(t.cat), dd = Median(t.dd), ddStart = Median(t.ddStart);
    std::printf("%-26s %8.1f MB  save %7.1f ms  cat %7.1f ms  dd conv=fsync %7.1f ms (start-up %4.1f ms)  "
                "save/cat %5.2f  save/dd %5.2f  save/(dd - start-up) %5.2f\n",
        label, static_cast<double>(bytes) / 1e6, save * 1e3, cat * 1e3, dd * 1e3, ddStart * 1e3, save / cat, save / dd,
        save / (dd - ddStart));
}

}

int main(int argc, char** argv)
{
    fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    std::string pattern = (base / "linkweir-save-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("save_bench");
        return 1;
    }
    fs::path dir = pattern;
    // The history goes to a settings file of the benchmark's own.
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    // Qt's runtime folder too, rather than one it would make in /tmp.
    fs::path runtime = dir / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    UseResources(ProgramResources());

    std::printf("Save of %d entries, and of one long one, median of %d rounds, in %s\n", CListBox::kCapacity, rounds, base.c_str());
    Measure("addresses of ~80 bytes", Entries(80), dir, rounds);
    Measure("addresses of ~1000 bytes", Entries(1000), dir, rounds);
    // One address as long as a large copied text can make it.
    Measure("one entry of 50 MB", { "https://example.org/?q=" + std::string(50u << 20, 'q') }, dir, rounds);
    fs::remove_all(dir);
    return 0;
}
