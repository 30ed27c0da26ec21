#include "entries/entry_text.h"

#include <cstring>
#include <utility>

namespace {

constexpr auto npos = std::string_view::npos;

// The last `c` before `end`, or npos. memrchr rather than rfind, which tests
// byte by byte: a bare address may be megabytes long.
size_t LastBefore(std::string_view text, size_t end, char c)
{
    const void* found = memrchr(text.data(), c, end);
    return found ? static_cast<size_t>(static_cast<const char*>(found) - text.data()) : npos;
}

// Where the second ">" from the end stands, or npos when there are fewer than
// two. On a bookmark line it is the ">" that closes <A HREF="...">.
size_t SecondLastTagClose(std::string_view text)
{
    size_t last = LastBefore(text, text.size(), '>');
    if (last == npos || last == 0)
        return npos;
    return LastBefore(text, last, '>');
}

} // namespace

std::string_view DescriptionOf(std::string_view entry)
{
    size_t tailStart = SecondLastTagClose(entry);
    std::string_view text = tailStart == npos ? entry : entry.substr(tailStart);

    // A final ">" closes a tag, so the description stops at the "<" that opens it.
    if (!entry.empty() && entry.back() == '>') {
        size_t tagOpen = LastBefore(text, text.size(), '<');
        if (tagOpen != npos)
            text = text.substr(0, tagOpen);
    }

    size_t tagClose = text.find('>');
    if (tagClose != npos)
        text.remove_prefix(tagClose + 1);
    return text;
}

int ExtractDescription(const CString& entry, CString& description)
{
    // Built aside first: the view points into `entry`, which may be `description` itself.
    CString found(DescriptionOf(entry.view()));
    description = std::move(found);
    return description.GetLength();
}

int AttachDescription(CString& entry, const CString& description)
{
    if (description.IsEmpty())
        return 0;
    if (&entry == &description) {
        // Cutting the entry below would cut the description with it.
        CString copy = description;
        return AttachDescription(entry, copy);
    }

    size_t headEnd = SecondLastTagClose(entry.view());
    // A second-last ">" at the very first byte leaves no head worth keeping,
    // so such a text is wrapped whole like a bare address.
    if (headEnd != npos && headEnd > 0) {
        entry.Truncate(static_cast<int>(headEnd + 1));
        entry += description;
        entry += kBookmarkLineEnd;
        return entry.GetLength();
    }

    CString line;
    line.Reserve(static_cast<int>(kBookmarkLinePrefix.size() + kBookmarkLineMiddle.size()
        + kBookmarkLineEnd.size()) + entry.GetLength() + description.GetLength());
    line += kBookmarkLinePrefix;
    line += entry;
    line += kBookmarkLineMiddle;
    line += description;
    line += kBookmarkLineEnd;
    entry = std::move(line);
    return entry.GetLength();
}
