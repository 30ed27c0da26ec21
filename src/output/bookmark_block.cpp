/*
 * Measures and writes the block of bookmark lines that a Save appends. The constructor decides for
 * each entry whether it is written as it is or wrapped, finds its description, notes what needs
 * escaping and adds up the length. Build then follows those notes and sends the pieces through a
 * GatheringWriter to `emit`. The two must take the same branches, or Length would not match the
 * bytes written. The notes hold views into the entries, not copies.
 */
#include "output/bookmark_block.h"

#include "entries/entry_text.h"
#include "output/gathering_writer.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// The closing tag after a description: the description brings its own blank.
constexpr std::string_view kClosingTag = kBookmarkLineEnd.substr(1);

// Once a sum has reached SIZE_MAX it stays there, so one overflow anywhere shows in the final
// length.
size_t SaturatingAdd(size_t a, size_t b)
{
    size_t sum;
    return __builtin_add_overflow(a, b, &sum) ? SIZE_MAX : sum;
}

// Runs without "&" or '"' are put as they are; those two bytes as entities.
void PutEscaped(GatheringWriter& out, std::string_view address)
{
    constexpr auto npos = std::string_view::npos;
    size_t ampersand = address.find('&');
    size_t quote = address.find('"');
    for (size_t from = 0;;) {
        // npos is the largest size_t, so the minimum is the nearer of the two and is npos only
        // when neither is left. Only the byte just written is searched for again, which keeps a
        // long address from being scanned repeatedly.
        size_t special = std::min(ampersand, quote);
        out.Put(address.substr(from, special == npos ? npos : special - from));
        if (special == npos)
            return;
        out.Put(special == ampersand ? kEscapedAmpersand : kEscapedQuote);
        from = special + 1;
        if (special == ampersand)
            ampersand = address.find('&', from);
        else
            quote = address.find('"', from);
    }
}

} // namespace

size_t BookmarkBlockLength(std::span<const std::string_view> entries)
{
    return BookmarkBlock(entries).Length();
}

bool BuildBookmarkBlock(std::span<const std::string_view> entries, std::span<char> buffer,
    const std::function<bool(std::span<const std::string_view> pieces)>& emit)
{
    return BookmarkBlock(entries).Build(buffer, emit);
}

BookmarkBlock::BookmarkBlock(std::span<const std::string_view> entries)
    : m_entries(entries)
{
    m_lines.reserve(entries.size());
    size_t length = kRuleLine.size();
    for (std::string_view entry : entries) {
        Line line;
        size_t lineLength;
        if (!entry.empty() && entry.front() == '<') {
            line.finished = true;
            lineLength = SaturatingAdd(entry.size(), kLineEnd.size());
        } else {
            // A bare entry's description is a part of the address itself;
            // most entries are their own, and are measured once.
            line.description = DescriptionOf(entry);
            size_t address = EscapedAddressLength(entry);
            // Both entities are longer than the byte they replace, so an unchanged length means
            // there is nothing to escape.
            line.escapeAddress = address != entry.size();
            // For the entry "a&b" the fixed parts are 13 + 2 + 2 and the escaped address is 7,
            // making 24. The description is the entry itself, so another 7 and the 4 of the
            // closing tag give 35.
            lineLength = SaturatingAdd(kBookmarkLinePrefix.size() + kBookmarkLineMiddle.size() + kLineEnd.size(), address);
            // Reached by an entry such as "a>", where nothing follows the last ">"; the address is
            // then shown as its own description and counted twice.
            if (line.description.empty()) {
                lineLength = SaturatingAdd(SaturatingAdd(lineLength, address), kBookmarkLineEnd.size());
            } else {
                // Compares where the views point, not their bytes: the same range has already been
                // measured.
                bool same = line.description.data() == entry.data() && line.description.size() == entry.size();
                size_t description = same ? address : EscapedAddressLength(line.description);
                line.escapeDescription = description != line.description.size();
                lineLength = SaturatingAdd(SaturatingAdd(lineLength, description), kClosingTag.size());
            }
        }
        m_lines.push_back(line);
        length = SaturatingAdd(length, lineLength);
    }
    m_length = length;
}

bool BookmarkBlock::Build(std::span<char> buffer, const std::function<bool(std::span<const std::string_view> pieces)>& emit) const
{
    GatheringWriter out(buffer, emit);
    auto put = [&out](std::string_view text, bool escaped) {
        if (escaped)
            PutEscaped(out, text);
        else
            out.Put(text);
    };
    out.Put(kRuleLine);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        std::string_view entry = m_entries[i];
        const Line& line = m_lines[i];
        if (line.finished) {
            out.Put(entry);
            out.Put(kLineEnd);
            continue;
        }
        out.Put(kBookmarkLinePrefix);
        put(entry, line.escapeAddress);
        out.Put(kBookmarkLineMiddle);
        if (line.description.empty()) {
            put(entry, line.escapeAddress);
            out.Put(kBookmarkLineEnd);
        } else {
            put(line.description, line.escapeDescription);
            out.Put(kClosingTag);
        }
        out.Put(kLineEnd);
    }
    return out.Finish();
}
