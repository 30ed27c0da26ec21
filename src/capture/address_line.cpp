#include "capture/address_line.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::string_view kAddressMark = "://";

size_t Find(std::string_view text, std::string_view mark, size_t from = 0)
{
    const void* found = memmem(text.data() + from, text.size() - from, mark.data(), mark.size());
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
    if (const void* space = memrchr(line.data(), ' ', mark))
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

// Where the first CR or LF from `from` on stands, or the text's size: one
// pass over the bytes for both, 64 at a time where the processor can
// compare 16 at once.
size_t LineEndFrom(std::string_view text, size_t from)
{
    const char* data = text.data();
    size_t size = text.size();
    size_t at = from;
#if defined(__SSE2__)
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    auto lineEnds = [&](size_t offset) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + offset));
        return _mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturn), _mm_cmpeq_epi8(bytes, lineFeed));
    };
    for (; at + 64 <= size; at += 64) {
        __m128i first = lineEnds(at);
        __m128i second = lineEnds(at + 16);
        __m128i third = lineEnds(at + 32);
        __m128i fourth = lineEnds(at + 48);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(first, second), _mm_or_si128(third, fourth))) == 0)
            continue;
        uint64_t found = static_cast<uint64_t>(_mm_movemask_epi8(first)) | static_cast<uint64_t>(_mm_movemask_epi8(second)) << 16
            | static_cast<uint64_t>(_mm_movemask_epi8(third)) << 32 | static_cast<uint64_t>(_mm_movemask_epi8(fourth)) << 48;
        return at + static_cast<size_t>(__builtin_ctzll(found));
    }
#endif
    for (; at < size; ++at) {
        if (IsLineEnd(data[at]))
            return at;
    }
    return size;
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
