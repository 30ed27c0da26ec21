#include "platform/byte_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// The wide search looks at blocks of bytes: every length around a block's
// edges, with the wanted bytes at every place, must give the first of them.
TEST(FindEitherByte, GivesTheFirstOfEitherByteAtEveryPlaceAndLength)
{
    for (size_t size = 0; size <= 140; ++size) {
        std::string bytes(size, 'x');
        EXPECT_EQ(FindEitherByte(bytes.data(), '&', '"', size), nullptr) << size;
        for (size_t first = 0; first < size; ++first) {
            for (char wanted : { '&', '"' }) {
                bytes.assign(size, 'x');
                bytes[first] = wanted;
                // A later one of the other byte does not count.
                if (first + 17 < size)
                    bytes[first + 17] = wanted == '&' ? '"' : '&';
                EXPECT_EQ(FindEitherByte(bytes.data(), '&', '"', size), bytes.data() + first) << size << " " << first;
                // Bytes past `size` are never looked at.
                EXPECT_EQ(FindEitherByte(bytes.data(), '&', '"', first), nullptr) << size << " " << first;
            }
        }
    }
}

// The search reads 16, 32 or 128 bytes at a time, its larger blocks from
// where they align: wherever the run starts, however long it is, the first
// of the bytes must be found wherever it stands, a second one after it
// making no difference, and nothing be found where neither stands in it.
TEST(FindEitherByte, FindsTheFirstFromEveryStartAndAtEveryPlace)
{
    constexpr size_t kLongest = 300;
    alignas(64) char bytes[64 + kLongest];
    size_t wrong = 0;
    for (size_t start = 0; start < 64; ++start) {
        const char* run = bytes + start;
        for (size_t size = 0; size <= kLongest; ++size) {
            std::fill(std::begin(bytes), std::end(bytes), 'x');
            // Just past the run's end, where the search must not look.
            bytes[start + size] = '\n';
            if (FindEitherByte(run, '\r', '\n', size) != nullptr && ++wrong <= 5)
                ADD_FAILURE() << "found in a run of neither: start " << start << ", size " << size;
            for (size_t first = 0; first < size; ++first) {
                char wanted = first % 2 ? '\r' : '\n';
                bytes[start + first] = wanted;
                if (first + 1 < size)
                    bytes[start + first + 1] = wanted == '\r' ? '\n' : '\r';
                if (FindEitherByte(run, '\r', '\n', size) != run + first && ++wrong <= 5)
                    ADD_FAILURE() << "start " << start << ", size " << size << ", first at " << first;
                bytes[start + first] = 'x';
                if (first + 1 < size)
                    bytes[start + first + 1] = 'x';
            }
        }
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(FindEitherByte, TellsBytesAboveSevenBitsApart)
{
    std::string bytes(70, '\xe2');
    bytes[66] = '\x9c';
    EXPECT_EQ(FindEitherByte(bytes.data(), 0x9c, 0x93, bytes.size()), bytes.data() + 66);
    EXPECT_EQ(FindEitherByte(bytes.data(), 0x62, 0x22, bytes.size()), nullptr);
}

} // namespace
