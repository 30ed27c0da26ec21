#include "platform/byte_search.h"

#include <gtest/gtest.h>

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

TEST(FindEitherByte, TellsBytesAboveSevenBitsApart)
{
    std::string bytes(70, '\xe2');
    bytes[66] = '\x9c';
    EXPECT_EQ(FindEitherByte(bytes.data(), 0x9c, 0x93, bytes.size()), bytes.data() + 66);
    EXPECT_EQ(FindEitherByte(bytes.data(), 0x62, 0x22, bytes.size()), nullptr);
}

} // namespace
