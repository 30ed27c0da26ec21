#pragma once

// Where a sorted list or combo box puts a new item: after every item that
// compares equal or lower, ignoring case (CompareNoCase). Private to the
// platform layer.

#include "platform/cstring.h"

#include <string_view>

// A plain binary search over `count` items read through `itemAt`: inserts
// at an index may have left the items out of order, which the standard
// algorithms do not allow for.
template<typename ItemAt>
int SortedInsertPosition(int count, std::string_view text, ItemAt&& itemAt)
{
    int low = 0;
    int high = count;
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (CompareNoCase(text, itemAt(middle)) < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}
