#include "capture/address_line.h"

#include "platform/byte_search.h"

#include <cstring>

namespace {

constexpr std::string_view kAddressMark = "://";

size_t Find(std::string_view text, std::string_view mark, size_t from = 0)
{
    const void* found = FindBytes(text.data() + from, text.size() - from, mark.data(), mark.size());
    return found ? static_cast<size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
}

bool Contains(std::string_view text, char c) { return std::memchr(text.data(), c, text.size()) != nullptr; }

std::string_view WithoutQuotes(std::string_view line)
{
    if (!line.empty() && line.front() == '"')
        line.remove_prefix(1);
    if (!line.empty() && line.back() == '"')
        line.remove_suffix(1);
    return line;
}

// `mark`: where the line's first "://" stands.
std::string_view AddressEntry(std::string_view line, size_t mark)
{
    std::string_view quoted = line;
    line = WithoutQuotes(line);
    mark -= static_cast<size_t>(line.data() - quoted.data());
    // Whatever stands before the address is dropped up to the space nearest
    // to it; text after the address stays.
    if (const void* space = FindLastByte(line.data(), ' ', mark))
        line.remove_prefix(static_cast<size_t>(static_cast<const char*>(space) - line.data()) + 1);
    return line;
}

// Built in `scratch` only when "mailto:" has to go in front.
std::string_view MailEntry(std::string_view line, std::string& scratch)
{
    line = WithoutQuotes(line);
    if (Find(line, "mailto") != std::string_view::npos)
        return line;
    scratch.assign("mailto:");
    scratch.append(line);
    return scratch;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Where the first CR or LF from `from` on stands, or the text's size.
size_t LineEndFrom(std::string_view text, size_t from)
{
    const void* end = FindEitherByte(text.data() + from, '\r', '\n', text.size() - from);
    return end ? static_cast<size_t>(static_cast<const char*>(end) - text.data()) : text.size();
}

}

bool EntryForLine(std::string_view line, std::string& entry)
{
    if (size_t mark = Find(line, kAddressMark); mark != std::string_view::npos) {
        entry.assign(AddressEntry(line, mark));
        return true;
    }
    if (Contains(line, '@') && Contains(line, '.')) {
        std::string scratch;
        entry.assign(MailEntry(line, scratch));
        return true;
    }
    return false;
}

bool LineSplitter::Next(std::string_view& line)
{
    while (m_position < m_text.size() && IsLineEnd(m_text[m_position]))
        ++m_position;
    if (m_position >= m_text.size())
        return false;
    size_t end = LineEndFrom(m_text, m_position);
    line = m_text.substr(m_position, end - m_position);
    m_position = end;
    return true;
}

std::optional<std::string_view> TextMarks::EntryFor(std::string_view line)
{
    size_t begin = static_cast<size_t>(line.data() - m_text.data());
    size_t end = begin + line.size();
    // A mark holds no line end, so a mark that starts in the line lies in it.
    if (size_t mark = NextMark(m_address, begin, kAddressMark); mark < end)
        return AddressEntry(line, mark - begin);
    if (NextMark(m_at, begin, "@") < end && NextMark(m_dot, begin, ".") < end)
        return MailEntry(line, m_mailEntry);
    return std::nullopt;
}

size_t TextMarks::NextMark(Cursor& cursor, size_t from, std::string_view mark) const
{
    if (!cursor.searched || cursor.position < from) {
        cursor.position = Find(m_text, mark, from);
        cursor.searched = true;
    }
    return cursor.position;
}
