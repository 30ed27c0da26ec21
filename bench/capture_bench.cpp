// Throughput of turning copied text into entries: the per-line rule alone,
// and the whole capture into the real list control.

#include "capture/address_line.h"
#include "platform/clipboard.h"
#include "window/main_dlg.h"
#include "window/resource_script.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>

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

void LineRule(benchmark::State& state)
{
    std::string text = SampleText(static_cast<int>(state.range(0)));
    std::string entry;
    for (auto _ : state) {
        size_t entries = 0;
        ForEachLine(text, [&](std::string_view line) {
            entries += EntryForLine(line, entry);
            return true;
        });
        benchmark::DoNotOptimize(entries);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["lines"] = static_cast<double>(state.range(0));
}
BENCHMARK(LineRule)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
