// Sorted adds into the list of caught addresses, in the three orders a copy
// can bring them (ascending, shuffled, descending): the list's store alone,
// the list control on the shown main window until it has laid out and
// painted, both taking the lines as one run as a copy's entries go in, the
// control taking them one add at a time ("each"), and a sorted QListWidget
// of the same size doing the same. Ends with each order's time against the
// ascending one's in the same run.
//
// The addresses lie one after another in the order they are added, as the
// lines of a copied text do, so that no order pays for reading its input
// from all over the heap.

#include "ratio_report.h"
#include "platform/clipboard.h"
#include "platform/cstring.h"
#include "platform/qt/registry.h"
#include "platform/qt/widgets.h"
#include "platform/sorted_batch.h"
#include "window/main_dlg.h"
#include "window/resource_script.h"

#include <QApplication>
#include <QListWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Times one batch of sorted insertions through three receivers: the bare store, the window's list
// control and a plain QListWidget. Each benchmark builds its addresses before the timed loop and
// empties its receiver with the clock paused, so every iteration starts from an empty list. The
// window must exist before the benchmarks run, because one fills its list and another copies that
// list's size. RatioReport pairs the results by their names.
enum class Order { Ascending, Shuffled, Descending };
// Indexed by the value of Order, so both must keep the same sequence.
const char* const kOrderNames[] = { "ascending", "shuffled", "descending" };

// One copied text's lines, in the order they are added.
struct Lines {
    std::string text;
    std::vector<std::string_view> lines;
};

// Distinct addresses of mixed hosts and letter case, in the given order of
// the list's case-blind sort.
Lines Addresses(int count, Order order)
{
    std::mt19937 random(7);
    const char* hosts[] = { "https://www.Example.org", "http://news.example.com", "ftp://files.example.net", "https://a.example" };
    std::vector<std::string> addresses;
    addresses.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        addresses.push_back(std::string(hosts[random() % 4]) + "/path/" + std::to_string(random() % 100000) + "/item" + std::to_string(i) + ".html");
    std::sort(addresses.begin(), addresses.end(), [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
    if (order == Order::Shuffled)
        std::shuffle(addresses.begin(), addresses.end(), random);
    else if (order == Order::Descending)
        std::reverse(addresses.begin(), addresses.end());
    Lines copy;
    for (const std::string& address : addresses)
        copy.text += address + '\n';
    for (size_t start = 0; start < copy.text.size();) {
        size_t end = copy.text.find('\n', start);
        copy.lines.emplace_back(copy.text.data() + start, end - start);
        start = end + 1;
    }
    return copy;
}

// The list hands the memory of the entries it let go to a thread of its
// own; the next round's adds wait for nothing of that: a list emptied of
// one entry more waits until the last round's memory is free.
void WaitForTheFreeing(CListBox& list)
{
    list.AddString("x");
    list.ResetContent();
}

// Lets the views lay out and paint what they were given.
void Settle()
{
    // Handling events can post further ones, such as a paint after a layout, hence more than one
    // pass.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Set by main before the benchmarks run; ListControl and PeerListWidget use it unchecked.
CMainDlg* g_window = nullptr;

// As the list control puts a run into an empty list: in the run's sorted
// order, each after those before it.
void Store(benchmark::State& state, Order order)
{
    Lines addresses = Addresses(static_cast<int>(state.range(0)), order);
    for (auto _ : state) {
        state.PauseTiming();
        {
            // Its end waits for the memory it freed, outside the timing.
            auto store = std::make_unique<qtbackend::ByteListModel>();
            state.ResumeTiming();
            int row = 0;
            for (std::uint32_t at : case_blind::StableOrder(addresses.lines))
                store->Insert(row++, addresses.lines[at]);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

void ListControl(benchmark::State& state, Order order, bool oneByOne)
{
    Lines addresses = Addresses(static_cast<int>(state.range(0)), order);
    CListBox& list = g_window->m_listUrls;
    for (auto _ : state) {
        if (oneByOne) {
            for (std::string_view address : addresses.lines)
                list.AddString(address);
        } else {
            list.AddStrings(addresses.lines, [](std::span<const CListBox::Added>) { });
        }
        Settle();
        state.PauseTiming();
        list.ResetContent();
        WaitForTheFreeing(list);
        Settle();
        state.ResumeTiming();
    }
}

void PeerListWidget(benchmark::State& state, Order order)
{
    Lines addresses = Addresses(static_cast<int>(state.range(0)), order);
    QListWidget peer;
    peer.setSortingEnabled(true);
    peer.setUniformItemSizes(true);
    peer.resize(qtbackend::Widget(g_window->m_listUrls.m_hWnd)->size());
    peer.show();
    Settle();
    for (auto _ : state) {
        for (std::string_view address : addresses.lines)
            peer.addItem(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())));
        Settle();
        state.PauseTiming();
        peer.clear();
        Settle();
        state.ResumeTiming();
    }
}

void RegisterAll()
{
    for (Order order : { Order::Ascending, Order::Shuffled, Order::Descending }) {
        for (int count : { 1000, 10000, 32767 }) {
            std::string rest = kOrderNames[static_cast<int>(order)];
            auto named = [&](const char* subject) { return "SortedAdd/" + std::string(subject) + "/" + rest; };
            benchmark::RegisterBenchmark(named("store").c_str(), Store, order)->Arg(count)->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark(named("list").c_str(), ListControl, order, false)->Arg(count)->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark(named("each").c_str(), ListControl, order, true)->Arg(count)->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark(named("QListWidget").c_str(), PeerListWidget, order)->Arg(count)->Unit(benchmark::kMillisecond)->UseRealTime();
        }
    }
}

}

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    UseResources(ProgramResources());
    ChangeClipboardChain(GetClipboardViewer(), 0);
    g_window = new CMainDlg(nullptr);
    Settle();
    RegisterAll();
    // Five runs of each case, taken in turns with the others', unless told
    // otherwise: the machine is shared, and a load that comes and goes
    // would otherwise fall on one case alone.
    std::vector<char*> arguments(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=5";
    char interleaved[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_display_aggregates_only=true";
    arguments.insert(arguments.begin() + 1, { repetitions, interleaved, aggregates });
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    RatioReport report(RatioReport::Peers { { "SortedAdd", { "QListWidget" } } });
    // Each order against the ascending one, per entry: the same counts.
    report.CompareCases("SortedAdd", { "store", "list", "each" }, "ascending", { "shuffled", "descending" });
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    DestroyWindow(g_window->m_hWnd);
    return 0;
}
