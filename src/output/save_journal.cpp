#include "output/save_journal.h"

#include "output/bookmark_block.h"
#include "output/gathering_writer.h"
#include "platform/profile.h"

#include <algorithm>
#include <charconv>

// Layout, all numbers in decimal:
//
//   Linkweir save 1\n
//   <name length>\n<name>\n
//   <created 0|1> <volume> <index> <old length> <block length> <entries>\n
//   then per entry: <length>\n<bytes>\n
//   end\n

namespace {

constexpr const char* kJournalName = "linkweir.journal";
constexpr std::string_view kMagic = "Linkweir save 1\n";
constexpr std::string_view kEndMark = "end\n";

std::string JournalPath() { return PrivateProfilePath(kJournalName); }

bool WriteAll(HFILE file, std::string_view bytes)
{
    return _lwrite(file, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
}

void DeleteFile(const std::string& path)
{
    OFSTRUCT info;
    OpenFile(path.c_str(), &info, OF_DELETE);
}

struct Header {
    std::string fileName;
    bool created = false;
    FILEIDENTITY identity;
    size_t oldLength = 0;
    size_t blockLength = 0;
    size_t count = 0;
};

// Reads a journal front to back; every read checks that the bytes are there.
class Reader {
public:
    explicit Reader(std::string_view data) : m_data(data) { }

    bool Literal(std::string_view text)
    {
        if (m_data.substr(0, text.size()) != text)
            return false;
        m_data.remove_prefix(text.size());
        return true;
    }
    template <typename Number>
    bool Decimal(Number& value, char end)
    {
        auto [after, error] = std::from_chars(m_data.data(), m_data.data() + m_data.size(), value);
        if (error != std::errc() || after == m_data.data())
            return false;
        m_data.remove_prefix(static_cast<size_t>(after - m_data.data()));
        return Literal(std::string_view(&end, 1));
    }
    bool Bytes(size_t count, std::string& out)
    {
        if (m_data.size() < count)
            return false;
        out.assign(m_data.substr(0, count));
        m_data.remove_prefix(count);
        return Literal("\n");
    }
    bool AtEnd() const { return m_data.empty(); }

private:
    std::string_view m_data;
};

bool ReadHeader(Reader& reader, Header& header)
{
    size_t nameLength = 0;
    int created = 0;
    bool read = reader.Literal(kMagic) && reader.Decimal(nameLength, '\n') && reader.Bytes(nameLength, header.fileName)
        && reader.Decimal(created, ' ') && reader.Decimal(header.identity.volume, ' ')
        && reader.Decimal(header.identity.index, ' ') && reader.Decimal(header.oldLength, ' ')
        && reader.Decimal(header.blockLength, ' ') && reader.Decimal(header.count, '\n');
    header.created = created == 1;
    return read && (created == 0 || created == 1);
}

// None when the journal stops before its end mark.
std::optional<std::vector<std::string>> ReadEntries(Reader& reader, size_t count)
{
    std::vector<std::string> entries;
    for (size_t i = 0; i < count; ++i) {
        size_t length = 0;
        std::string entry;
        if (!reader.Decimal(length, '\n') || !reader.Bytes(length, entry))
            return std::nullopt;
        entries.push_back(std::move(entry));
    }
    if (!reader.Literal(kEndMark) || !reader.AtEnd())
        return std::nullopt;
    return entries;
}

std::optional<std::string> ReadWhole(const std::string& path)
{
    OFSTRUCT info;
    HFILE file = OpenFile(path.c_str(), &info, OF_READ);
    if (file == HFILE_ERROR)
        return std::nullopt;
    long size = _llseek(file, 0, 2);
    std::string data(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    long got = _llseek(file, 0, 0) == 0 ? _lread(file, data.data(), data.size()) : -1;
    _lclose(file);
    if (got < 0)
        return std::nullopt;
    data.resize(static_cast<size_t>(got));
    return data;
}

// Whether the `count` bytes of the file from `from` on are the start of the
// block that `entries` make, so that cutting them off takes nothing but
// what the save wrote.
bool HoldsBlockStart(HFILE file, size_t from, size_t count, std::span<const std::string_view> entries)
{
    if (_llseek(file, static_cast<long>(from), 0) != static_cast<long>(from))
        return false;
    size_t left = count;
    bool same = true;
    std::vector<char> buffer(64 << 10);
    std::string read;
    BuildBookmarkBlock(entries, buffer, [&](std::span<const std::string_view> pieces) {
        for (std::string_view piece : pieces) {
            size_t length = std::min(piece.size(), left);
            read.resize(length);
            same = _lread(file, read.data(), length) == static_cast<long>(length) && piece.substr(0, length) == read;
            left -= length;
            if (!same || left == 0)
                return false;
        }
        return true;
    });
    return same && left == 0;
}

// Without the entries, only the rule line that begins every block can tell.
bool StartsLikeABlock(HFILE file, size_t from, size_t to)
{
    char start[kRuleLine.size()];
    size_t count = std::min(to - from, sizeof start);
    return _llseek(file, static_cast<long>(from), 0) == static_cast<long>(from)
        && _lread(file, start, count) == static_cast<long>(count) && kRuleLine.substr(0, count) == std::string_view(start, count);
}

// Puts the bookmark file back to its bytes before the save, unless the
// block got there whole. True when it did. `entries` is none when the
// record stops before its end.
bool SettleBookmarkFile(const Header& header, const std::optional<std::vector<std::string>>& entries)
{
    // Without the end mark no byte was appended, and a new file not yet made.
    if (header.created && !entries)
        return false;
    OFSTRUCT info;
    HFILE file = OpenFile(header.fileName.c_str(), &info, OF_READWRITE);
    if (file == HFILE_ERROR)
        return false;
    long end = _llseek(file, 0, 2);
    FILEIDENTITY identity;
    bool known = end >= 0 && GetFileIdentity(file, &identity);
    size_t size = static_cast<size_t>(end);
    bool ours = known && (header.created || (identity == header.identity && size >= header.oldLength));
    size_t appended = ours ? size - header.oldLength : 0;
    std::vector<std::string_view> views;
    if (entries)
        views.assign(entries->begin(), entries->end());
    bool whole = ours && appended >= header.blockLength
        && (!entries
            || (BookmarkBlockLength(views) == header.blockLength
                && HoldsBlockStart(file, header.oldLength, header.blockLength, views)));
    bool torn = ours && !whole && (appended > 0 || header.created)
        && (entries ? HoldsBlockStart(file, header.oldLength, appended, views)
                    : StartsLikeABlock(file, header.oldLength, size));
    if (torn && !header.created && _lchsize(file, static_cast<long>(header.oldLength)))
        _lflush(file);
    _lclose(file);
    // A file the save made goes again, rather than stay behind empty.
    if (torn && header.created)
        DeleteFile(header.fileName);
    return whole;
}

} // namespace

bool CSaveJournal::Begin(const CString& fileName, std::optional<FILEIDENTITY> existing, size_t oldLength,
    size_t blockLength, std::span<const std::string_view> entries, std::span<char> buffer)
{
    End();
    std::string path = JournalPath();
    if (path.empty())
        return false;
    // One from a save that could not remove it is of no more use.
    DeleteFile(path);
    OFSTRUCT info;
    HFILE file = OpenFile(path.c_str(), &info, OF_CREATE | OF_SHARE_EXCLUSIVE);
    if (file == HFILE_ERROR)
        return false;
    m_path = path;

    FILEIDENTITY identity = existing.value_or(FILEIDENTITY());
    std::string header(kMagic);
    header += std::to_string(fileName.view().size()) + "\n";
    header += fileName.view();
    header += "\n";
    header += std::string(existing ? "0 " : "1 ") + std::to_string(identity.volume) + " "
        + std::to_string(identity.index) + " " + std::to_string(oldLength) + " " + std::to_string(blockLength) + " "
        + std::to_string(entries.size()) + "\n";
    bool written = WriteAll(file, header) && _lflush(file);

    if (written) {
        GatheringWriter rest(buffer, [file](std::span<const std::string_view> pieces) {
            return _lwritev(file, pieces) == static_cast<long>(TotalSize(pieces));
        });
        for (std::string_view entry : entries) {
            rest.Put(std::to_string(entry.size()) + "\n");
            rest.Put(entry);
            rest.Put("\n");
        }
        rest.Put(kEndMark);
        written = rest.Finish();
    }
    if (_lclose(file) != 0 || !written) {
        End();
        return false;
    }
    return true;
}

void CSaveJournal::End()
{
    if (m_path.empty())
        return;
    DeleteFile(m_path);
    m_path.clear();
}

std::vector<std::string> RecoverUnfinishedSave()
{
    std::string path = JournalPath();
    std::optional<std::string> data = path.empty() ? std::nullopt : ReadWhole(path);
    if (!data)
        return {};

    Reader reader(*data);
    Header header;
    std::optional<std::vector<std::string>> entries;
    // A record cut inside its header was made before the save touched anything.
    if (ReadHeader(reader, header)) {
        entries = ReadEntries(reader, header.count);
        if (SettleBookmarkFile(header, entries))
            entries.reset();
    }
    DeleteFile(path);
    return entries.value_or(std::vector<std::string>());
}
