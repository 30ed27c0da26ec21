#pragma once

// The text one save appends to the bookmark file: plain bytes with CR LF line
// ends. Entries that are finished bookmark lines, and descriptions, go in
// exactly as they are; a bare address is escaped where it becomes HTML (see
// EscapedAddressLength).

#include <functional>
#include <span>
#include <string_view>
#include <vector>

// The line every block begins with.
inline constexpr std::string_view kRuleLine = "<HR>\r\n";

// The length of the block for `entries`: a rule line "<HR>" and then the line
// of every entry, in order. Each line ends in CR LF. An entry starting with
// "<" is taken as a finished bookmark line and written as it is; any other
// entry becomes <DT><A HREF="entry">description</A>, where an entry without
// a description shows the entry itself followed by a blank. SIZE_MAX when
// the length does not fit in a size_t.
size_t BookmarkBlockLength(std::span<const std::string_view> entries);

// Hands `emit` the block for `entries` in batches of pieces, taken straight
// from the entries' bytes where they are long and gathered in `buffer` (of
// at least GatheringWriter::kCopiedBelow bytes) where they are short, so
// that a block of any size needs no more memory than the buffer. The entries
// must stay in place until it returns. Stops as soon as `emit` returns
// false, and then returns false too.
bool BuildBookmarkBlock(std::span<const std::string_view> entries, std::span<char> buffer,
    const std::function<bool(std::span<const std::string_view> pieces)>& emit);

// A block measured once and then built from what the measuring found, so
// that a long entry is searched for its description and for bytes to escape
// once, not again on the way out. Holds a few bytes per entry; the entries
// must stay in place as long as the block is used.
class BookmarkBlock {
public:
    explicit BookmarkBlock(std::span<const std::string_view> entries);

    // As BookmarkBlockLength.
    size_t Length() const { return m_length; }
    // As BuildBookmarkBlock.
    bool Build(std::span<char> buffer, const std::function<bool(std::span<const std::string_view> pieces)>& emit) const;

private:
    struct Line {
        std::string_view description; // empty: the address is its own
        bool finished = false;         // a bookmark line, written as it is
        bool escapeAddress = false;    // holds bytes that become entities
        bool escapeDescription = false;
    };

    std::span<const std::string_view> m_entries;
    std::vector<Line> m_lines;
    size_t m_length = 0;
};
