#include "platform/cstring.h"
#include "platform/ascii.h"

#include <algorithm>

static unsigned char FoldCase(unsigned char c)
{
    return static_cast<unsigned char>(LowerAscii(static_cast<char>(c)));
}

int CompareNoCase(std::string_view a, std::string_view b)
{
    size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        unsigned char ca = FoldCase(static_cast<unsigned char>(a[i]));
        unsigned char cb = FoldCase(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}
