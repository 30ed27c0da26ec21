#pragma once

// Text handed back the old platform's way: into the caller's buffer, cut to
// fit and always ended by a NUL. Private to the platform layer.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

// Copies at most `size` - 1 bytes of `text` into `buffer`, then a NUL;
// returns the number of bytes copied. `size` must be at least 1.
inline size_t CopyCut(std::string_view text, char* buffer, size_t size)
{
    size_t count = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return count;
}
