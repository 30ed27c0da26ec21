// The list box's store against a plain vector doing the same inserts and
// removals: every pattern must leave the same strings in the same order,
// through node splits, merges and the tree growing and shrinking again.

#include "platform/indexed_strings.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

enum class Where { End, Front, Anywhere };

struct Pattern {
    const char* name;
    int inserts;
    Where where;
    int removalsPerInsert; // removals at random rows after each insert...
    int fullAt;            // ...once the list holds more entries than this
};

class IndexedStringsPatterns : public ::testing::TestWithParam<Pattern> { };

void ExpectSame(const IndexedStrings& store, const std::vector<std::string>& expected, const char* when)
{
    ASSERT_EQ(store.Count(), static_cast<int>(expected.size())) << when;
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(store.At(static_cast<int>(i)), expected[i]) << when << ", index " << i;
}

TEST_P(IndexedStringsPatterns, HoldTheSameStringsAsAVector)
{
    const Pattern& pattern = GetParam();
    std::mt19937 random(3);
    IndexedStrings store;
    std::vector<std::string> expected;
    for (int i = 0; i < pattern.inserts; ++i) {
        size_t size = expected.size();
        size_t row = pattern.where == Where::End ? size : pattern.where == Where::Front ? 0 : random() % (size + 1);
        std::string text = "entry " + std::to_string(i);
        store.Insert(static_cast<int>(row), text);
        expected.insert(expected.begin() + static_cast<long>(row), text);
        // A lookup between changes must not see a stale leaf.
        ASSERT_EQ(store.At(static_cast<int>(row)), text);
        for (int r = 0; r < pattern.removalsPerInsert && static_cast<int>(expected.size()) > pattern.fullAt; ++r) {
            size_t gone = random() % expected.size();
            store.Remove(static_cast<int>(gone));
            expected.erase(expected.begin() + static_cast<long>(gone));
        }
    }
    ExpectSame(store, expected, "after the inserts");

    // Emptied from the middle, then filled again.
    while (!expected.empty()) {
        size_t gone = expected.size() / 2;
        store.Remove(static_cast<int>(gone));
        expected.erase(expected.begin() + static_cast<long>(gone));
        if (expected.size() % 997 == 0)
            ExpectSame(store, expected, "while emptying");
    }
    ExpectSame(store, expected, "once empty");
    for (int i = 0; i < 300; ++i) {
        store.Insert(i, std::to_string(i));
        expected.push_back(std::to_string(i));
    }
    ExpectSame(store, expected, "filled again");
}

// The pattern's numbers, in the test's listed name.
void PrintTo(const Pattern& p, std::ostream* out)
{
    const char* where = p.where == Where::End ? "at the end" : p.where == Where::Front ? "at the front" : "anywhere";
    *out << p.inserts << " inserts " << where << ", " << p.removalsPerInsert << " removals each past " << p.fullAt;
}

INSTANTIATE_TEST_SUITE_P(Orders, IndexedStringsPatterns,
    ::testing::Values(
        Pattern { "ascending", 32767, Where::End, 0, 0 },
        Pattern { "descending", 32767, Where::Front, 0, 0 },
        Pattern { "shuffled", 32767, Where::Anywhere, 0, 0 },
        // Removals as frequent as inserts keep a steady size: merges and
        // splits in turn.
        Pattern { "churn", 20000, Where::Anywhere, 1, 500 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IndexedStrings, ClearLeavesAnEmptyListThatTakesNewStrings)
{
    IndexedStrings store;
    for (int i = 0; i < 1000; ++i)
        store.Insert(0, std::to_string(i));
    store.Clear();
    EXPECT_EQ(store.Count(), 0);
    store.Insert(0, "again");
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(store.At(0), "again");
}

}
