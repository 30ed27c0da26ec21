#pragma once

// The rule that turns one line of copied text into a list entry.

#include <string>
#include <string_view>

// Makes the entry for `line`, a line of copied text without line ends, into
// `entry`. A line holding "://" yields the address and what follows it on the
// line; a line holding both "@" and "." yields a "mailto:" link; any other
// line yields nothing and the function returns false.
bool EntryForLine(std::string_view line, std::string& entry);

// Calls `visit` with each line of `text`: each maximal run of bytes other
// than CR and LF, so blank lines do not occur. Stops early when `visit`
// returns false.
template<typename Visit>
void ForEachLine(std::string_view text, Visit&& visit)
{
    size_t position = 0;
    while (position < text.size()) {
        size_t start = text.find_first_not_of("\r\n", position);
        if (start == std::string_view::npos)
            return;
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        if (!visit(text.substr(start, end - start)))
            return;
        position = end;
    }
}
