#include "capture/address_line.h"

#include "platform/byte_search.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__)
// Searches whole blocks from `at` on for a CR or LF, comparing 16 or 32 bytes
// with both at once, and returns where the first stands, or where the blocks
// ran out: the caller takes the few bytes left one by one.
size_t LineEndInBlocksSse2(const char* data, size_t size, size_t at)
{
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    auto ends = [&](size_t offset) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + offset));
        return static_cast<uint64_t>(static_cast<uint16_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturn), _mm_cmpeq_epi8(bytes, lineFeed)))));
    };
    for (; at + 64 <= size; at += 64) {
        uint64_t found = ends(at) | ends(at + 16) << 16 | ends(at + 32) << 32 | ends(at + 48) << 48;
        if (found)
            return at + static_cast<size_t>(__builtin_ctzll(found));
    }
    return at;
}

__attribute__((target("avx2"))) size_t LineEndInBlocksAvx2(const char* data, size_t size, size_t at)
{
    const __m256i carriageReturn = _mm256_set1_epi8('\r');
    const __m256i lineFeed = _mm256_set1_epi8('\n');
    auto ends = [&](__m256i bytes) __attribute__((target("avx2"))) {
        return _mm256_or_si256(_mm256_cmpeq_epi8(bytes, carriageReturn), _mm256_cmpeq_epi8(bytes, lineFeed));
    };
    auto aligned = [&](size_t offset) __attribute__((target("avx2"))) {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(data + offset));
    };
    if (at + 32 > size)
        return at;
    // The first 32 bytes as they lie; from there on aligned loads, which
    // never straddle a cache line.
    __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
    if (uint32_t found = static_cast<uint32_t>(_mm256_movemask_epi8(ends(head))))
        return at + static_cast<size_t>(__builtin_ctz(found));
    at += 32 - reinterpret_cast<uintptr_t>(data + at) % 32;
    for (; at + 128 <= size; at += 128) {
        __m256i first = ends(aligned(at));
        __m256i second = ends(aligned(at + 32));
        __m256i third = ends(aligned(at + 64));
        __m256i fourth = ends(aligned(at + 96));
        __m256i any = _mm256_or_si256(_mm256_or_si256(first, second), _mm256_or_si256(third, fourth));
        if (_mm256_testz_si256(any, any))
            continue;
        auto mask = [](__m256i found) __attribute__((target("avx2"))) {
            return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(found)));
        };
        if (uint64_t low = mask(first) | mask(second) << 32)
            return at + static_cast<size_t>(__builtin_ctzll(low));
        return at + 64 + static_cast<size_t>(__builtin_ctzll(mask(third) | mask(fourth) << 32));
    }
    return LineEndInBlocksSse2(data, size, at);
}
#endif

// Where the first CR or LF from `from` on stands, or the text's size.
size_t LineEndFrom(std::string_view text, size_t from)
{
    const char* data = text.data();
    size_t size = text.size();
#if defined(__x86_64__)
    static const auto inBlocks = __builtin_cpu_supports("avx2") ? LineEndInBlocksAvx2 : LineEndInBlocksSse2;
    for (size_t at = inBlocks(data, size, from); at < size; ++at) {
        if (IsLineEnd(data[at]))
            return at;
    }
    return size;
#else
    // The library's searches, one per separator: the line feed's first, then
    // a carriage return before it.
    const void* lineFeed = std::memchr(data + from, '\n', size - from);
    size_t end = lineFeed ? static_cast<size_t>(static_cast<const char*>(lineFeed) - data) : size;
    const void* carriageReturn = std::memchr(data + from, '\r', end - from);
    return carriageReturn ? static_cast<size_t>(static_cast<const char*>(carriageReturn) - data) : end;
#endif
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
