#pragma once

// Searches in runs of bytes beyond what every system's C library has
// (memmem and memrchr are GNU's, and none finds the first of two bytes): the
// C library's own where there is one, a search of our own elsewhere.

#include <cstddef>
#include <cstring>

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
// one pass over a long run instead of one for each byte, comparing 16 or 32
// bytes with both at once where the processor can (byte_search.cpp).
const void* FindEitherByte(const void* bytes, unsigned char a, unsigned char b, size_t size);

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
