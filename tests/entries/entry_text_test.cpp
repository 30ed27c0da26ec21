/*
 * Pins down, byte for byte, how ExtractDescription reads a description out of an entry and how
 * AttachDescription writes one in. Tables of rows feed two parameterised tests that check both the
 * text and the returned number, and two more tests pass one string as both arguments. The rest
 * builds every short text over a small alphabet, compares both functions with plain backward walks
 * kept here as reference, and finally attaches a description and extracts it again.
 */
#include "entries/entry_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct ExtractCase {
    const char* entry;
    const char* description;
};

// Shows raw bytes escaped, so a failing row with non-ASCII text stays readable.
std::string Shown(const std::string& text)
{
    return testing::PrintToString(text);
}

// gtest prints a failing row through this operator; without it the parameter would appear as a
// dump of the struct's bytes.
std::ostream& operator<<(std::ostream& out, const ExtractCase& c)
{
    return out << Shown(c.entry) << " -> " << Shown(c.description);
}

class ExtractDescriptionTest : public testing::TestWithParam<ExtractCase> { };

TEST_P(ExtractDescriptionTest, YieldsDescriptionAndItsLength)
{
    const ExtractCase& c = GetParam();
    // Starts non-empty so that rows expecting "" prove the old content is replaced, not kept or
    // appended to.
    CString description = "left over from before";

    int length = ExtractDescription(c.entry, description);

    EXPECT_EQ(description.str(), std::string(c.description));
    EXPECT_EQ(length, description.GetLength());
}

INSTANTIATE_TEST_SUITE_P(BareAddresses, ExtractDescriptionTest, testing::Values(
    ExtractCase { "", "" },
    ExtractCase { "s://h/p", "s://h/p" },
    ExtractCase { "mailto:a@b.c", "mailto:a@b.c" },
    ExtractCase { "s://h/a>b", "b" },
    ExtractCase { "s://h/a>b>c", "b>c" },
    ExtractCase { "a>b>c>d", "c>d" },
    // A "<" counts only when the entry ends with ">".
    ExtractCase { "s://h/<a", "s://h/<a" },
    ExtractCase { "s://<h>/p", "/p" }));

// With a ">" at the very end, the text between the second ">" from the end and the last "<" is the
// result: "x>y<z>" gives "y". With no "<" in that span the closing ">" stays, so "a>b>" gives
// "b>".
INSTANTIATE_TEST_SUITE_P(EndingInTagClose, ExtractDescriptionTest, testing::Values(
    ExtractCase { "s://h/<a>", "s://h/" },
    ExtractCase { "<s://h/p>", "" },
    ExtractCase { "abc>", "" },
    ExtractCase { "<a<b>", "<a" },
    ExtractCase { "a>b>", "b>" },
    // The "<" must stand after the second ">" from the end; one before it does not count.
    ExtractCase { "<a>b>", "b>" },
    ExtractCase { "x>y<z>", "y" },
    ExtractCase { ">>", ">" }));

// The last ">" closes </A> and the second from the end normally closes the A tag, so a ">" inside
// the address does no harm. One inside the description does: "a>b </A>" yields just "b ".
INSTANTIATE_TEST_SUITE_P(BookmarkLines, ExtractDescriptionTest, testing::Values(
    ExtractCase { "<DT><A HREF=\"s://h/p\">News </A>", "News " },
    ExtractCase { "<DT><A HREF=\"s://h/p\">News</A>", "News" },
    ExtractCase { "<DT><A HREF=\"s://h/p\"></A>", "" },
    ExtractCase { "<DT><A HREF=\"s://h/p\"> </A>", " " },
    ExtractCase { "<DT><A HREF=\"s://h/p\">a>b </A>", "b " },
    // Only the last "<" ends the description.
    ExtractCase { "<DT><A HREF=\"s://h/p\">a<b </A>", "a<b " },
    ExtractCase { "<DT><A HREF=\"s://h/a>b\">News </A>", "News " },
    ExtractCase { "<DT><A HREF=\"s://h/p?a=1&b=\"x\"\">\"Q&A\" </A>", "\"Q&A\" " },
    // An escaped address gives the description back as it was typed.
    ExtractCase { "<DT><A HREF=\"s://h/?q=&amp;amp;&amp;copy=2\">\"Q&A\" </A>", "\"Q&A\" " }));

// These bytes are not all valid UTF-8, and one row has a ">" between a lead byte and its
// continuation bytes. They must come through unchanged, so the search has to work on bytes, not
// decoded characters.
INSTANTIATE_TEST_SUITE_P(RawBytes, ExtractDescriptionTest, testing::Values(
    ExtractCase { "s://h/\xff\xfe\xc3(", "s://h/\xff\xfe\xc3(" },
    ExtractCase { "s://h/\xe2>\x80\xa6", "\x80\xa6" },
    ExtractCase { "<DT><A HREF=\"s://h/\xc3\xa9\">Caf\xe9 </A>", "Caf\xe9 " }));

TEST(ExtractDescription, AcceptsTheEntryAsItsOwnOutput)
{
    CString text = "<DT><A HREF=\"s://h/p\">News </A>";

    // Output and input are one object here, so the entry must not be cleared before it has been
    // read.
    EXPECT_EQ(ExtractDescription(text, text), 5);
    EXPECT_EQ(text.str(), "News ");
}

struct AttachCase {
    const char* entryBefore;
    const char* description;
    const char* entryAfter;
    // The new length of the entry, or 0 when the description is empty and the entry is left as it
    // was, however long it is.
    int returned;
};

std::ostream& operator<<(std::ostream& out, const AttachCase& c)
{
    return out << Shown(c.entryBefore) << " + " << Shown(c.description) << " -> " << Shown(c.entryAfter);
}

class AttachDescriptionTest : public testing::TestWithParam<AttachCase> { };

TEST_P(AttachDescriptionTest, RewritesEntryAndReturnsItsLength)
{
    const AttachCase& c = GetParam();
    CString entry = c.entryBefore;

    int returned = AttachDescription(entry, c.description);

    EXPECT_EQ(entry.str(), std::string(c.entryAfter));
    EXPECT_EQ(returned, c.returned);
}

INSTANTIATE_TEST_SUITE_P(EmptyDescription, AttachDescriptionTest, testing::Values(
    AttachCase { "<DT><A HREF=\"s://h/p\">News </A>", "", "<DT><A HREF=\"s://h/p\">News </A>", 0 },
    AttachCase { "s://h/p", "", "s://h/p", 0 },
    AttachCase { "", "", "", 0 }));

INSTANTIATE_TEST_SUITE_P(Wrapping, AttachDescriptionTest, testing::Values(
    AttachCase { "s://h/p", "News", "<DT><A HREF=\"s://h/p\">News </A>", 31 },
    AttachCase { "s://h/a>b", "News", "<DT><A HREF=\"s://h/a>b\">News </A>", 33 },
    AttachCase { "<s://h/p>", "News", "<DT><A HREF=\"<s://h/p>\">News </A>", 33 },
    // The second ">" from the end is the first byte: there is no head to keep.
    AttachCase { ">a>", "News", "<DT><A HREF=\">a>\">News </A>", 27 },
    AttachCase { "", "News", "<DT><A HREF=\"\">News </A>", 24 },
    // The address becomes HTML and is escaped; the description goes in as typed.
    AttachCase { "s://h/?a=1&b=\"x\"", "<b>\"Q&A\"", "<DT><A HREF=\"s://h/?a=1&amp;b=&quot;x&quot;\"><b>\"Q&A\" </A>", 58 },
    AttachCase { "s://h/?q=&amp;&copy=2", "\"Q&A\"", "<DT><A HREF=\"s://h/?q=&amp;amp;&amp;copy=2\">\"Q&A\" </A>", 54 },
    AttachCase { "<s://h/?a&b>", "News", "<DT><A HREF=\"<s://h/?a&amp;b>\">News </A>", 40 }));

// Everything up to and including the second ">" from the end is kept, and the rest is replaced: 22
// bytes of head, 10 of "Daily news" and 5 of " </A>" make 37.
INSTANTIATE_TEST_SUITE_P(Replacing, AttachDescriptionTest, testing::Values(
    AttachCase { "<DT><A HREF=\"s://h/p\">News </A>", "Daily news", "<DT><A HREF=\"s://h/p\">Daily news </A>", 37 },
    AttachCase { "<DT><A HREF=\"s://h/p\">News </A>", "News ", "<DT><A HREF=\"s://h/p\">News  </A>", 32 },
    AttachCase { "<DT><A HREF=\"s://h/p\">News </A>", "a>b", "<DT><A HREF=\"s://h/p\">a>b </A>", 30 },
    // A ">" in the old description now counts as the second from the end.
    AttachCase { "<DT><A HREF=\"s://h/p\">a>b </A>", "c", "<DT><A HREF=\"s://h/p\">a>c </A>", 30 },
    AttachCase { "a>b>", "News", "a>News </A>", 11 },
    AttachCase { "<DT><A HREF=\"s://h/\xc3(\">\xff </A>", "\xe9t\xe9", "<DT><A HREF=\"s://h/\xc3(\">\xe9t\xe9 </A>", 31 }));

TEST(AttachDescription, AcceptsTheSameStringAsEntryAndDescription)
{
    CString text = "a>b>";

    // The head "a>" is followed by the full old text "a>b>" and " </A>", 2 + 4 + 5 = 11. Cutting
    // the entry before reading the description would lose the "b>".
    EXPECT_EQ(AttachDescription(text, text), 11);
    EXPECT_EQ(text.str(), "a>a>b> </A>");
}

// The description is found by walking the entry backwards into a reversed
// buffer. The production code searches the entry in place instead; these
// literal walks pin down that both agree on every short text.
int ReversedWalkExtract(const CString& entry, CString& output)
{
    // Clears before reading, so unlike ExtractDescription this walk needs two separate strings.
    output.Empty();
    int tagClosesMet = 0;
    for (int i = entry.GetLength() - 1; i >= 0; --i) {
        output += entry.GetAt(i);
        // The byte is appended before the test, so the second ">" is in the buffer when the walk
        // stops.
        if (entry.GetAt(i) == '>' && ++tagClosesMet == 2)
            break;
    }
    // The buffer is reversed: a ">" in front means the entry ended with one, and the first "<"
    // found is the entry's last. For "x>y<z>" the buffer ">z<y>" becomes "y>".
    if (!output.IsEmpty() && output.GetAt(0) == '>') {
        int tagOpen = output.Find('<');
        if (tagOpen != -1)
            output = output.Mid(tagOpen + 1);
    }
    // Drops the ">" farthest from the entry's end and whatever was walked before it: "y>" becomes
    // "y", and "b>a/h//:s" becomes "b".
    int tagClose = output.ReverseFind('>');
    if (tagClose != -1)
        output.Truncate(tagClose);
    output.MakeReverse();
    return output.GetLength();
}

int BackwardCountAttach(CString& entry, const CString& description)
{
    if (description.IsEmpty())
        return 0;
    int secondLastTagClose = -1;
    int tagClosesMet = 0;
    for (int i = entry.GetLength() - 1; i >= 0; --i) {
        if (entry.GetAt(i) == '>' && ++tagClosesMet == 2) {
            secondLastTagClose = i;
            break;
        }
    }
    // Index 0 is treated like -1, because a ">" in first place leaves no head worth keeping; ">a>"
    // is therefore wrapped whole.
    if (secondLastTagClose > 0) {
        entry.Truncate(secondLastTagClose + 1);
        entry += description;
        entry += " </A>";
    } else {
        // The address goes in unescaped. That agrees with AttachDescription only while the tested
        // texts contain no "&" or quote.
        entry = "<DT><A HREF=\"" + entry + "\">" + description + " </A>";
    }
    return entry.GetLength();
}

// Every text of up to eight bytes over the bytes that matter plus two that do not.
std::vector<std::string> AllShortTexts()
{
    // Adding "&" or a quote here would break the comparison with BackwardCountAttach, which does
    // not escape.
    const std::string alphabet = "<>a ";
    std::vector<std::string> texts { "" };
    for (size_t begin = 0, length = 1; length <= 8; ++length) {
        // Fixed before the loop appends, so [begin, end) covers exactly the texts one byte
        // shorter: [0, 1), then [1, 5). In all there are 1 + 4 + ... + 65536 = 87381 texts.
        size_t end = texts.size();
        for (size_t i = begin; i < end; ++i)
            for (char c : alphabet)
                texts.push_back(texts[i] + c);
        begin = end;
    }
    return texts;
}

TEST(EntryTextEquivalence, ExtractMatchesTheReversedWalkOnEveryShortText)
{
    for (const std::string& text : AllShortTexts()) {
        CString expected;
        int expectedLength = ReversedWalkExtract(text, expected);
        CString actual = "stale";
        int actualLength = ExtractDescription(text, actual);

        // ASSERT ends the test at the first mismatch instead of reporting thousands; texts come
        // shortest first, so the one shown is among the shortest that fail.
        ASSERT_EQ(actual.str(), expected.str()) << "entry " << Shown(text);
        ASSERT_EQ(actualLength, expectedLength) << "entry " << Shown(text);
    }
}

TEST(EntryTextEquivalence, AttachMatchesTheBackwardCountOnEveryShortText)
{
    const std::vector<std::string> texts = AllShortTexts();
    // Covers the empty description and ones with their own tag characters, since neither side may
    // interpret what it attaches.
    for (const char* description : { "", "d", " ", ">", "<", "a>b", "<x>" }) {
        for (const std::string& text : texts) {
            CString expected = text;
            int expectedLength = BackwardCountAttach(expected, description);
            CString actual = text;
            int actualLength = AttachDescription(actual, description);

            ASSERT_EQ(actual.str(), expected.str()) << "entry " << Shown(text) << " + " << Shown(description);
            ASSERT_EQ(actualLength, expectedLength) << "entry " << Shown(text) << " + " << Shown(description);
        }
    }
}

TEST(EntryTextRoundTrip, DescriptionWithoutTagCloseComesBackWithOneBlank)
{
    // None is empty, which would attach nothing, and none has a ">", which would cut the result
    // short. A "<" is fine because the one in </A> comes later: "a<b" returns as "a<b ".
    for (const char* description : { "d", " ", "<", "a<b", "News" }) {
        for (const std::string& text : AllShortTexts()) {
            CString entry = text;
            AttachDescription(entry, description);
            CString extracted;
            ExtractDescription(entry, extracted);

            ASSERT_EQ(extracted.str(), std::string(description) + " ") << "entry " << Shown(text);
        }
    }
}

} // namespace
