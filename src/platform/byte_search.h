#pragma once

// Searches in runs of bytes that not every system's C library has (memmem
// and memrchr are GNU's): the C library's own where there is one, a plain
// loop elsewhere.

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Where `needle` first stands in `bytes`, or null.
inline const void* FindBytes(const void* bytes, size_t size, const void* needle, size_t needleSize)
{
#if defined(__GLIBC__)
    return memmem(bytes, size, needle, needleSize);
#else
    if (needleSize == 0)
        return bytes;
    const char* from = static_cast<const char*>(bytes);
    const char* end = from + size;
    const char first = *static_cast<const char*>(needle);
    while (static_cast<size_t>(end - from) >= needleSize) {
        const char* found = static_cast<const char*>(std::memchr(from, first, static_cast<size_t>(end - from) - needleSize + 1));
        if (!found)
            return nullptr;
        if (std::memcmp(found, needle, needleSize) == 0)
            return found;
        from = found + 1;
    }
    return nullptr;
#endif
}

// Where the first of either `a` or `b` stands among `size` bytes, or null:
// one pass over a long run instead of one for each byte.
inline const void* FindEitherByte(const void* bytes, unsigned char a, unsigned char b, size_t size)
{
    const unsigned char* at = static_cast<const unsigned char*>(bytes);
    const unsigned char* end = at + size;
#if defined(__SSE2__)
    const __m128i wantA = _mm_set1_epi8(static_cast<char>(a));
    const __m128i wantB = _mm_set1_epi8(static_cast<char>(b));
    auto matches = [&](const unsigned char* from) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        return _mm_or_si128(_mm_cmpeq_epi8(chunk, wantA), _mm_cmpeq_epi8(chunk, wantB));
    };
    // Four blocks at a time, looked into only when one of them matched.
    for (; end - at >= 64; at += 64) {
        __m128i any = _mm_or_si128(_mm_or_si128(matches(at), matches(at + 16)), _mm_or_si128(matches(at + 32), matches(at + 48)));
        if (_mm_movemask_epi8(any) != 0)
            break;
    }
    for (; end - at >= 16; at += 16) {
        if (int mask = _mm_movemask_epi8(matches(at)))
            return at + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; at != end; ++at)
        if (*at == a || *at == b)
            return at;
    return nullptr;
}

// Where the last `c` among the first `size` bytes stands, or null.
inline const void* FindLastByte(const void* bytes, int c, size_t size)
{
#if defined(__GLIBC__)
    return memrchr(bytes, c, size);
#else
    const unsigned char* start = static_cast<const unsigned char*>(bytes);
    for (const unsigned char* at = start + size; at != start;)
        if (*--at == static_cast<unsigned char>(c))
            return at;
    return nullptr;
#endif
}
