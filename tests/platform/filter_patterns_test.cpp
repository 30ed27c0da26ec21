// A file dialog filter's patterns as every toolkit is to match them: which
// stand for every file, which are a short name's extension that also
// matches the longer ones it begins, and which are taken as written.

#include "platform/file_dialog_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = FilterPattern::Kind;

struct Expected {
    Kind kind;
    std::string pattern;
    bool operator==(const FilterPattern& other) const { return kind == other.kind && pattern == other.pattern; }
};

std::string Describe(const std::vector<FilterPattern>& patterns)
{
    std::string out;
    for (const FilterPattern& p : patterns)
        out += "[" + std::to_string(static_cast<int>(p.kind)) + " " + p.pattern + "]";
    return out;
}

TEST(FilterPatterns, EachPatternIsTakenAsTheOldSystemsMatchedIt)
{
    struct Case {
        const char* patterns;
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        { "*.htm", { { Kind::ShortExtension, "*.htm" } } },
        { "*.*", { { Kind::EveryFile, "*.*" } } },
        { "*.htm;*.html", { { Kind::ShortExtension, "*.htm" }, { Kind::AsWritten, "*.html" } } },
        { " *.txt ; *.* ;", { { Kind::ShortExtension, "*.txt" }, { Kind::EveryFile, "*.*" } } },
        { ";;  ;", {} },
        { "", {} },
        // Wildcards and sets were never a short name's extension.
        { "*.h?m", { { Kind::AsWritten, "*.h?m" } } },
        { "*.h*m", { { Kind::AsWritten, "*.h*m" } } },
        { "*.h[t]", { { Kind::AsWritten, "*.h[t]" } } },
        { "*.ht", { { Kind::AsWritten, "*.ht" } } },
        { "a.htm", { { Kind::AsWritten, "a.htm" } } },
        { "links.*", { { Kind::AsWritten, "links.*" } } },
    };
    for (const Case& c : cases) {
        std::vector<FilterPattern> patterns = FilterPatterns(c.patterns);
        bool same = patterns.size() == c.expected.size();
        for (size_t i = 0; same && i < patterns.size(); ++i)
            same = c.expected[i] == patterns[i];
        EXPECT_TRUE(same) << '"' << c.patterns << "\" gave " << Describe(patterns);
    }
}

}
