// The case-blind order of the sorted list and combo box, for texts long
// enough that their equal beginnings are compared many bytes at a time.

#include "platform/cstring.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct OrderCase {
    std::string a;
    std::string b;
    int expected; // the sign of CompareNoCase(a, b)
};

void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.a << " / " << c.b; }

int Sign(int value) { return (value > 0) - (value < 0); }

class CaseBlindOrder : public ::testing::TestWithParam<OrderCase> { };

TEST_P(CaseBlindOrder, ComparesLettersWithoutRegardToCaseAndOtherBytesByValue)
{
    const OrderCase& c = GetParam();
    EXPECT_EQ(Sign(CompareNoCase(c.a, c.b)), c.expected) << c.a << " / " << c.b;
    EXPECT_EQ(Sign(CompareNoCase(c.b, c.a)), -c.expected) << c.b << " / " << c.a;
}

const std::string kBase = "https://www.example.org/path/";

INSTANTIATE_TEST_SUITE_P(Texts, CaseBlindOrder,
    ::testing::Values(
        OrderCase { kBase + "a", kBase + "a", 0 },
        OrderCase { "HTTPS://WWW.EXAMPLE.ORG/PATH/A", kBase + "a", 0 },       // every letter differs in case
        OrderCase { "https://wwW.example.org/path/a", kBase + "a", 0 },       // within the first eight bytes
        OrderCase { "https://www.Example.org/path/a", kBase + "a", 0 },       // just past them
        OrderCase { kBase + "B", kBase + "a", 1 },                            // a real difference after equal words
        OrderCase { "https://WWW.example.org/path/a", kBase + "b", -1 },      // case first, then a real difference
        OrderCase { kBase, kBase + "a", -1 },                                 // a beginning sorts first
        OrderCase { kBase + "[", kBase + "a", -1 },                           // "[" comes before the letters, once folded
        OrderCase { kBase + "\xc3\xa9", kBase + "z", 1 },                     // bytes above 127 after the letters
        OrderCase { kBase + "\xc3\xa9", kBase + "\xc3\x89", 1 }));            // and are not folded

}
