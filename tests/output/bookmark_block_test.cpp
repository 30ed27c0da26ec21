#include "output/bookmark_block.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct LineCase {
    const char* entry;
    const char* line;
};

std::ostream& operator<<(std::ostream& out, const LineCase& c)
{
    return out << testing::PrintToString(std::string(c.entry));
}

class BookmarkLineTest : public testing::TestWithParam<LineCase> { };

TEST_P(BookmarkLineTest, WritesEntryAsOneCrLfLine)
{
    const LineCase& c = GetParam();

    EXPECT_EQ(BookmarkLine(c.entry).str(), std::string(c.line));
}

INSTANTIATE_TEST_SUITE_P(StartingWithTagOpen, BookmarkLineTest, testing::Values(
    LineCase { "<DT><A HREF=\"s://h/p\">News </A>", "<DT><A HREF=\"s://h/p\">News </A>\r\n" },
    // Taken as finished even though it is no bookmark line.
    LineCase { "<s://h/p>", "<s://h/p>\r\n" },
    LineCase { "<DT><A HREF=\"s://h/?a=1&b=\"x\"\">\"Q&A\" \xff </A>",
        "<DT><A HREF=\"s://h/?a=1&b=\"x\"\">\"Q&A\" \xff </A>\r\n" }));

INSTANTIATE_TEST_SUITE_P(WithDescription, BookmarkLineTest, testing::Values(
    // A bare address is its own description: written twice, no blank before </A>.
    LineCase { "s://h/p", "<DT><A HREF=\"s://h/p\">s://h/p</A>\r\n" },
    LineCase { "mailto:a@b.c", "<DT><A HREF=\"mailto:a@b.c\">mailto:a@b.c</A>\r\n" },
    LineCase { "s://h/a>b", "<DT><A HREF=\"s://h/a>b\">b</A>\r\n" },
    LineCase { "s://h/<a>", "<DT><A HREF=\"s://h/<a>\">s://h/</A>\r\n" },
    // Only the very first byte decides; a blank before "<" is an ordinary entry.
    LineCase { " <s://h/p>", "<DT><A HREF=\" <s://h/p>\"> </A>\r\n" },
    LineCase { "s://h/?a=1&b=\"x\"", "<DT><A HREF=\"s://h/?a=1&b=\"x\"\">s://h/?a=1&b=\"x\"</A>\r\n" },
    LineCase { "s://h/\xff\xc3(\x80", "<DT><A HREF=\"s://h/\xff\xc3(\x80\">s://h/\xff\xc3(\x80</A>\r\n" }));

INSTANTIATE_TEST_SUITE_P(WithoutDescription, BookmarkLineTest, testing::Values(
    LineCase { "abc>", "<DT><A HREF=\"abc>\">abc> </A>\r\n" },
    LineCase { "s://h/p\xe9>", "<DT><A HREF=\"s://h/p\xe9>\">s://h/p\xe9> </A>\r\n" },
    LineCase { "", "<DT><A HREF=\"\"> </A>\r\n" }));

TEST(BookmarkBlock, TwoSavesAppendTheExpectedBytes)
{
    std::string file = BookmarkBlock({ "<DT><A HREF=\"A1\">Docs </A>", "A2", "A3" }).str();
    file += BookmarkBlock({ "A4" }).str();

    EXPECT_EQ(file,
        "<HR>\r\n"
        "<DT><A HREF=\"A1\">Docs </A>\r\n"
        "<DT><A HREF=\"A2\">A2</A>\r\n"
        "<DT><A HREF=\"A3\">A3</A>\r\n"
        "<HR>\r\n"
        "<DT><A HREF=\"A4\">A4</A>\r\n");
}

TEST(BookmarkBlock, EmptyListGivesOnlyTheRuleLine)
{
    EXPECT_EQ(BookmarkBlock({}).str(), "<HR>\r\n");
}

TEST(BookmarkBlock, KeepsEveryEntryOfALongListInOrder)
{
    std::vector<CString> entries;
    std::string expected = "<HR>\r\n";
    for (int i = 0; i < 30000; ++i) {
        switch (i % 3) {
        case 0: entries.emplace_back("s://h/" + std::to_string(i)); break;
        case 1: entries.emplace_back("<DT><A HREF=\"s://h/" + std::to_string(i) + "\">n\xe9 </A>"); break;
        default: entries.emplace_back("s://h/" + std::to_string(i) + ">"); break;
        }
        expected += BookmarkLine(entries.back()).str();
    }

    EXPECT_EQ(BookmarkBlock(entries).str(), expected);
}

} // namespace
