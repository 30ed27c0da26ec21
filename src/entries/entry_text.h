#pragma once

// The two text forms of a list entry and the operations that read and write
// the description an entry carries inside its own text.
//
// An entry is either a bare address as caught, or a bookmark line:
//
//   <DT><A HREF="address">description </A>
//
// Neither operation looks at the first character to tell the forms apart:
// both go only by where ">" and "<" stand counted from the end, so any text,
// however malformed, gives a defined result. Bytes are bytes: no encoding is
// assumed and every search is plain and case-sensitive.

#include "platform/cstring.h"

#include <string_view>

// The pieces of a bookmark line, in the order they are written.
inline constexpr std::string_view kBookmarkLinePrefix = "<DT><A HREF=\"";
inline constexpr std::string_view kBookmarkLineMiddle = "\">";
inline constexpr std::string_view kBookmarkLineEnd = " </A>";

// An address put into a bookmark line is HTML: "&" goes in as "&amp;" and
// '"' as "&quot;", so that readers get the address back as it was caught
// ("&copy=" is no copyright sign, a quote does not end the HREF). Every
// other byte, "<" and ">" included, stays as it is.
inline constexpr std::string_view kEscapedAmpersand = "&amp;";
inline constexpr std::string_view kEscapedQuote = "&quot;";
size_t EscapedAddressLength(std::string_view address);

// The description an entry carries, as a view into `entry`. A bookmark line
// yields the text between the ">" that closes its opening tag and the "<" of
// "</A>" (the blank written before "</A>" included); a bare address without
// ">" yields itself.
std::string_view DescriptionOf(std::string_view entry);

// Replaces `description` with the entry's description (see DescriptionOf) and
// returns its length (at most INT_MAX); 0 means the entry has none.
int ExtractDescription(const CString& entry, CString& description);

// Writes `description` into `entry`: a bookmark line keeps its head up to the
// ">" that is second from the end and gets the new description and " </A>";
// any other text is taken as an address and wrapped, escaped, into a new
// bookmark line. The description goes in exactly as typed. An empty
// description leaves the entry alone and returns 0; otherwise returns the
// entry's new length (at most INT_MAX).
int AttachDescription(CString& entry, const CString& description);
