/*
 * Finds the first of two byte values by comparing whole vectors with both at once and turning the
 * matches into a bit mask whose lowest set bit is the earliest position. On x86-64 a block search
 * chosen by processor returns an offset, which is either a match or the start of a short tail, and
 * the caller's byte loop settles which. Elsewhere two library searches do the work, the second
 * bounded by the first.
 */
#include "platform/byte_search.h"

#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

#if defined(__x86_64__)
// Searches whole blocks from `at` on for `a` or `b`, comparing 16 or 32
// bytes with both at once, and returns where the first stands, or where the
// blocks ran out: the caller takes the few bytes left one by one.
size_t EitherInBlocksSse2(const unsigned char* data, size_t size, size_t at, unsigned char a, unsigned char b)
{
    const __m128i wantA = _mm_set1_epi8(static_cast<char>(a));
    const __m128i wantB = _mm_set1_epi8(static_cast<char>(b));
    auto found = [&](size_t offset) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + offset));
        return static_cast<uint64_t>(static_cast<uint16_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, wantA), _mm_cmpeq_epi8(bytes, wantB)))));
    };
    for (; at + 64 <= size; at += 64) {
        // Each 16-bit mask takes its own quarter, so bit n stands for byte at + n: a match at byte
        // 20 is bit 4 of the second mask, shifted to bit 20.
        uint64_t any = found(at) | found(at + 16) << 16 | found(at + 32) << 32 | found(at + 48) << 48;
        if (any)
            return at + static_cast<size_t>(__builtin_ctzll(any));
    }
    for (; at + 16 <= size; at += 16) {
        if (uint64_t any = found(at))
            return at + static_cast<size_t>(__builtin_ctzll(any));
    }
    return at;
}

// Built for AVX2 whatever the rest of the program targets, so it may run only after the processor
// check in FindEitherByte.
__attribute__((target("avx2"))) size_t EitherInBlocksAvx2(
    const unsigned char* data, size_t size, size_t at, unsigned char a, unsigned char b)
{
    const __m256i wantA = _mm256_set1_epi8(static_cast<char>(a));
    const __m256i wantB = _mm256_set1_epi8(static_cast<char>(b));
    auto matches = [&](__m256i bytes) __attribute__((target("avx2"))) {
        return _mm256_or_si256(_mm256_cmpeq_epi8(bytes, wantA), _mm256_cmpeq_epi8(bytes, wantB));
    };
    auto aligned = [&](size_t offset) __attribute__((target("avx2"))) {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(data + offset));
    };
    if (at + 32 > size)
        return EitherInBlocksSse2(data, size, at, a, b);
    // The first 32 bytes as they lie; from there on aligned loads, which
    // never straddle a cache line.
    __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
    if (uint32_t found = static_cast<uint32_t>(_mm256_movemask_epi8(matches(head))))
        return at + static_cast<size_t>(__builtin_ctz(found));
    // Moves on by 1 to 32 bytes, never past `size`. With an address 5 past a boundary it steps 27,
    // and the 5 bytes read twice are known not to match.
    at += 32 - reinterpret_cast<uintptr_t>(data + at) % 32;
    for (; at + 128 <= size; at += 128) {
        __m256i first = matches(aligned(at));
        __m256i second = matches(aligned(at + 32));
        __m256i third = matches(aligned(at + 64));
        __m256i fourth = matches(aligned(at + 96));
        __m256i any = _mm256_or_si256(_mm256_or_si256(first, second), _mm256_or_si256(third, fourth));
        if (_mm256_testz_si256(any, any))
            continue;
        auto mask = [](__m256i found) __attribute__((target("avx2"))) {
            return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(found)));
        };
        if (uint64_t low = mask(first) | mask(second) << 32)
            return at + static_cast<size_t>(__builtin_ctzll(low));
        // Cannot be zero here, which the bit count needs: the block has a match and its lower half
        // has none.
        return at + 64 + static_cast<size_t>(__builtin_ctzll(mask(third) | mask(fourth) << 32));
    }
    return EitherInBlocksSse2(data, size, at, a, b);
}
#endif

} // namespace

const void* FindEitherByte(const void* bytes, unsigned char a, unsigned char b, size_t size)
{
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
#if defined(__x86_64__)
    static const auto inBlocks = __builtin_cpu_supports("avx2") ? EitherInBlocksAvx2 : EitherInBlocksSse2;
    // A match ends this loop on its first step; otherwise at most 15 bytes are left. With `size` 0
    // nothing is read.
    for (size_t at = inBlocks(data, size, 0, a, b); at < size; ++at) {
        if (data[at] == a || data[at] == b)
            return data + at;
    }
    return nullptr;
#else
    // The library's searches, one for each byte: `a`'s first, then `b`
    // before it.
    const void* foundA = std::memchr(data, a, size);
    // With `a` at 10, only bytes 0 to 9 are searched for `b`, so a hit there is the earlier one.
    size_t end = foundA ? static_cast<size_t>(static_cast<const unsigned char*>(foundA) - data) : size;
    const void* foundB = std::memchr(data, b, end);
    return foundB ? foundB : foundA;
#endif
}
