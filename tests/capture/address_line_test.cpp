#include "capture/address_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <random>

using ::testing::ElementsAre;

namespace {

std::optional<std::string> EntryFor(std::string_view line)
{
    std::string entry = "left over from an earlier line";
    if (!EntryForLine(line, entry))
        return std::nullopt;
    return entry;
}

struct LineCase {
    const char* line;
    std::optional<std::string> entry;
};

// The line, in the test's listed name.
void PrintTo(const LineCase& c, std::ostream* out) { *out << testing::PrintToString(std::string(c.line)); }

class AddressLineRule : public ::testing::TestWithParam<LineCase> { };

TEST_P(AddressLineRule, MakesTheEntryOfOneLine)
{
    EXPECT_EQ(EntryFor(GetParam().line), GetParam().entry) << "line: " << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(WorkedExamples, AddressLineRule,
    ::testing::Values(
        LineCase { "s://h/p", "s://h/p" },
        LineCase { "see s://h/p for more", "s://h/p for more" },
        LineCase { "a b s://h/p c d", "s://h/p c d" },
        LineCase { "Link:s://h/p", "Link:s://h/p" },
        LineCase { "  s://h/p", "s://h/p" },
        LineCase { " s://h/p", "s://h/p" },
        LineCase { "\ts://h/p", "\ts://h/p" },
        LineCase { "\"s://h/p\"", "s://h/p" },
        LineCase { "see \"s://h/p\"", "\"s://h/p" },
        LineCase { "\"s://h/p\" here", "s://h/p\" here" },
        LineCase { "<s://h/p>", "<s://h/p>" },
        LineCase { "see <s://h/p>", "<s://h/p>" },
        LineCase { "x s://h/p y t://k/q", "s://h/p y t://k/q" },
        LineCase { "<DT><A HREF=\"s://h/p\">Home</A>", "HREF=\"s://h/p\">Home</A>" },
        LineCase { "u@h.d", "mailto:u@h.d" },
        LineCase { "\"u@h.d\"", "mailto:u@h.d" },
        LineCase { "mailto:u@h.d", "mailto:u@h.d" },
        LineCase { "<mailto:u@h.d>", "<mailto:u@h.d>" },
        LineCase { "Mail u@h.d today.", "mailto:Mail u@h.d today." },
        LineCase { "MAILTO:u@h.d", "mailto:MAILTO:u@h.d" },
        LineCase { "s://u@h.d/", "s://u@h.d/" },
        LineCase { "u@h", std::nullopt },
        LineCase { "page 1.2", std::nullopt }));

INSTANTIATE_TEST_SUITE_P(Edges, AddressLineRule,
    ::testing::Values(
        LineCase { "://h/p", "://h/p" },               // nothing before the mark to cut
        LineCase { "s://h/p  ", "s://h/p  " },         // trailing spaces belong to the entry
        LineCase { "s://h/p \"", "s://h/p " },         // a closing quote goes, the space stays
        LineCase { "x \"s://h/p\" ", "\"s://h/p\" " }, // the quote before a trailing space stays
        LineCase { "\"", std::nullopt },
        LineCase { "a.b c@d", "mailto:a.b c@d" },      // "." before "@" counts too
        LineCase { "x mailtox u@h.d", "x mailtox u@h.d" },
        LineCase { "\xe2\x82\xac s://h/\xff", "s://h/\xff" }));

std::vector<std::string> Lines(std::string_view text)
{
    std::vector<std::string> lines;
    ForEachLine(text, [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    });
    return lines;
}

TEST(LineSplitting, AnyRunOfCarriageReturnsAndLineFeedsSeparatesLines)
{
    EXPECT_THAT(Lines("a\r\nb\rc\nd"), ElementsAre("a", "b", "c", "d"));
    EXPECT_THAT(Lines("\r\n\n\ra\n\r\n\r\rb\r\n"), ElementsAre("a", "b"));
    EXPECT_THAT(Lines(" a \t"), ElementsAre(" a \t"));
    EXPECT_THAT(Lines(""), ElementsAre());
    EXPECT_THAT(Lines("\r\n\r\n"), ElementsAre());
}

std::vector<std::string> EntriesOfEachLine(std::string_view text)
{
    std::vector<std::string> entries;
    std::string entry;
    ForEachLine(text, [&](std::string_view line) {
        if (EntryForLine(line, entry))
            entries.push_back(entry);
        return true;
    });
    return entries;
}

std::vector<std::string> EntriesOfTheText(std::string_view text)
{
    std::vector<std::string> entries;
    ForEachEntry(text, [&](std::string_view entry) {
        entries.emplace_back(entry);
        return true;
    });
    return entries;
}

// The marks are found across the whole text; the entries must be those of
// the rule applied to each line by itself, also where a line's marks
// stand in other lines or nowhere after it.
TEST(WholeText, YieldsTheEntriesOfEachLineByItself)
{
    const char* texts[] = {
        "a@b\nc.d\n",                         // "@" and "." on different lines
        "x.y\nu@h.d\n@\n.\n",
        "see s://h/p\nno mark\nu@h.d\n\"s://q\"\r\nMail mailto:a@b.c",
        "://\n:/\n/\n:://\ns:/\r/h\n",          // marks cut by line ends are no marks
        "u@h.d\nv@h.d\ns://h\nw@h.d mailto\n",   // mail lines in a row, each built anew
        "\r\n\r\n",
        "",
        "a b c s://last line without an end",
    };
    for (const char* text : texts)
        EXPECT_EQ(EntriesOfTheText(text), EntriesOfEachLine(text)) << text;

    // Random lines of marks, spaces, quotes and line ends.
    std::mt19937 random(9);
    const char* pieces[] = { "://", "@", ".", " ", "\"", "mailto", "x", "s", "\n", "\r", "\r\n" };
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (int i = random() % 40; i > 0; --i)
            text += pieces[random() % std::size(pieces)];
        ASSERT_EQ(EntriesOfTheText(text), EntriesOfEachLine(text)) << text;
    }
}

TEST(WholeText, StopsWhenToldTo)
{
    std::vector<std::string> seen;
    ForEachEntry("s://a\ns://b\ns://c\n", [&](std::string_view entry) {
        seen.emplace_back(entry);
        return seen.size() < 2;
    });
    EXPECT_THAT(seen, ElementsAre("s://a", "s://b"));
}

TEST(LineSplitting, StopsWhenTheVisitorSaysSo)
{
    std::vector<std::string> seen;
    ForEachLine("one\ntwo\nthree", [&](std::string_view line) {
        seen.emplace_back(line);
        return seen.size() < 2;
    });
    EXPECT_THAT(seen, ElementsAre("one", "two"));
}

}
