// The line rule over whole clipboard texts. The text is cut into lines that
// together hold every byte but CR and LF, in order, each as long as it can
// be; each entry is a piece of its line, or "mailto:" and a piece, and says
// why it was caught; and the walk over the whole text that the program makes
// yields the entries of the rule applied to each line by itself.

#include "capture/address_line.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

bool Contains(std::string_view text, std::string_view piece) { return text.find(piece) != std::string_view::npos; }

void CheckEntry(std::string_view line, std::string_view entry)
{
    if (Contains(line, "://")) {
        // From the nearest blank before the address to the end of the line,
        // a closing quote aside.
        size_t at = line.rfind(entry);
        FUZZ_CHECK(at != std::string_view::npos);
        size_t after = at + entry.size();
        FUZZ_CHECK(after == line.size() || (after == line.size() - 1 && line.back() == '"'));
        size_t mark = entry.find("://");
        FUZZ_CHECK(mark != std::string_view::npos);
        FUZZ_CHECK(!Contains(entry.substr(0, mark), " "));
        return;
    }
    // A mail address: the line, quotes around it aside, made a link unless
    // it is one already.
    FUZZ_CHECK(Contains(line, "@") && Contains(line, "."));
    std::string_view piece = entry;
    if (!Contains(line, "mailto")) {
        FUZZ_CHECK(piece.starts_with("mailto:"));
        piece.remove_prefix(7);
    }
    FUZZ_CHECK(Contains(line, piece) && line.size() - piece.size() <= 2);
    FUZZ_CHECK(Contains(piece, "@") && Contains(piece, "."));
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The last byte says after how many lines the walk stops early.
    if (size == 0)
        return 0;
    size_t stopAfter = data[size - 1];
    std::string_view text(reinterpret_cast<const char*>(data), size - 1);

    std::string joined;
    std::vector<std::string> entriesOfEachLine;
    size_t position = 0;
    size_t visited = 0;
    ForEachLine(text, [&](std::string_view line) {
        FUZZ_CHECK(!line.empty());
        FUZZ_CHECK(line.data() >= text.data() + position && line.data() + line.size() <= text.data() + text.size());
        size_t start = static_cast<size_t>(line.data() - text.data());
        for (size_t i = position; i < start; ++i)
            FUZZ_CHECK(IsLineEnd(text[i]));
        size_t end = start + line.size();
        FUZZ_CHECK(end == text.size() || IsLineEnd(text[end]));
        for (char c : line)
            FUZZ_CHECK(!IsLineEnd(c));
        joined += line;
        position = end;

        std::string entry = "left over";
        if (EntryForLine(line, entry)) {
            CheckEntry(line, entry);
            entriesOfEachLine.push_back(entry);
        } else {
            FUZZ_CHECK(!Contains(line, "://") && !(Contains(line, "@") && Contains(line, ".")));
        }
        return ++visited <= stopAfter;
    });

    if (visited <= stopAfter) {
        std::string expected;
        for (char c : text) {
            if (!IsLineEnd(c))
                expected += c;
        }
        FUZZ_CHECK(joined == expected);

        size_t count = 0;
        ForEachEntry(text, [&](std::string_view entry) {
            FUZZ_CHECK(count < entriesOfEachLine.size() && entry == entriesOfEachLine[count]);
            ++count;
            return true;
        });
        FUZZ_CHECK(count == entriesOfEachLine.size());
    } else {
        FUZZ_CHECK(visited == stopAfter + 1);
    }
    return 0;
}
