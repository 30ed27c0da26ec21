#pragma once

// An address as a bookmark line holds it, escaped byte by byte here rather
// than by the program's own code, so that a target does not check that code
// against itself.

#include "entries/entry_text.h"

#include <string>
#include <string_view>

inline std::string Escaped(std::string_view address)
{
    std::string escaped;
    for (char c : address) {
        if (c == '&')
            escaped += kEscapedAmpersand;
        else if (c == '"')
            escaped += kEscapedQuote;
        else
            escaped += c;
    }
    return escaped;
}
