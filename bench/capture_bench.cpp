// Throughput of turning copied text into entries: the line rule against a
// plain memchr/memmem scan of the same lines and against grep, and the whole
// capture into the real list control.

#include "ratio_report.h"
#include "capture/address_line.h"
#include "platform/clipboard.h"
#include "window/main_dlg.h"
#include "window/resource_script.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// A text like a long mail or web page: mostly prose, with addresses of both
// kinds on some lines, mixed line ends.
std::string SampleText(int lines)
{
    std::mt19937 random(42);
    const char* prose[] = {
        "The quarterly report is attached; please read it before the meeting on Thursday.",
        "  indented line with some words and numbers 1.2.3 but nothing to catch",
        "short",
        "He said \"see you later\" and left.",
    };
    std::string text;
    for (int i = 0; i < lines; ++i) {
        switch (random() % 8) {
        case 0:
            text += "More at https://www.example.org/path/" + std::to_string(i) + "/index.html?q=" + std::to_string(random());
            break;
        case 1:
            text += "Write to \"person" + std::to_string(i) + "@mail.example.com\"";
            break;
        default:
            text += prose[random() % 4];
            break;
        }
        text += (i % 3 == 0) ? "\r\n" : "\n";
    }
    return text;
}

// One line of `bytes` bytes holding an address near its start, as a copy
// of a long data URL or a minified page would.
std::string LongLine(size_t bytes)
{
    std::string text = "see https://long.example/";
    text.resize(bytes, 'x');
    return text + "\n";
}

struct TextCase {
    std::string name;
    std::string text;
};

const std::vector<TextCase>& TextCases()
{
    static const std::vector<TextCase> cases = {
        { "prose-20000-lines", SampleText(20000) },
        { "prose-100000-lines", SampleText(100000) },
        { "one-50MB-line", LongLine(50 << 20) },
    };
    return cases;
}

void LineRule(benchmark::State& state, const TextCase* sample)
{
    const std::string& text = sample->text;
    for (auto _ : state) {
        size_t entries = 0;
        ForEachEntry(text, [&](std::string_view) {
            ++entries;
            return true;
        });
        benchmark::DoNotOptimize(entries);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// The peer: the lines found with one memchr per line end and tested with
// memmem and memchr, making no entries. It splits at line feeds only (a
// carriage return stays in its line), so it does less than the rule does.
void MemmemScan(benchmark::State& state, const TextCase* sample)
{
    const std::string& text = sample->text;
    for (auto _ : state) {
        size_t lines = 0;
        const char* at = text.data();
        const char* end = at + text.size();
        while (at < end) {
            const char* lineEnd = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
            if (!lineEnd)
                lineEnd = end;
            size_t length = static_cast<size_t>(lineEnd - at);
            if (memmem(at, length, "://", 3) || (std::memchr(at, '@', length) && std::memchr(at, '.', length)))
                ++lines;
            at = lineEnd + 1;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// grep printing the address part of each line, as a shell user would. Its
// output goes to a file: grep stops at the first match when it writes to
// /dev/null.
void Grep(benchmark::State& state, const TextCase* sample)
{
    char path[] = "/tmp/linkweir-bench-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0 || write(fd, sample->text.data(), sample->text.size()) != static_cast<ssize_t>(sample->text.size())) {
        state.SkipWithError("cannot write the sample text");
        return;
    }
    close(fd);
    std::string command = std::string("LC_ALL=C grep -aoE '[^ ]*://.*|.*@.*\\..*|.*\\..*@.*' ") + path + " >" + path + ".out";
    for (auto _ : state) {
        if (std::system(command.c_str()) == -1)
            state.SkipWithError("cannot run grep");
    }
    unlink(path);
    unlink((std::string(path) + ".out").c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sample->text.size()));
}

void CatchIntoTheList(benchmark::State& state)
{
    // About a quarter of the lines become entries; 40000 lines stay within
    // the list's capacity.
    std::string text = SampleText(static_cast<int>(state.range(0)));
    ChangeClipboardChain(GetClipboardViewer(), 0);
    auto* window = new CMainDlg(nullptr);
    for (auto _ : state) {
        window->CatchUrls(text.c_str());
        state.PauseTiming();
        state.counters["entries"] = window->m_listUrls.GetCount();
        window->m_listUrls.ResetContent();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    DestroyWindow(window->m_hWnd);
}
BENCHMARK(CatchIntoTheList)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    UseResources(ProgramResources());
    for (const TextCase& sample : TextCases()) {
        using Run = void (*)(benchmark::State&, const TextCase*);
        const std::pair<const char*, Run> subjects[] = { { "linkweir", LineRule }, { "memmem", MemmemScan }, { "grep", Grep } };
        for (auto [subject, run] : subjects)
            benchmark::RegisterBenchmark(("LineRule/" + std::string(subject) + "/" + sample.name).c_str(), run, &sample)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    RatioReport report(RatioReport::Peers { { "LineRule", { "memmem", "grep" } } });
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    return 0;
}
