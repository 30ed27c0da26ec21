// Power cuts, not only kills: the file-system calls of the real program (a
// Save with its history rewrite, and a catch) are recorded, and from them
// the states a file system may be left in when the power goes after any
// of them: every call so far done (a kill); only what was flushed (a write
// is on the disk once its file was flushed, a new name, a rename or a
// removal once its folder was); names on the disk but the unflushed data
// not; and the last unflushed write cut short. The next start must find the
// bookmark file old or old + the whole block, the history whole, and every
// entry whose change was flushed in the file or back in the list, never in
// both.

#include "entries/list_record.h"
#include "output/output_support.h"
#include "platform/profile.h"
#include "support/traced_child.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace output_test;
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
// system keeps them: each file's bytes now and as last flushed; each
// name now and as its folder was last flushed.
class Model {
public:
    explicit Model(const std::map<std::string, std::string>& files)
    {
        for (const auto& [path, bytes] : files) {
            m_nodes.push_back({ bytes, bytes });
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
            if (auto node = Node(op.path)) {
                std::string& data = m_nodes[*node].data;
                if (data.size() < op.offset + op.bytes.size())
                    data.resize(op.offset + op.bytes.size());
                data.replace(op.offset, op.bytes.size(), op.bytes);
                m_lastWrite = op;
                m_lastWriteNode = *node;
            }
            break;
        case Op::Truncate:
            if (auto node = Node(op.path))
                m_nodes[*node].data.resize(op.length);
            break;
        case Op::FlushFile:
            if (auto node = Node(op.path)) {
                m_nodes[*node].durable = m_nodes[*node].data;
                if (m_lastWriteNode == *node)
                    m_lastWrite.reset();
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

    using Files = std::map<std::string, std::string>;
    Files Killed() const { return Collect(m_names, false); }
    Files OnlyFlushed() const { return Collect(m_durableNames, true); }
    Files NamesButNotData() const { return Collect(m_names, true); }
    // None when no write waits for its flush.
    std::optional<Files> LastWriteCutShort() const
    {
        if (!m_lastWrite || m_lastWrite->bytes.size() < 2)
            return std::nullopt;
        Files files = Collect(m_names, true);
        for (auto& [name, bytes] : files) {
            if (m_names.at(name) != m_lastWriteNode || bytes.size() < m_lastWrite->offset)
                continue;
            bytes.resize(m_lastWrite->offset);
            bytes += m_lastWrite->bytes.substr(0, m_lastWrite->bytes.size() / 2);
        }
        return files;
    }

private:
    struct Bytes {
        std::string data, durable;
    };

    std::optional<size_t> Node(const std::string& path) const
    {
        auto it = m_names.find(path);
        return it == m_names.end() ? std::nullopt : std::optional(it->second);
    }
    Files Collect(const std::map<std::string, size_t>& names, bool durable) const
    {
        std::map<std::string, std::string> files;
        for (const auto& [name, node] : names)
            files[name] = durable ? m_nodes[node].durable : m_nodes[node].data;
        return files;
    }

    std::vector<Bytes> m_nodes;
    std::map<std::string, size_t> m_names, m_durableNames;
    std::optional<Op> m_lastWrite;
    size_t m_lastWriteNode = SIZE_MAX;
};

const std::vector<std::string> kEntries = { "https://a.example/?x=1&y=2", "https://c.example/" + std::string(300, 'c') };
const std::string kBlock = "<HR>\r\n"
                           "<DT><A HREF=\"https://a.example/?x=1&amp;y=2\">https://a.example/?x=1&amp;y=2</A>\r\n"
                           "<DT><A HREF=\"" + kEntries[1] + "\">" + kEntries[1] + "</A>\r\n";
const std::string kOldBookmarks = "<HTML>\r\n<DL>\r\n";
const std::string kOldSettings = "[dirs]\nEntry1=/old/one.htm\n";
const std::string kCopied = "mailto:new@b.example\n";

class PowerCut : public testing::Test {
protected:
    std::string Bookmarks() const { return dir / "bookmarks.htm"; }
    std::string Config() const { return fs::path(settings.IniPath()).parent_path(); }
    bool InScope(const std::string& path) const
    {
        std::string parent = fs::path(path).parent_path();
        return parent == dir.Path() || parent == Config();
    }
    std::map<std::string, std::string> Snapshot() const
    {
        std::map<std::string, std::string> files;
        for (const std::string& folder : { std::string(dir.Path()), Config() })
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.is_regular_file())
                    files[entry.path()] = *ReadBytes(entry.path());
        return files;
    }

    // Runs the program to its end under the tracer, keeping the calls
    // that change files in the two folders.
    std::vector<Op> Trace(bool catchInstead)
    {
        WriteBytes(settings.IniPath(), kOldSettings);
        WriteBytes(Bookmarks(), kOldBookmarks);
        std::ofstream(dir / "entries", std::ios::binary) << kEntries[0] << '\n' << kEntries[1] << '\n';
        WriteBytes(dir / "copied", kCopied);
        std::vector<std::string> argv = { LINKWEIR_SAVE_CHILD, Bookmarks(), dir / "entries" };
        if (catchInstead)
            argv.push_back(dir / "copied");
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
        // The bookmark file is the same file in every state, as the record knows it.
        fs::rename(Bookmarks(), dir / "kept");
        return ops;
    }

    // Puts the folders in `state` and runs what a start runs of recovery.
    CListRecord::Recovered StartFrom(const Model::Files& state)
    {
        for (const std::string& folder : { std::string(dir.Path()), Config() })
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path() != dir / "kept")
                    fs::remove(entry.path());
        for (const auto& [path, bytes] : state) {
            if (path == Bookmarks()) {
                fs::rename(dir / "kept", path);
                std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
            } else {
                WriteBytes(path, bytes);
            }
        }
        RemoveStalePrivateProfileCopies("linkweir.ini");
        CListRecord record;
        CListRecord::Recovered recovered = record.Recover();
        state_after = Snapshot();
        if (fs::exists(Bookmarks()))
            fs::rename(Bookmarks(), dir / "kept");
        return recovered;
    }

    // Every state after each call, and the record's flushed state before the
    // call for the entries that must come back.
    template <typename Check>
    void ForEveryState(const std::vector<Op>& ops, Check check)
    {
        Model model(start);
        for (size_t k = 0; k <= ops.size(); ++k) {
            if (k > 0)
                model.Apply(ops[k - 1]);
            std::vector<std::pair<const char*, Model::Files>> states = {
                { "killed", model.Killed() },
                { "only what was flushed", model.OnlyFlushed() },
                { "names on the disk, unflushed data not", model.NamesButNotData() },
            };
            if (auto cut = model.LastWriteCutShort())
                states.push_back({ "the last unflushed write cut short", *cut });
            for (const auto& [what, state] : states) {
                SCOPED_TRACE(std::string(what) + " after call " + std::to_string(k) + " of " + std::to_string(ops.size()));
                check(state, StartFrom(state));
            }
        }
    }

    SettingsHome settings;
    TempDir dir;
    std::map<std::string, std::string> start;
    std::map<std::string, std::string> state_after;
};

std::optional<std::string> In(const std::map<std::string, std::string>& files, const std::string& path)
{
    auto it = files.find(path);
    return it == files.end() ? std::nullopt : std::optional(it->second);
}

TEST_F(PowerCut, ASaveLeavesTheFileOldOrWholeAndEveryEntryInExactlyOnePlace)
{
    std::vector<Op> ops = Trace(false);
    ASSERT_FALSE(ops.empty());
    const std::string newSettings = "[dirs]\nEntry1=" + Bookmarks() + "\nEntry2=/old/one.htm\n";
    ForEveryState(ops, [&](const Model::Files&, const CListRecord::Recovered& recovered) {
        std::optional<std::string> bookmarks = In(state_after, Bookmarks());
        bool saved = bookmarks == kOldBookmarks + kBlock;
        EXPECT_TRUE(saved || bookmarks == kOldBookmarks) << bookmarks.value_or("(none)");
        if (saved) {
            EXPECT_THAT(recovered.entries, testing::IsEmpty());
        } else {
            EXPECT_THAT(recovered.entries, testing::ElementsAreArray(kEntries));
        }
        std::optional<std::string> history = In(state_after, settings.IniPath());
        EXPECT_TRUE(history == kOldSettings || history == newSettings) << history.value_or("(none)");
        EXPECT_THAT(recovered.notes, testing::IsEmpty());
    });
}

TEST_F(PowerCut, ACatchIsBackOnceItsChangeWasFlushed)
{
    std::vector<Op> ops = Trace(true);
    ASSERT_FALSE(ops.empty());
    const std::string record = Config() + "/linkweir.list";
    Model model(start);
    for (const Op& op : ops)
        model.Apply(op);
    // The record's bytes once the catch was flushed.
    const std::string flushed = model.OnlyFlushed().at(record);
    std::vector<std::string> after = kEntries;
    after.push_back("mailto:new@b.example");
    ForEveryState(ops, [&](const Model::Files& state, const CListRecord::Recovered& recovered) {
        if (In(state, record) == flushed) {
            EXPECT_EQ(recovered.entries, after);
        } else {
            EXPECT_TRUE(recovered.entries == kEntries || recovered.entries == after);
        }
        EXPECT_EQ(In(state_after, Bookmarks()), kOldBookmarks);
        EXPECT_THAT(recovered.notes, testing::IsEmpty());
    });
}

} // namespace
