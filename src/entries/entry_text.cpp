#include "entries/entry_text.h"

#include "platform/byte_search.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace {

constexpr auto npos = std::string_view::npos;

// The position of the last `c` before `end`, or npos. FindLastByte, because
// entries can be long and most hold no ">" at all.
size_t LastBefore(std::string_view text, char c, size_t end)
{
    const void* found = FindLastByte(text.data(), c, end);
    return found ? static_cast<size_t>(static_cast<const char*>(found) - text.data()) : npos;
}

// Where the second ">" from the end stands, or npos when there are fewer than
// two. On a bookmark line it is the ">" that closes <A HREF="...">.
size_t SecondLastTagClose(std::string_view text)
{
    size_t last = LastBefore(text, '>', text.size());
    if (last == npos || last == 0)
        return npos;
    return LastBefore(text, '>', last);
}

bool NeedsEscaping(std::string_view address)
{
    return FindEitherByte(address.data(), '&', '"', address.size()) != nullptr;
}

int LengthAsInt(size_t length)
{
    return length > INT_MAX ? INT_MAX : static_cast<int>(length);
}

} // namespace

size_t EscapedAddressLength(std::string_view address)
{
    size_t length = address.size();
    if (!NeedsEscaping(address))
        return length;
    for (char c : address) {
        if (c == '&')
            length += kEscapedAmpersand.size() - 1;
        else if (c == '"')
            length += kEscapedQuote.size() - 1;
    }
    return length;
}

namespace {

// Writes the escaped address at `out` and returns the end of what it wrote.
char* CopyEscapedAddress(std::string_view address, char* out)
{
    if (!NeedsEscaping(address)) {
        std::memcpy(out, address.data(), address.size());
        return out + address.size();
    }
    for (char c : address) {
        std::string_view piece = c == '&' ? kEscapedAmpersand : c == '"' ? kEscapedQuote : std::string_view(&c, 1);
        std::memcpy(out, piece.data(), piece.size());
        out += piece.size();
    }
    return out;
}

} // namespace

std::string_view DescriptionOf(std::string_view entry)
{
    size_t tailStart = SecondLastTagClose(entry);
    std::string_view text = tailStart == npos ? entry : entry.substr(tailStart);

    // A final ">" closes a tag, so the description stops at the "<" that opens it.
    if (!entry.empty() && entry.back() == '>') {
        size_t tagOpen = LastBefore(text, '<', text.size());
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
    return LengthAsInt(description.view().size());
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
        std::string text = entry.str().substr(0, headEnd + 1);
        text += description.view();
        text += kBookmarkLineEnd;
        entry = std::move(text);
        return LengthAsInt(entry.view().size());
    }

    std::string_view address = entry.view();
    std::string line(kBookmarkLinePrefix.size() + EscapedAddressLength(address) + kBookmarkLineMiddle.size()
            + description.view().size() + kBookmarkLineEnd.size(),
        '\0');
    char* out = line.data();
    out = std::copy(kBookmarkLinePrefix.begin(), kBookmarkLinePrefix.end(), out);
    out = CopyEscapedAddress(address, out);
    out = std::copy(kBookmarkLineMiddle.begin(), kBookmarkLineMiddle.end(), out);
    out = std::copy(description.view().begin(), description.view().end(), out);
    std::copy(kBookmarkLineEnd.begin(), kBookmarkLineEnd.end(), out);
    entry = std::move(line);
    return LengthAsInt(entry.view().size());
}
