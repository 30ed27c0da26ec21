#include "entries/list_record.h"

#include "platform/controls.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Sixteen lowercase hex digits.
void PutHex(std::uint64_t value, char* out)
{
    for (int i = 15; i >= 0; --i) {
        out[i] = kHexDigits[value & 0xf];
        value >>= 4;
    }
}

// The longest frame line: 20 digits, a blank, 16 hex digits and the line end.
constexpr size_t kLongestFrame = 20 + 1 + 16 + 1;

// A change cut short is no longer than the last change was. A tail longer
// than this after the last whole change is not judged to be one (which
// takes reading it through) but set aside with the rest.
constexpr size_t kMostTornTail = 64 << 20;

// The value of each byte as a hex digit, either case; -1 for any other.
struct HexDigits {
    signed char value[256];
    constexpr HexDigits() : value()
    {
        for (int c = 0; c < 256; ++c)
            value[c] = c >= '0' && c <= '9' ? static_cast<signed char>(c - '0')
                : c >= 'a' && c <= 'f'      ? static_cast<signed char>(c - 'a' + 10)
                : c >= 'A' && c <= 'F'      ? static_cast<signed char>(c - 'A' + 10)
                                            : -1;
    }
};
constexpr HexDigits kHexValues;

int HexValue(char c) { return kHexValues.value[static_cast<unsigned char>(c)]; }

// Reads front to back; every read checks that the bytes are there.
class Reader {
public:
    explicit Reader(std::string_view data) : m_at(data.data()), m_end(data.data() + data.size()) { }

    bool Literal(std::string_view text)
    {
        if (static_cast<size_t>(m_end - m_at) < text.size() || std::memcmp(m_at, text.data(), text.size()) != 0)
            return false;
        m_at += text.size();
        return true;
    }
    // A step's letter and the blank after it.
    bool Step(char letter)
    {
        if (m_end - m_at < 2 || m_at[0] != letter || m_at[1] != ' ')
            return false;
        m_at += 2;
        return true;
    }
    bool Byte(char c)
    {
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }
    // Digits up to `end`, which must not overflow `Number`.
    template <typename Number>
    bool Decimal(Number& value, char end)
    {
        const char* first = m_at;
        Number number = 0;
        for (; m_at != m_end && *m_at >= '0' && *m_at <= '9'; ++m_at) {
            Number digit = static_cast<Number>(*m_at - '0');
            if (number > (std::numeric_limits<Number>::max() - digit) / 10)
                return false;
            number = static_cast<Number>(number * 10 + digit);
        }
        value = number;
        return m_at != first && Byte(end);
    }
    bool Hex(std::uint64_t& value, char end)
    {
        if (m_end - m_at < 16)
            return false;
        std::uint64_t number = 0;
        for (int i = 0; i < 16; ++i) {
            int digit = HexValue(m_at[i]);
            if (digit < 0)
                return false;
            number = number << 4 | static_cast<std::uint64_t>(digit);
        }
        m_at += 16;
        value = number;
        return Byte(end);
    }
    bool Bytes(size_t count, std::string_view& out)
    {
        if (static_cast<size_t>(m_end - m_at) < count)
            return false;
        out = std::string_view(m_at, count);
        m_at += count;
        return true;
    }
    bool AtEnd() const { return m_at == m_end; }

private:
    const char* m_at;
    const char* m_end;
};

// The list while a record is read: entries in runs of a bounded length, so
// that putting one in or taking one out anywhere costs the runs' number and
// one run's length, not the list's.
class RunList {
public:
    size_t Size() const { return m_size; }

    void Insert(size_t index, std::string_view entry)
    {
        if (m_runs.empty()) {
            m_runs.emplace_back();
            m_sizes.push_back(0);
        }
        auto [run, at] = Find(index, true);
        m_runs[run].insert(m_runs[run].begin() + static_cast<long>(at), entry);
        ++m_sizes[run];
        ++m_size;
        if (m_sizes[run] > 2 * kRun) {
            std::vector<std::string_view> second(m_runs[run].begin() + kRun, m_runs[run].end());
            m_runs[run].resize(kRun);
            m_runs.insert(m_runs.begin() + static_cast<long>(run) + 1, std::move(second));
            m_sizes[run] = kRun;
            m_sizes.insert(m_sizes.begin() + static_cast<long>(run) + 1, static_cast<std::uint32_t>(m_runs[run + 1].size()));
        }
    }
    // Returns the entry taken out.
    std::string_view Erase(size_t index)
    {
        auto [run, at] = Find(index, false);
        std::string_view entry = m_runs[run][at];
        m_runs[run].erase(m_runs[run].begin() + static_cast<long>(at));
        --m_sizes[run];
        --m_size;
        if (m_sizes[run] == 0) {
            m_runs.erase(m_runs.begin() + static_cast<long>(run));
            m_sizes.erase(m_sizes.begin() + static_cast<long>(run));
        }
        return entry;
    }
    std::vector<std::string_view> Flatten() const
    {
        std::vector<std::string_view> all;
        all.reserve(m_size);
        for (const auto& run : m_runs)
            all.insert(all.end(), run.begin(), run.end());
        return all;
    }

private:
    static constexpr std::uint32_t kRun = 128;

    // The run holding `index`, and where in it; at the end of the last run
    // for an index one past the end when `inserting`. The runs' lengths lie
    // together, so that going over them is quick.
    std::pair<size_t, size_t> Find(size_t index, bool inserting) const
    {
        const size_t last = m_sizes.size() - 1;
        // The most common place of all: the end, as a list written whole has it.
        if (inserting && index == m_size)
            return { last, m_sizes[last] };
        for (size_t run = 0; run < last; ++run) {
            if (index < m_sizes[run])
                return { run, index };
            index -= m_sizes[run];
        }
        return { last, std::min<size_t>(index, m_sizes[last] - (inserting ? 0 : 1)) };
    }

    std::vector<std::vector<std::string_view>> m_runs;
    std::vector<std::uint32_t> m_sizes;
    size_t m_size = 0;
};

struct ReadState {
    RunList list;
    std::optional<std::uint64_t> lastCaught;
    std::optional<SaveMark> unsettledSave;
};

// What undoes one step of a change.
struct Undo {
    enum Kind { Inserted, Deleted } kind;
    size_t index;
    std::string_view entry; // Deleted
};

// Applies the steps of one change to `state`; when they do not read, or do
// not fit the list, puts the list back as it was and returns false.
bool Steps(std::string_view payload, ReadState& state, std::vector<Undo>& undo)
{
    undo.clear();
    const std::optional<std::uint64_t> lastCaught = state.lastCaught;
    std::optional<SaveMark> unsettledSave;
    bool saveChanged = false;
    Reader reader(payload);
    bool fits = true;
    while (fits && !reader.AtEnd()) {
        size_t index = 0;
        if (reader.Step('+')) {
            size_t length = 0;
            std::string_view text;
            fits = reader.Decimal(index, ' ') && reader.Decimal(length, '\n') && reader.Bytes(length, text)
                && reader.Byte('\n') && index <= state.list.Size()
                && state.list.Size() < static_cast<size_t>(CListBox::kCapacity);
            if (fits) {
                state.list.Insert(index, text);
                undo.push_back({ Undo::Inserted, index, {} });
            }
        } else if (reader.Step('-')) {
            fits = reader.Decimal(index, '\n') && index < state.list.Size();
            if (fits)
                undo.push_back({ Undo::Deleted, index, state.list.Erase(index) });
        } else if (reader.Step('c')) {
            std::uint64_t digest = 0;
            fits = reader.Hex(digest, '\n');
            if (fits)
                state.lastCaught = digest;
        } else if (reader.Step('s')) {
            SaveMark mark;
            int created = 0;
            size_t nameLength = 0;
            std::string_view name;
            fits = reader.Decimal(created, ' ') && created <= 1 && reader.Decimal(mark.identity.volume, ' ')
                && reader.Decimal(mark.identity.index, ' ') && reader.Decimal(mark.oldLength, ' ')
                && reader.Decimal(mark.blockLength, ' ') && reader.Decimal(nameLength, '\n')
                && reader.Bytes(nameLength, name) && reader.Byte('\n');
            if (fits) {
                if (!saveChanged)
                    unsettledSave = state.unsettledSave;
                saveChanged = true;
                mark.created = created == 1;
                mark.fileName = name;
                state.unsettledSave = std::move(mark);
            }
        } else if (reader.Literal("x\n")) {
            if (!saveChanged)
                unsettledSave = state.unsettledSave;
            saveChanged = true;
            state.unsettledSave.reset();
        } else {
            fits = false;
        }
    }
    if (fits)
        return true;
    for (auto step = undo.rbegin(); step != undo.rend(); ++step) {
        if (step->kind == Undo::Inserted)
            state.list.Erase(step->index);
        else
            state.list.Insert(step->index, step->entry);
    }
    state.lastCaught = lastCaught;
    if (saveChanged)
        state.unsettledSave = std::move(unsettledSave);
    return false;
}

// One frame line read from its first byte.
struct Frame {
    enum Kind {
        Complete,
        Prefix, // what there is reads as the start of one, up to the end
        Zero,   // a zero byte where the line goes on
        Bad,
    } kind = Bad;
    size_t length = 0;
    std::uint64_t digest = 0;
    size_t size = 0; // of the line
};

Frame ReadFrame(std::string_view bytes)
{
    Frame frame;
    size_t at = 0;
    auto stop = [&](bool atEnd) {
        frame.kind = atEnd ? Frame::Prefix : bytes[at] == '\0' ? Frame::Zero : Frame::Bad;
        return frame;
    };
    // The length: no leading zero, since no change is empty.
    for (; at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9'; ++at) {
        if (at == 20 || (at == 0 && bytes[at] == '0'))
            return frame;
    }
    if (at == bytes.size() || at == 0 || bytes[at] != ' ')
        return stop(at == bytes.size());
    auto [after, error] = std::from_chars(bytes.data(), bytes.data() + at, frame.length);
    if (error != std::errc())
        return frame;
    ++at;
    for (size_t count = 0; count < 16; ++count, ++at) {
        if (at == bytes.size())
            return stop(true);
        // Lowercase only, as written: a byte changed to its other case is damage.
        int digit = HexValue(bytes[at]);
        if (digit < 0 || (bytes[at] >= 'A' && bytes[at] <= 'F'))
            return stop(false);
        frame.digest = frame.digest << 4 | static_cast<std::uint64_t>(digit);
    }
    if (at == bytes.size() || bytes[at] != '\n')
        return stop(at == bytes.size());
    frame.kind = Frame::Complete;
    frame.size = at + 1;
    return frame;
}

class RecordReader {
public:
    RecordReader(const char* data, size_t size, size_t loaded, const ListRecordLoader& load)
        : m_data(data), m_size(size), m_loaded(std::min(loaded, size)), m_load(load)
    {
    }

    ListRecordReading Read()
    {
        ListRecordReading reading;
        reading.ending = ReadChanges(reading.wholeLength);
        reading.entries = m_state.list.Flatten();
        reading.lastCaught = m_state.lastCaught;
        reading.unsettledSave = std::move(m_state.unsettledSave);
        return reading;
    }

private:
    std::string_view Bytes(size_t from, size_t to) const { return std::string_view(m_data + from, to - from); }

    // Has the bytes up to `end` (at most the record's size) there.
    bool Need(size_t end)
    {
        end = std::min(end, m_size);
        if (end <= m_loaded)
            return true;
        if (m_load)
            m_loaded = std::min(m_load(end), m_size);
        return end <= m_loaded;
    }

    ListRecordEnding ReadChanges(size_t& whole)
    {
        const size_t start = kListRecordStart.size();
        if (!Need(start))
            return ListRecordEnding::NotARecord;
        std::string_view first = Bytes(0, std::min(start, m_size));
        size_t same = 0;
        while (same < first.size() && first[same] == kListRecordStart[same])
            ++same;
        if (same < start) {
            // Made, and cut off while its first line was written, or that
            // write lost: an empty list.
            if (same == m_size)
                return ListRecordEnding::CutShort;
            if (first.size() > same && first[same] == '\0')
                return CutShortOrDamaged(0, ListRecordEnding::NotARecord);
            return ListRecordEnding::NotARecord;
        }
        whole = start;
        for (size_t at = start; at < m_size; at = whole) {
            if (!Need(at + kLongestFrame))
                return ListRecordEnding::Damaged;
            Frame frame = ReadFrame(Bytes(at, std::min(m_loaded, at + kLongestFrame)));
            switch (frame.kind) {
            case Frame::Prefix:
                return ListRecordEnding::CutShort;
            case Frame::Zero:
                return CutShortOrDamaged(at, ListRecordEnding::Damaged);
            case Frame::Bad:
                return ListRecordEnding::Damaged;
            case Frame::Complete:
                break;
            }
            size_t payloadAt = at + frame.size;
            if (frame.length > m_size - payloadAt)
                return CutShortOrDamaged(at, ListRecordEnding::Damaged);
            size_t end = payloadAt + frame.length;
            if (!Need(end))
                return ListRecordEnding::Damaged;
            std::string_view payload = Bytes(payloadAt, end);
            if (TextDigest::Of(payload) != frame.digest) {
                // Only a last change the power cut left holes of zeros in
                // may be one written whole.
                if (end < m_size || payload.find('\0') == std::string_view::npos)
                    return ListRecordEnding::Damaged;
                return CutShortOrDamaged(at, ListRecordEnding::Damaged);
            }
            if (!Steps(payload, m_state, m_undo))
                return ListRecordEnding::Damaged;
            whole = end;
        }
        return ListRecordEnding::Whole;
    }

    // The bytes from `at` on do not read as a whole change: a change cut
    // short when nothing whole follows in them, `otherwise` else.
    ListRecordEnding CutShortOrDamaged(size_t at, ListRecordEnding otherwise)
    {
        if (m_size - at > kMostTornTail || !Need(m_size))
            return otherwise;
        std::string_view tail = Bytes(at, m_size);
        for (size_t from = 1; from < tail.size(); ++from) {
            // A change begins after the line end its predecessor ends in, or
            // after zeros that took the place of that.
            if ((tail[from - 1] != '\n' && tail[from - 1] != '\0') || tail[from] < '1' || tail[from] > '9')
                continue;
            Frame frame = ReadFrame(tail.substr(from, kLongestFrame));
            if (frame.kind != Frame::Complete || frame.length > tail.size() - from - frame.size)
                continue;
            if (TextDigest::Of(tail.substr(from + frame.size, frame.length)) == frame.digest)
                return otherwise;
        }
        return ListRecordEnding::CutShort;
    }

    const char* m_data;
    size_t m_size;
    size_t m_loaded;
    const ListRecordLoader& m_load;
    ReadState m_state;
    std::vector<Undo> m_undo;
};

std::string Decimal(size_t value)
{
    char text[24];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
}

} // namespace

void CListChange::Copy(std::string_view bytes)
{
    if (bytes.empty())
        return;
    m_digest.Add(bytes);
    m_size += bytes.size();
    if (!m_pieces.empty() && !m_pieces.back().kept && m_pieces.back().offset + m_pieces.back().size == m_copied.size())
        m_pieces.back().size += bytes.size();
    else
        m_pieces.push_back({ nullptr, m_copied.size(), bytes.size() });
    m_copied += bytes;
}

void CListChange::Keep(std::string_view bytes)
{
    m_digest.Add(bytes);
    m_size += bytes.size();
    m_pieces.push_back({ bytes.data(), 0, bytes.size() });
}

void CListChange::Insert(int index, std::string_view text)
{
    char line[64] = "+ ";
    char* at = std::to_chars(line + 2, line + 24, index).ptr;
    *at++ = ' ';
    at = std::to_chars(at, at + 24, text.size()).ptr;
    *at++ = '\n';
    Copy(std::string_view(line, static_cast<size_t>(at - line)));
    if (text.size() >= kKeptBelow)
        Keep(text);
    else
        Copy(text);
    Copy("\n");
    ++m_inserts;
    m_insertedBytes += text.size();
}

void CListChange::Delete(int index)
{
    char line[32] = "- ";
    char* at = std::to_chars(line + 2, line + 24, index).ptr;
    *at++ = '\n';
    Copy(std::string_view(line, static_cast<size_t>(at - line)));
    ++m_deletes;
}

void CListChange::Caught(std::uint64_t clipboardDigest)
{
    char line[19] = "c ";
    PutHex(clipboardDigest, line + 2);
    line[18] = '\n';
    Copy(std::string_view(line, sizeof line));
    m_caught = clipboardDigest;
}

void CListChange::SaveBegun(const SaveMark& mark)
{
    Copy("s " + std::string(mark.created ? "1 " : "0 ") + Decimal(mark.identity.volume) + " " + Decimal(mark.identity.index)
        + " " + Decimal(mark.oldLength) + " " + Decimal(mark.blockLength) + " " + Decimal(mark.fileName.size()) + "\n");
    Copy(mark.fileName);
    Copy("\n");
    m_begun = mark;
    m_settles = false;
}

void CListChange::SaveSettled()
{
    Copy("x\n");
    m_begun.reset();
    m_settles = true;
}

std::string CListChange::Frame() const
{
    char line[kLongestFrame];
    char* at = std::to_chars(line, line + 20, m_size).ptr;
    *at++ = ' ';
    PutHex(m_digest.Value(), at);
    at += 16;
    *at++ = '\n';
    return std::string(line, at);
}

std::vector<std::string_view> CListChange::Payload() const
{
    std::vector<std::string_view> pieces;
    pieces.reserve(m_pieces.size());
    for (const Piece& piece : m_pieces)
        pieces.emplace_back(piece.kept ? piece.kept : m_copied.data() + piece.offset, piece.size);
    return pieces;
}

std::string CListChange::Bytes() const
{
    std::string bytes = Frame();
    bytes.reserve(bytes.size() + m_size);
    for (std::string_view piece : Payload())
        bytes += piece;
    return bytes;
}

ListRecordReading ReadListRecord(const char* data, size_t size, size_t loaded, const ListRecordLoader& load)
{
    return RecordReader(data, size, loaded, load).Read();
}

std::optional<ListRecordContents> ReadListRecord(std::string_view bytes)
{
    ListRecordReading reading = ReadListRecord(bytes.data(), bytes.size(), bytes.size(), {});
    if (reading.ending == ListRecordEnding::Damaged || reading.ending == ListRecordEnding::NotARecord)
        return std::nullopt;
    ListRecordContents contents;
    contents.entries.assign(reading.entries.begin(), reading.entries.end());
    contents.lastCaught = reading.lastCaught;
    contents.unsettledSave = std::move(reading.unsettledSave);
    contents.wholeLength = reading.wholeLength;
    return contents;
}
