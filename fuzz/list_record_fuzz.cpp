// The list's record as a start reads it, on any bytes, and on records made
// whole from the input and then damaged in the middle.
//
// Any bytes: reading never goes past them whatever lengths they claim; what
// it calls whole reads back the same, and whole, when cut there; the list
// it gives stays within a list's bounds; and a change written after the
// whole part is read back on top of it, as the program goes on from a
// record it took up.
//
// A record of changes the input describes, with one byte of it changed:
// the reading gives the list of the changes before the damaged one, and
// calls the record damaged whenever a whole change follows the damage; it
// may call it cut short only when the damage is in the last change.

#include "entries/list_record.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool Same(const ListRecordReading& a, const ListRecordReading& b)
{
    bool sameSave = a.unsettledSave.has_value() == b.unsettledSave.has_value()
        && (!a.unsettledSave
            || (a.unsettledSave->fileName == b.unsettledSave->fileName && a.unsettledSave->created == b.unsettledSave->created
                && a.unsettledSave->identity == b.unsettledSave->identity
                && a.unsettledSave->oldLength == b.unsettledSave->oldLength
                && a.unsettledSave->blockLength == b.unsettledSave->blockLength));
    return a.entries == b.entries && a.lastCaught == b.lastCaught && sameSave && a.wholeLength == b.wholeLength;
}

ListRecordReading Read(std::string_view bytes) { return ReadListRecord(bytes.data(), bytes.size(), bytes.size(), {}); }

void AnyBytes(std::string_view bytes)
{
    ListRecordReading reading = Read(bytes);
    FUZZ_CHECK(reading.wholeLength <= bytes.size());
    FUZZ_CHECK(reading.entries.size() <= 32767);
    for (std::string_view entry : reading.entries)
        FUZZ_CHECK(entry.data() >= bytes.data() && entry.data() + entry.size() <= bytes.data() + reading.wholeLength);
    if (reading.ending == ListRecordEnding::NotARecord)
        return;
    ListRecordReading cut = Read(bytes.substr(0, reading.wholeLength));
    FUZZ_CHECK(Same(cut, reading));
    FUZZ_CHECK(cut.ending == ListRecordEnding::Whole || (reading.wholeLength == 0 && cut.ending == ListRecordEnding::CutShort));
    if (reading.ending == ListRecordEnding::Damaged || reading.wholeLength < kListRecordStart.size()
        || reading.entries.size() == 32767)
        return;

    CListChange change;
    change.Insert(0, "a://fuzz");
    change.Caught(42);
    if (!reading.entries.empty())
        change.Delete(static_cast<int>(reading.entries.size()));
    std::string next = std::string(bytes.substr(0, reading.wholeLength)) + change.Bytes();
    ListRecordReading after = Read(next);
    FUZZ_CHECK(after.ending == ListRecordEnding::Whole && after.wholeLength == next.size());
    FUZZ_CHECK(after.lastCaught == 42u);
    FUZZ_CHECK(after.entries.size() == reading.entries.size() + (reading.entries.empty() ? 1 : 0));
    FUZZ_CHECK(after.entries.front() == "a://fuzz");
}

// Takes bytes off the front of the input as it is asked for them.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) { }
    bool Empty() const { return m_at >= m_size; }
    std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::string Text(size_t most)
    {
        size_t length = std::min<size_t>(Byte() % (most + 1), m_size - std::min(m_at, m_size));
        std::string text(reinterpret_cast<const char*>(m_data) + std::min(m_at, m_size), length);
        m_at += length;
        return text;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

void DamagedMiddle(const std::uint8_t* data, std::size_t size)
{
    Input input(data, size);
    std::uint8_t where = input.Byte();
    std::uint8_t flip = input.Byte() | 1;
    std::string record(kListRecordStart);
    std::vector<std::string> list;
    std::vector<std::vector<std::string>> lists; // the list before each change
    std::vector<size_t> starts;
    while (!input.Empty() && starts.size() < 64) {
        CListChange change;
        std::vector<std::string> texts; // kept until the change is written
        texts.reserve(8);
        lists.push_back(list);
        for (int steps = 1 + input.Byte() % 4; steps > 0; --steps) {
            std::uint8_t kind = input.Byte();
            if (kind % 4 == 0 && !list.empty()) {
                size_t index = input.Byte() % list.size();
                change.Delete(static_cast<int>(index));
                list.erase(list.begin() + static_cast<long>(index));
            } else if (kind % 4 == 1) {
                change.Caught(kind * 0x9e3779b97f4a7c15ULL);
            } else if (texts.size() < 8) {
                size_t index = input.Byte() % (list.size() + 1);
                texts.push_back(input.Text(kind % 8 == 2 ? 300 : 20));
                change.Insert(static_cast<int>(index), texts.back());
                list.insert(list.begin() + static_cast<long>(index), texts.back());
            }
        }
        if (change.IsEmpty())
            change.Caught(7);
        starts.push_back(record.size());
        record += change.Bytes();
    }
    if (starts.empty())
        return;
    starts.push_back(record.size());
    // The byte to damage, anywhere past the first line.
    size_t at = kListRecordStart.size() + (static_cast<size_t>(where) * 977 + flip) % (record.size() - kListRecordStart.size());
    size_t damaged = 0;
    while (starts[damaged + 1] <= at)
        ++damaged;
    std::string bytes = record;
    bytes[at] = static_cast<char>(bytes[at] ^ flip);

    ListRecordReading reading = Read(bytes);
    FUZZ_CHECK(reading.ending == ListRecordEnding::Damaged || reading.ending == ListRecordEnding::CutShort);
    bool last = damaged + 1 == lists.size();
    if (!last)
        FUZZ_CHECK(reading.ending == ListRecordEnding::Damaged);
    FUZZ_CHECK(reading.wholeLength == starts[damaged]);
    FUZZ_CHECK(reading.entries.size() == lists[damaged].size());
    for (size_t i = 0; i < reading.entries.size(); ++i)
        FUZZ_CHECK(reading.entries[i] == lists[damaged][i]);
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    switch (size > 0 ? data[0] % 3 : 0) {
    case 0:
        AnyBytes(bytes);
        break;
    case 1: {
        // Starting as a record does, so the changes get read.
        std::string withStart = std::string(kListRecordStart) + std::string(bytes.substr(1));
        AnyBytes(withStart);
        break;
    }
    default:
        DamagedMiddle(data + 1, size - 1);
        break;
    }
    return 0;
}
