#include "output/bookmark_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The block as a save writes it, through a buffer of `bufferSize` bytes; its
// length must be the one measured beforehand.
std::string Block(const std::vector<std::string_view>& entries, size_t bufferSize = 4096)
{
    std::string block;
    std::vector<char> buffer(bufferSize);
    EXPECT_TRUE(BuildBookmarkBlock(entries, buffer, [&block](std::span<const std::string_view> pieces) {
        for (std::string_view piece : pieces)
            block += piece;
        return true;
    }));
    EXPECT_EQ(block.size(), BookmarkBlockLength(entries));
    return block;
}

// The line a save writes for `entry`: its block of one, less the rule line.
std::string BookmarkLine(std::string_view entry)
{
    std::string block = Block({ entry });
    EXPECT_EQ(block.substr(0, kRuleLine.size()), kRuleLine);
    return block.substr(kRuleLine.size());
}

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

    EXPECT_EQ(BookmarkLine(c.entry), std::string(c.line));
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
    // The address becomes HTML: "&" and '"' are escaped, "<" and ">" are not.
    LineCase { "s://h/?a=1&b=\"x\"", "<DT><A HREF=\"s://h/?a=1&amp;b=&quot;x&quot;\">s://h/?a=1&amp;b=&quot;x&quot;</A>\r\n" },
    LineCase { "s://h/?q=&amp;&copy=2", "<DT><A HREF=\"s://h/?q=&amp;amp;&amp;copy=2\">s://h/?q=&amp;amp;&amp;copy=2</A>\r\n" },
    LineCase { "\"s://h/", "<DT><A HREF=\"&quot;s://h/\">&quot;s://h/</A>\r\n" },
    // What stands for the description is still a part of the address.
    LineCase { "s://h/a>b&c", "<DT><A HREF=\"s://h/a>b&amp;c\">b&amp;c</A>\r\n" },
    LineCase { "s://h/\xff\xc3(\x80", "<DT><A HREF=\"s://h/\xff\xc3(\x80\">s://h/\xff\xc3(\x80</A>\r\n" }));

INSTANTIATE_TEST_SUITE_P(WithoutDescription, BookmarkLineTest, testing::Values(
    LineCase { "abc>", "<DT><A HREF=\"abc>\">abc> </A>\r\n" },
    LineCase { "s://h/p\xe9>", "<DT><A HREF=\"s://h/p\xe9>\">s://h/p\xe9> </A>\r\n" },
    LineCase { "s://h/?a&b=\"1\">", "<DT><A HREF=\"s://h/?a&amp;b=&quot;1&quot;>\">s://h/?a&amp;b=&quot;1&quot;> </A>\r\n" },
    LineCase { "", "<DT><A HREF=\"\"> </A>\r\n" }));

TEST(BookmarkBlock, TwoSavesAppendTheExpectedBytes)
{
    std::string file = Block({ "<DT><A HREF=\"A1\">Docs </A>", "A2", "A3" });
    file += Block({ "A4" });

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
    EXPECT_EQ(Block({}), "<HR>\r\n");
}

TEST(BookmarkBlock, KeepsEveryEntryOfALongListInOrder)
{
    std::vector<std::string> texts;
    std::string expected = "<HR>\r\n";
    for (int i = 0; i < 30000; ++i) {
        switch (i % 4) {
        case 0: texts.push_back("s://h/" + std::to_string(i)); break;
        case 1: texts.push_back("<DT><A HREF=\"s://h/" + std::to_string(i) + "\">n\xe9 </A>"); break;
        case 2: texts.push_back("s://h/?a=" + std::to_string(i) + "&b=\"\""); break;
        default: texts.push_back("s://h/" + std::to_string(i) + ">"); break;
        }
        expected += BookmarkLine(texts.back());
    }
    std::vector<std::string_view> entries(texts.begin(), texts.end());

    // Buffers that fill inside lines and inside "&amp;".
    for (size_t bufferSize : { 256, 257, 263, 4096, 1 << 20 })
        EXPECT_EQ(Block(entries, bufferSize), expected) << bufferSize;
}

TEST(BookmarkBlock, StopsAtTheFirstPartThatCannotBeWritten)
{
    std::vector<std::string_view> entries(100, "s://h/p");
    std::vector<char> buffer(256);
    int batches = 0;

    EXPECT_FALSE(BuildBookmarkBlock(entries, buffer, [&batches](std::span<const std::string_view>) { return ++batches < 3; }));
    EXPECT_EQ(batches, 3);
}

// Views of one buffer stand in for a list far larger than a test can hold:
// the length must be counted whole, past every 32-bit limit.
TEST(BookmarkBlock, LengthOfAHugeBlockIsCountedWhole)
{
    const std::string address(1 << 20, 'a');
    const size_t count = 2200;
    std::vector<std::string_view> entries(count, address);
    // Each is written twice, with "<DT><A HREF=\"", "\">", "</A>" and CR LF.
    const unsigned long long expected = 6 + count * (2ull * address.size() + 13 + 2 + 4 + 2);
    ASSERT_GT(expected, 1ull << 32);

    EXPECT_EQ(BookmarkBlockLength(entries), expected <= SIZE_MAX ? static_cast<size_t>(expected) : SIZE_MAX);
}

} // namespace
