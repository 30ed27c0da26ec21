#include "output/bookmark_block.h"

#include "entries/entry_text.h"
#include "output/gathering_writer.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// The closing tag after a description: the description brings its own blank.
constexpr std::string_view kClosingTag = kBookmarkLineEnd.substr(1);

// Hands the pieces of the entry's line to `emit` in order, each with whether
// it is address text to escape, so that measuring a block and building it
// follow the same rule.
template <typename Emit>
void ForEachLinePiece(std::string_view entry, Emit&& emit)
{
    if (!entry.empty() && entry.front() == '<') {
        emit(entry, false);
        emit(kLineEnd, false);
        return;
    }

    // A bare entry's description is a part of the address itself.
    std::string_view description = DescriptionOf(entry);
    emit(kBookmarkLinePrefix, false);
    emit(entry, true);
    emit(kBookmarkLineMiddle, false);
    if (description.empty()) {
        emit(entry, true);
        emit(kBookmarkLineEnd, false);
    } else {
        emit(description, true);
        emit(kClosingTag, false);
    }
    emit(kLineEnd, false);
}

size_t SaturatingAdd(size_t a, size_t b)
{
    size_t sum;
    return __builtin_add_overflow(a, b, &sum) ? SIZE_MAX : sum;
}

size_t LineLength(std::string_view entry)
{
    size_t length = 0;
    // Most entries are their own description: the address is measured once.
    std::string_view measured;
    size_t measuredLength = 0;
    ForEachLinePiece(entry, [&](std::string_view piece, bool escaped) {
        if (escaped && (piece.data() != measured.data() || piece.size() != measured.size())) {
            measured = piece;
            measuredLength = EscapedAddressLength(piece);
        }
        length = SaturatingAdd(length, escaped ? measuredLength : piece.size());
    });
    return length;
}

// Runs without "&" or '"' are put as they are; those two bytes as entities.
void PutEscaped(GatheringWriter& out, std::string_view address)
{
    constexpr auto npos = std::string_view::npos;
    size_t ampersand = address.find('&');
    size_t quote = address.find('"');
    for (size_t from = 0;;) {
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
    size_t length = kRuleLine.size();
    for (std::string_view entry : entries)
        length = SaturatingAdd(length, LineLength(entry));
    return length;
}

bool BuildBookmarkBlock(std::span<const std::string_view> entries, std::span<char> buffer,
    const std::function<bool(std::span<const std::string_view> pieces)>& emit)
{
    GatheringWriter out(buffer, emit);
    out.Put(kRuleLine);
    for (std::string_view entry : entries) {
        ForEachLinePiece(entry, [&out](std::string_view piece, bool escaped) {
            if (escaped)
                PutEscaped(out, piece);
            else
                out.Put(piece);
        });
    }
    return out.Finish();
}
