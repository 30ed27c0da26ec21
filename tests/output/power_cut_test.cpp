// Power cuts, not only kills: the file-system calls of the real program (a
// Save with its history rewrite, into a file that is there and into one it
// makes; a catch; a catch that has the record written anew; a start that
// settles a Save a kill cut short) are recorded, and from them the states a
// file system may be left in when the power goes after any of them: every
// call so far done (a kill); only what was flushed (a write is on the disk
// once its file was flushed, a new name, a rename or a removal once its
// folder was); names on the disk but the unflushed data not; and, of the
// writes not yet flushed, any first few in order, the last of them cut
// short or one of them lost (its place left zeros) while those after it
// reached the disk. The next start, the program's own, must find the
// bookmark file old or old + the whole block, the history whole, every
// entry whose change was flushed in the file or back in the list, never in
// both, and nothing to tell but how many came back.

#include "entries/list_record.h"
#include "entries/list_record_support.h"
#include "platform/text_digest.h"
#include "output/output_support.h"
#include "platform/profile.h"
#include "support/traced_child.h"
#include "window/main_dlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace output_test;
using namespace record_test;
namespace fs = std::filesystem;

// One call that changes what a file system keeps.
struct Op {
    enum Kind { Create, Write, Truncate, FlushFile, FlushFolder, Rename, Unlink } kind;
    std::string path {};
    std::string to {};    // Rename
    size_t offset = 0;    // Write
    std::string bytes {}; // Write
    size_t length = 0;   // Truncate
};

// What the calls did to files, by file rather than by name, as a file
// system keeps them: each file's bytes now and as last flushed, with the
// writes since; each name now and as its folder was last flushed.
class Model {
public:
    using Files = std::map<std::string, std::string>;

    explicit Model(const Files& files)
    {
        for (const auto& [path, bytes] : files) {
            m_nodes.push_back({ bytes, bytes, {} });
            m_names[path] = m_durableNames[path] = m_nodes.size() - 1;
        }
    }

    void Apply(const Op& op)
    {
        switch (op.kind) {
        case Op::Create:
            m_nodes.push_back({});
            m_names[op.path] = m_nodes.size() - 1;
            break;
        case Op::Write:
        case Op::Truncate:
            if (auto node = Node(op.path)) {
                Change(m_nodes[*node].data, op);
                m_nodes[*node].pending.push_back(op);
            }
            break;
        case Op::FlushFile:
            if (auto node = Node(op.path)) {
                m_nodes[*node].durable = m_nodes[*node].data;
                m_nodes[*node].pending.clear();
            }
            break;
        case Op::FlushFolder:
            for (auto it = m_durableNames.begin(); it != m_durableNames.end();)
                it = fs::path(it->first).parent_path() == op.path ? m_durableNames.erase(it) : std::next(it);
            for (const auto& [name, node] : m_names)
                if (fs::path(name).parent_path() == op.path)
                    m_durableNames[name] = node;
            break;
        case Op::Rename:
            if (auto node = Node(op.path)) {
                m_names[op.to] = *node;
                m_names.erase(op.path);
            }
            break;
        case Op::Unlink:
            m_names.erase(op.path);
            break;
        }
    }

    // Every state a cut at this moment may leave, each with what it is.
    std::vector<std::pair<std::string, Files>> States() const
    {
        std::vector<std::pair<std::string, Files>> states = {
            { "killed", Collect(m_names, false) },
            { "only what was flushed", Collect(m_durableNames, true) },
            { "names on the disk, unflushed data not", Collect(m_names, true) },
        };
        for (size_t node = 0; node < m_nodes.size(); ++node) {
            const std::vector<Op>& pending = m_nodes[node].pending;
            for (size_t first = 1; first <= pending.size(); ++first) {
                std::string name = "the first " + std::to_string(first) + " of " + std::to_string(pending.size()) + " unflushed writes";
                states.push_back({ name, With(node, pending, first, SIZE_MAX, false) });
                if (pending[first - 1].kind == Op::Write && pending[first - 1].bytes.size() > 1)
                    states.push_back({ name + ", the last cut short", With(node, pending, first, SIZE_MAX, true) });
                for (size_t lost = 0; lost < first; ++lost) {
                    if (pending[lost].kind == Op::Write)
                        states.push_back({ name + ", write " + std::to_string(lost + 1) + " lost", With(node, pending, first, lost, false) });
                }
            }
        }
        return states;
    }

private:
    struct Bytes {
        std::string data, durable;
        std::vector<Op> pending;
    };

    static void Change(std::string& data, const Op& op, bool zeros = false, bool half = false)
    {
        if (op.kind == Op::Truncate) {
            data.resize(op.length);
            return;
        }
        std::string bytes = half ? op.bytes.substr(0, op.bytes.size() / 2) : op.bytes;
        if (zeros)
            std::fill(bytes.begin(), bytes.end(), '\0');
        if (data.size() < op.offset + bytes.size())
            data.resize(op.offset + bytes.size());
        data.replace(op.offset, bytes.size(), bytes);
    }

    // The names as they are now, every file's bytes as last flushed, and
    // `node`'s first `count` writes since on top, `lost` zeros instead and
    // the last cut short when `half`.
    Files With(size_t node, const std::vector<Op>& pending, size_t count, size_t lost, bool half) const
    {
        std::string bytes = m_nodes[node].durable;
        for (size_t i = 0; i < count; ++i)
            Change(bytes, pending[i], i == lost, half && i + 1 == count);
        Files files = Collect(m_names, true);
        for (auto& [name, data] : files)
            if (m_names.at(name) == node)
                data = bytes;
        return files;
    }

    std::optional<size_t> Node(const std::string& path) const
    {
        auto it = m_names.find(path);
        return it == m_names.end() ? std::nullopt : std::optional(it->second);
    }
    Files Collect(const std::map<std::string, size_t>& names, bool durable) const
    {
        Files files;
        for (const auto& [name, node] : names)
            files[name] = durable ? m_nodes[node].durable : m_nodes[node].data;
        return files;
    }

    std::vector<Bytes> m_nodes;
    std::map<std::string, size_t> m_names, m_durableNames;
};

// The entries as catching them left them: a short one, and one long enough
// for the Save to write its line in several steps, each a write of its own.
const std::vector<std::string> kEntries = { "https://a.example/?x=1&y=2", "https://c.example/" + std::string(2600u << 10, 'c') };
const std::string kBlock = "<HR>\r\n"
                           "<DT><A HREF=\"https://a.example/?x=1&amp;y=2\">https://a.example/?x=1&amp;y=2</A>\r\n"
                           "<DT><A HREF=\"" + kEntries[1] + "\">" + kEntries[1] + "</A>\r\n";
const std::string kOldBookmarks = "<HTML>\r\n<DL>\r\n";
const std::string kOldSettings = "[dirs]\nEntry1=/old/one.htm\n";
const std::string kCopied = "mailto:new@b.example\n";

// What the next start found.
struct Start {
    std::vector<std::string> list;
    std::vector<std::string> notes;
    Model::Files after; // the two folders, once it was done
};

std::optional<std::string> In(const Model::Files& files, const std::string& path)
{
    auto it = files.find(path);
    return it == files.end() ? std::nullopt : std::optional(it->second);
}

std::string CameBack(size_t count) { return count == 1 ? "1 unsaved URL came back." : std::to_string(count) + " unsaved URL's came back."; }

class PowerCut : public testing::Test {
protected:
    void SetUp() override { ClearClipboard(); }

    std::string Bookmarks() const { return dir / "bookmarks.htm"; }
    std::string Config() const { return fs::path(settings.IniPath()).parent_path(); }
    std::string Record() const { return Config() + "/linkweir.list"; }
    std::string NewSettings() const { return "[dirs]\nEntry1=" + Bookmarks() + "\nEntry2=/old/one.htm\n"; }
    bool InScope(const std::string& path) const
    {
        std::string parent = fs::path(path).parent_path();
        return parent == dir.Path() || parent == Config();
    }
    Model::Files Snapshot() const
    {
        Model::Files files;
        for (const std::string& folder : { std::string(dir.Path()), Config() })
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.is_regular_file() && entry.path() != dir / "kept" && entry.path() != dir / "entries"
                    && entry.path() != dir / "copied")
                    files[entry.path()] = *ReadBytes(entry.path());
        return files;
    }

    // Where a run starts from: the history, the bookmark file when
    // `bookmarks`, and the entries the run catches before it stops.
    void Prepare(const std::optional<std::string>& bookmarks)
    {
        WriteBytes(settings.IniPath(), kOldSettings);
        if (bookmarks)
            WriteBytes(Bookmarks(), *bookmarks);
        std::ofstream(dir / "entries", std::ios::binary) << kEntries[0] << '\n' << kEntries[1] << '\n';
        WriteBytes(dir / "copied", kCopied);
    }

    // Runs the program to its end under the tracer, keeping the calls
    // that change files in the two folders.
    std::vector<Op> Trace(const std::vector<std::string>& argv)
    {
        TracedChild child(argv);
        EXPECT_TRUE(child.Ok());
        // Where the run starts from: everything on the disk.
        start = Snapshot();
        std::vector<Op> ops;
        while (std::optional<TracedChild::Call> call = child.NextCall()) {
            const auto& a = call->args;
            auto pathAt = [&](std::uint64_t address) { return child.ReadString(address); };
            switch (call->number) {
            case SYS_openat: {
                std::string path = pathAt(a[1]);
                bool existed = fs::exists(path);
                if (child.FinishCall() >= 0 && (a[2] & O_CREAT) && !existed && InScope(path))
                    ops.push_back({ Op::Create, path });
                break;
            }
            case SYS_write:
            case SYS_writev:
            case SYS_pwrite64: {
                std::string path = child.PathOf(static_cast<int>(a[0]));
                auto sizes = child.WriteSizeAndFileSize(*call);
                long written = child.FinishCall();
                if (!sizes || written <= 0 || !InScope(path))
                    break;
                // Every write of the program's goes to the end of its file.
                size_t offset = call->number == SYS_pwrite64 ? a[3] : sizes->second;
                std::string bytes = ReadBytes(path).value_or("").substr(offset, static_cast<size_t>(written));
                ops.push_back({ Op::Write, path, {}, offset, bytes });
                break;
            }
            case SYS_ftruncate: {
                std::string path = child.PathOf(static_cast<int>(a[0]));
                if (child.FinishCall() == 0 && InScope(path))
                    ops.push_back({ Op::Truncate, path, {}, 0, {}, a[1] });
                break;
            }
            case SYS_fsync:
            case SYS_fdatasync: {
                std::string path = child.PathOf(static_cast<int>(a[0]));
                bool folder = fs::is_directory(path);
                if (child.FinishCall() == 0 && (folder ? path == dir.Path() || path == Config() : InScope(path)))
                    ops.push_back({ folder ? Op::FlushFolder : Op::FlushFile, path });
                break;
            }
            case SYS_rename:
            case SYS_renameat:
            case SYS_renameat2: {
                bool at = call->number != SYS_rename;
                std::string from = pathAt(at ? a[1] : a[0]), to = pathAt(at ? a[3] : a[1]);
                if (child.FinishCall() == 0 && InScope(from))
                    ops.push_back({ Op::Rename, from, to });
                break;
            }
            case SYS_unlink:
            case SYS_unlinkat: {
                std::string path = pathAt(call->number == SYS_unlink ? a[0] : a[1]);
                if (child.FinishCall() == 0 && InScope(path))
                    ops.push_back({ Op::Unlink, path });
                break;
            }
            default:
                break;
            }
        }
        EXPECT_TRUE(child.ExitStatus() && WIFEXITED(*child.ExitStatus()) && WEXITSTATUS(*child.ExitStatus()) == 0);
        LetGoOfBookmarks();
        return ops;
    }

    // The bookmark file is the same file in every state, as the record
    // knows it: kept under another name of its own between runs, whatever
    // a run did to its name.
    void LetGoOfBookmarks()
    {
        if (!fs::exists(Bookmarks()))
            return;
        if (fs::exists(dir / "kept"))
            fs::remove(Bookmarks());
        else
            fs::rename(Bookmarks(), dir / "kept");
    }

    // Puts the folders in `state`.
    void Install(const Model::Files& state)
    {
        for (const std::string& folder : { std::string(dir.Path()), Config() })
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path() != dir / "kept" && entry.path() != dir / "entries" && entry.path() != dir / "copied")
                    fs::remove_all(entry.path());
        for (const auto& [path, bytes] : state) {
            if (path == Bookmarks()) {
                fs::create_hard_link(dir / "kept", path);
                std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
            } else {
                WriteBytes(path, bytes);
            }
        }
    }

    // The program's next start on `state`: the window made as the program
    // makes it, what it tells once shown, and the folders afterwards.
    Start StartFrom(const Model::Files& state)
    {
        Install(state);
        Start found;
        {
            MessageBoxRecorder boxes;
            MainWindow next;
            found.list = ListEntries(*next);
            next->ReportRestoredList();
            found.notes = boxes.Texts();
        }
        found.after = Snapshot();
        for (const auto& entry : fs::directory_iterator(Config()))
            if (!entry.is_regular_file())
                found.after[entry.path()] = "(not a file)";
        LetGoOfBookmarks();
        return found;
    }

    // Every state after each call, each one once.
    void ForEveryState(const std::vector<Op>& ops, const std::function<void(const Model::Files&, const Start&)>& check)
    {
        Model model(start);
        std::set<std::uint64_t> seen;
        for (size_t k = 0; k <= ops.size(); ++k) {
            if (k > 0)
                model.Apply(ops[k - 1]);
            for (const auto& [what, state] : model.States()) {
                TextDigest digest;
                for (const auto& [path, bytes] : state) {
                    digest.Add(path);
                    digest.Add(std::to_string(bytes.size()));
                    digest.Add(bytes);
                }
                if (!seen.insert(digest.Value()).second)
                    continue;
                SCOPED_TRACE(what + " after call " + std::to_string(k) + " of " + std::to_string(ops.size()));
                check(state, StartFrom(state));
            }
        }
    }

    // Beside the settings only the list's record, while it holds a list: no
    // copy written anew, nothing set aside.
    void ExpectNothingElseBeside(const Start& start)
    {
        for (const auto& [path, bytes] : start.after) {
            if (fs::path(path).parent_path() == Config()) {
                EXPECT_TRUE(path == settings.IniPath() || path == Record()) << path << " is left";
            }
        }
    }

    // What every start after a cut in a Save must find.
    void ExpectASaveSettled(const Start& start, bool fileExisted)
    {
        std::optional<std::string> bookmarks = In(start.after, Bookmarks());
        const std::string old = fileExisted ? kOldBookmarks : "";
        bool saved = bookmarks == old + kBlock;
        if (fileExisted)
            EXPECT_TRUE(saved || bookmarks == kOldBookmarks) << bookmarks.value_or("(none)").substr(0, 200);
        else
            EXPECT_TRUE(saved || !bookmarks) << bookmarks.value_or("(none)").substr(0, 200);
        if (saved) {
            EXPECT_THAT(start.list, testing::IsEmpty());
            EXPECT_THAT(start.notes, testing::IsEmpty());
            EXPECT_FALSE(In(start.after, Record()));
        } else {
            EXPECT_EQ(start.list, kEntries);
            EXPECT_THAT(start.notes, testing::ElementsAre(CameBack(2)));
        }
        std::optional<std::string> history = In(start.after, settings.IniPath());
        EXPECT_TRUE(history == kOldSettings || history == NewSettings()) << history.value_or("(none)");
        ExpectNothingElseBeside(start);
    }

    SettingsHome settings;
    TempDir dir;
    Model::Files start;
};

TEST_F(PowerCut, ASaveLeavesTheFileOldOrWholeAndEveryEntryInExactlyOnePlace)
{
    Prepare(kOldBookmarks);
    std::vector<Op> ops = Trace({ LINKWEIR_SAVE_CHILD, "save", Bookmarks(), dir / "entries" });
    // The block goes in steps, each a write of its own.
    ASSERT_GE(std::count_if(ops.begin(), ops.end(), [&](const Op& op) { return op.kind == Op::Write && op.path == Bookmarks(); }), 3);
    ForEveryState(ops, [&](const Model::Files&, const Start& start) { ExpectASaveSettled(start, true); });
}

TEST_F(PowerCut, ASaveIntoAFileItMakesLeavesNoneOrTheWholeBlock)
{
    Prepare(std::nullopt);
    std::vector<Op> ops = Trace({ LINKWEIR_SAVE_CHILD, "save", Bookmarks(), dir / "entries" });
    ASSERT_TRUE(std::any_of(ops.begin(), ops.end(), [&](const Op& op) { return op.kind == Op::Create && op.path == Bookmarks(); }));
    ForEveryState(ops, [&](const Model::Files&, const Start& start) { ExpectASaveSettled(start, false); });
}

TEST_F(PowerCut, ACatchIsBackOnceItsChangeWasFlushed)
{
    Prepare(kOldBookmarks);
    std::vector<Op> ops = Trace({ LINKWEIR_SAVE_CHILD, "catch", dir / "entries", dir / "copied" });
    ASSERT_FALSE(ops.empty());
    Model model(start);
    for (const Op& op : ops)
        model.Apply(op);
    // The record's bytes once the catch was flushed.
    const std::string flushed = model.States()[1].second.at(Record());
    std::vector<std::string> after = kEntries;
    after.push_back("mailto:new@b.example");
    ForEveryState(ops, [&](const Model::Files& state, const Start& start) {
        if (In(state, Record()) == flushed) {
            EXPECT_EQ(start.list, after);
        } else {
            EXPECT_TRUE(start.list == kEntries || start.list == after);
        }
        EXPECT_THAT(start.notes, testing::ElementsAre(CameBack(start.list.size())));
        EXPECT_EQ(In(start.after, Bookmarks()), kOldBookmarks);
    });
}

// A record that has grown to many times the list: the catch that makes it
// larger still has it written anew, beside it, and put in its place.
TEST_F(PowerCut, ARecordWrittenAnewIsTheOldOrTheNewNeverNeither)
{
    Prepare(kOldBookmarks);
    const std::vector<std::string> list = { "https://a.example/", "https://b.example/" };
    std::string record = std::string(kListRecordStart) + Change("+ 0 18\nhttps://a.example/\n+ 1 18\nhttps://b.example/\n");
    const std::string passing = "https://passing.example/" + std::string(1000, 'p');
    while (record.size() < (80u << 10))
        record += Change("+ 2 " + std::to_string(passing.size()) + "\n" + passing + "\n- 2\n");
    WriteBytes(Record(), record);
    WriteBytes(dir / "entries", "");
    std::vector<Op> ops = Trace({ LINKWEIR_SAVE_CHILD, "catch", dir / "entries", dir / "copied" });
    ASSERT_TRUE(std::any_of(ops.begin(), ops.end(), [&](const Op& op) { return op.kind == Op::Rename && op.to == Record(); }));
    std::vector<std::string> after = list;
    after.insert(after.begin() + 2, "mailto:new@b.example");
    ForEveryState(ops, [&](const Model::Files&, const Start& start) {
        EXPECT_TRUE(start.list == list || start.list == after) << start.list.size();
        EXPECT_THAT(start.notes, testing::ElementsAre(CameBack(start.list.size())));
        ExpectNothingElseBeside(start);
    });
}

// A Save killed half way through its block, and then the start that settles
// it cut by the power in its turn: the start after that settles it as well.
TEST_F(PowerCut, AStartSettlingASaveCanItselfBeCut)
{
    Prepare(kOldBookmarks);
    std::vector<Op> save = Trace({ LINKWEIR_SAVE_CHILD, "save", Bookmarks(), dir / "entries" });
    Model model(start);
    size_t blockWrites = 0;
    for (const Op& op : save) {
        model.Apply(op);
        if (op.kind == Op::Write && op.path == Bookmarks() && ++blockWrites == 2)
            break;
    }
    Model::Files killed = model.States()[0].second;
    ASSERT_GT(In(killed, Bookmarks()).value_or("").size(), kOldBookmarks.size());
    Install(killed);
    std::vector<Op> ops = Trace({ LINKWEIR_SAVE_CHILD, "start" });
    ASSERT_TRUE(std::any_of(ops.begin(), ops.end(), [&](const Op& op) { return op.kind == Op::Truncate && op.path == Bookmarks(); }));
    ForEveryState(ops, [&](const Model::Files&, const Start& start) { ExpectASaveSettled(start, true); });
}

} // namespace
