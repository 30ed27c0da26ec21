// A whole run of texts put in the sorted list's order at once, against the
// standard stable sort by CompareNoCase: the same order, equal texts kept in
// the order they came, however the texts are made.

#include "platform/cstring.h"
#include "platform/sorted_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::uint32_t> Expected(const std::vector<std::string_view>& texts)
{
    std::vector<std::uint32_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return CompareNoCase(texts[a], texts[b]) < 0; });
    return order;
}

enum class Arrangement { AsMade, Ascending, Descending };

struct BatchCase {
    const char* name;
    int count;
    // Pieces a text is made of, one to `parts` of them, then a number below `numbers`.
    std::vector<std::string> pieces;
    int parts;
    int numbers;
};

std::vector<BatchCase> Cases()
{
    const std::vector<std::string> mixed = { "https://www.example.org/path/", "HTTPS://WWW.Example.ORG/Path/", "mailto:", "a", "A", "b",
        "\xC3\xA9", "\xC3\x89", std::string(1, '\0'), std::string(2, '\0'), "[", "_", "`", "{", "@", "Z", "z", "\x7f", "\xff",
        std::string(5000, 'q') + "Z", std::string(600, 'Q') };
    return {
        // Long shared beginnings, ties of case, NULs against a text's end,
        // bytes either side of A-Z, and texts of every length about eight.
        { "Mixed", 3000, mixed, 4, 50 },
        // Many equal texts, so that groups of equals are large.
        { "ManyEqual", 2000, { "x://A", "X://a", "x://a/", "X://A/" }, 2, 3 },
        // Beginnings longer than a word shared by hundreds.
        { "SharedBeginnings", 4000, { "https://www.example.org/path/", "https://www.example.org/path/item", "https://www.example.org/" }, 1, 5000 },
        { "Short", 500, { "", "a", "B", "\x01" }, 2, 2 },
    };
}

void PrintTo(const BatchCase& batch, std::ostream* out) { *out << batch.name; }

class StableOrder : public ::testing::TestWithParam<BatchCase> { };

TEST_P(StableOrder, IsTheStableSortByCompareNoCase)
{
    const BatchCase& batch = GetParam();
    std::mt19937 random(9);
    std::vector<std::string> made;
    for (int i = 0; i < batch.count; ++i) {
        std::string text;
        for (int parts = 1 + static_cast<int>(random() % static_cast<unsigned>(batch.parts)); parts > 0; --parts)
            text += batch.pieces[random() % batch.pieces.size()];
        made.push_back(text + std::to_string(random() % static_cast<unsigned>(batch.numbers)));
    }
    for (Arrangement arrangement : { Arrangement::AsMade, Arrangement::Ascending, Arrangement::Descending }) {
        std::vector<std::string> texts = made;
        if (arrangement != Arrangement::AsMade) {
            std::stable_sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
            if (arrangement == Arrangement::Descending)
                std::reverse(texts.begin(), texts.end());
        }
        std::vector<std::string_view> views(texts.begin(), texts.end());
        for (size_t size : { views.size(), size_t(1), size_t(2), size_t(33), size_t(0) }) {
            std::vector<std::string_view> part(views.begin(), views.begin() + static_cast<long>(std::min(size, views.size())));
            ASSERT_EQ(case_blind::StableOrder(part), Expected(part)) << "arrangement " << static_cast<int>(arrangement) << ", first " << size;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, StableOrder, ::testing::ValuesIn(Cases()), [](const auto& info) { return std::string(info.param.name); });

// A descending run with equal texts in it is no reversed list: equals keep
// their order.
TEST(StableOrderOf, ADescendingRunWithEqualsKeepsTheEqualsInTheirOrder)
{
    std::vector<std::string_view> texts = { "c://1", "b://1", "B://1", "a://1" };
    EXPECT_EQ(case_blind::StableOrder(texts), (std::vector<std::uint32_t> { 3, 1, 2, 0 }));
}

}
