#include "platform/cstring.h"
#include "platform/ascii.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

static unsigned char FoldCase(unsigned char c)
{
    return static_cast<unsigned char>(LowerAscii(static_cast<char>(c)));
}

int CompareNoCase(std::string_view a, std::string_view b)
{
    size_t common = std::min(a.size(), b.size());
    // Sorted entries share long beginnings ("https://www."): bytes that are
    // equal are equal without regard to case too, so they are passed over a
    // word at a time.
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= common; i += sizeof(uint64_t)) {
        uint64_t wordA;
        uint64_t wordB;
        std::memcpy(&wordA, a.data() + i, sizeof wordA);
        std::memcpy(&wordB, b.data() + i, sizeof wordB);
        if (wordA != wordB)
            break;
    }
    for (; i < common; ++i) {
        unsigned char ca = FoldCase(static_cast<unsigned char>(a[i]));
        unsigned char cb = FoldCase(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}
