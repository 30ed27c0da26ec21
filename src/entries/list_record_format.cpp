/*
 * Turns changes to the list into the record's text, and that text back into a list. CListChange
 * gathers steps in its payload, and Frame puts the payload's length and digest in front, so it is
 * to be called after the last step. ReadListRecord goes the other way: after the first line it
 * takes one framed change after another and has Apply replay its steps on the entries so far. Both
 * directions must agree on the layout byte for byte.
 */
#include "entries/list_record.h"

#include "entries/text_digest.h"
#include "platform/controls.h"

#include <charconv>
#include <cstdio>

namespace {

std::string Hex(std::uint64_t value)
{
    char text[17];
    // Padded to a fixed 16 digits, so 255 becomes 00000000000000ff, because Reader::Hex accepts no
    // shorter number. The 17th byte holds the terminating zero.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Reads front to back; every read checks that the bytes are there.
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
        // For a signed Number, such as `created` in Apply, from_chars would also take a minus
        // sign; asking for a digit first keeps that out. A value too large for its type fails
        // through `error`.
        if (m_data.empty() || m_data.front() < '0' || m_data.front() > '9')
            return false;
        auto [after, error] = std::from_chars(m_data.data(), m_data.data() + m_data.size(), value);
        if (error != std::errc())
            return false;
        m_data.remove_prefix(static_cast<size_t>(after - m_data.data()));
        return Literal(std::string_view(&end, 1));
    }
    bool Hex(std::uint64_t& value, char end)
    {
        if (m_data.size() < 16)
            return false;
        // from_chars stops quietly at the first byte that is no hex digit, so `after` has to show
        // that all 16 were used.
        auto [after, error] = std::from_chars(m_data.data(), m_data.data() + 16, value, 16);
        if (error != std::errc() || after != m_data.data() + 16)
            return false;
        m_data.remove_prefix(16);
        return Literal(std::string_view(&end, 1));
    }
    bool Bytes(size_t count, std::string_view& out)
    {
        if (m_data.size() < count)
            return false;
        out = m_data.substr(0, count);
        m_data.remove_prefix(count);
        return true;
    }
    bool AtEnd() const { return m_data.empty(); }
    size_t Left() const { return m_data.size(); }

private:
    std::string_view m_data;
};

// Applies the steps of one change; false when they do not fit the list.
bool Apply(std::string_view payload, ListRecordContents& contents)
{
    Reader reader(payload);
    while (!reader.AtEnd()) {
        size_t index = 0;
        if (reader.Literal("+ ")) {
            size_t length = 0;
            std::string_view text;
            // An insertion index equal to the size is allowed and appends, while a deletion must
            // name an existing entry. The text is still a view here, so a false length allocates
            // nothing.
            if (!reader.Decimal(index, ' ') || !reader.Decimal(length, '\n') || !reader.Bytes(length, text)
                || !reader.Literal("\n") || index > contents.entries.size()
                || contents.entries.size() >= static_cast<size_t>(CListBox::kCapacity))
                return false;
            contents.entries.insert(contents.entries.begin() + static_cast<long>(index), std::string(text));
        } else if (reader.Literal("- ")) {
            if (!reader.Decimal(index, '\n') || index >= contents.entries.size())
                return false;
            contents.entries.erase(contents.entries.begin() + static_cast<long>(index));
        } else if (reader.Literal("c ")) {
            std::uint64_t digest = 0;
            if (!reader.Hex(digest, '\n'))
                return false;
            contents.lastCaught = digest;
        } else if (reader.Literal("s ")) {
            SaveMark mark;
            int created = 0;
            size_t nameLength = 0;
            std::string_view name;
            if (!reader.Decimal(created, ' ') || created > 1 || !reader.Decimal(mark.identity.volume, ' ')
                || !reader.Decimal(mark.identity.index, ' ') || !reader.Decimal(mark.oldLength, ' ')
                || !reader.Decimal(mark.blockLength, ' ') || !reader.Decimal(nameLength, '\n')
                || !reader.Bytes(nameLength, name) || !reader.Literal("\n"))
                return false;
            mark.created = created == 1;
            mark.fileName = name;
            // A later mark replaces an earlier one and "x" clears it, so what is left after the
            // last change is the Save that Recover has to settle.
            contents.unsettledSave = std::move(mark);
        } else if (reader.Literal("x\n")) {
            contents.unsettledSave.reset();
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

void CListChange::Insert(int index, std::string_view text)
{
    m_holdsEntries = true;
    // With its length in front, an entry may hold line breaks or look like a step itself.
    // Insert(2, "abc") writes "+ 2 3", a line break, "abc" and another line break.
    m_payload += "+ " + std::to_string(index) + " " + std::to_string(text.size()) + "\n";
    m_payload += text;
    m_payload += "\n";
}

void CListChange::Delete(int index) { m_payload += "- " + std::to_string(index) + "\n"; }

void CListChange::Caught(std::uint64_t clipboardDigest) { m_payload += "c " + Hex(clipboardDigest) + "\n"; }

void CListChange::SaveBegun(const SaveMark& mark)
{
    m_payload += "s " + std::string(mark.created ? "1 " : "0 ") + std::to_string(mark.identity.volume) + " "
        + std::to_string(mark.identity.index) + " " + std::to_string(mark.oldLength) + " "
        + std::to_string(mark.blockLength) + " " + std::to_string(mark.fileName.size()) + "\n";
    m_payload += mark.fileName;
    m_payload += "\n";
}

void CListChange::SaveSettled() { m_payload += "x\n"; }

std::optional<ListRecordContents> ReadListRecord(std::string_view bytes)
{
    ListRecordContents contents;
    Reader reader(bytes);
    // wholeLength stays 0 on the early return below, which tells Recover not to go on writing in
    // that file.
    if (!reader.Literal(kListRecordStart)) {
        // Made, and cut off while its first line was written: an empty list.
        if (bytes.size() < kListRecordStart.size() && kListRecordStart.substr(0, bytes.size()) == bytes)
            return contents;
        return std::nullopt;
    }
    contents.wholeLength = kListRecordStart.size();
    while (!reader.AtEnd()) {
        size_t length = 0;
        std::uint64_t digest = 0;
        std::string_view payload;
        if (!reader.Decimal(length, ' ') || !reader.Hex(digest, '\n') || !reader.Bytes(length, payload)
            || TextDigest::Of(payload) != digest)
            break; // cut short: the change never happened
        ListRecordContents next = contents;
        // The digest matched, so this change was written whole; steps that still do not fit mean
        // the record makes no sense, and it is refused rather than shortened.
        if (!Apply(payload, next))
            return std::nullopt;
        contents = std::move(next);
        // Counted from what the reader has left. The first line is 16 bytes and a change holding
        // just "x" takes 19 for its frame and 2 for its payload, giving 37, whatever cut-off bytes
        // follow.
        contents.wholeLength = bytes.size() - reader.Left();
    }
    return contents;
}

std::string CListChange::Frame() const
{
    return std::to_string(m_payload.size()) + " " + Hex(TextDigest::Of(m_payload)) + "\n";
}

