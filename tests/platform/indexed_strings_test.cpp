// The list box's store against a plain vector doing the same inserts and
// removals: every pattern must leave the same strings in the same order,
// through node splits, merges and the tree growing and shrinking again.

#include "platform/indexed_strings.h"
#include "platform/sorted_position.h"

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

// A string of the sequence put in again, as a view of its own bytes: the
// copy must be whole however the leaf's memory moves meanwhile.
TEST(IndexedStrings, AStringPutInAgainFromItselfKeepsItsBytes)
{
    IndexedStrings store;
    std::vector<std::string> expected;
    for (int i = 0; i < 2000; ++i) {
        std::string text = "https://example.org/" + std::to_string(i) + std::string(static_cast<size_t>(i % 50), 'x');
        int from = i == 0 ? -1 : i % (static_cast<int>(expected.size()));
        if (from < 0) {
            store.Insert(0, text);
            expected.insert(expected.begin(), text);
            continue;
        }
        std::string again = expected[static_cast<size_t>(from)];
        store.Insert(static_cast<int>(expected.size()), store.At(from));
        expected.push_back(again);
    }
    ExpectSame(store, expected, "after putting strings in again");
}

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

// The search over the kept keys against the plain binary search with
// CompareNoCase over the same strings: the same row for every text, in a
// sorted list and in one that inserts at an index left out of order, with
// strings that share long beginnings, differ only in case, hold bytes
// above 127 and NULs, and are too long to keep a folded key or to share
// their leaf's block.
TEST(IndexedStrings, SortedPositionIsThePlainSearchsRow)
{
    std::mt19937 random(5);
    const std::string longWithCapitals = std::string(5000, 'q') + "Z";
    const std::string longLower = std::string(600, 'q');
    const std::vector<std::string> pieces = { "https://www.example.org/path/", "HTTPS://WWW.Example.ORG/Path/", "mailto:", "a", "A", "b",
        "\xC3\xA9", "\xC3\x89", std::string(1, '\0'), "[", "_", "`", "{", "@", "Z", "z", longWithCapitals, longLower };
    auto text = [&] {
        std::string made;
        for (int parts = 1 + static_cast<int>(random() % 4); parts > 0; --parts)
            made += pieces[random() % pieces.size()];
        return made + std::to_string(random() % 50);
    };
    for (bool outOfOrder : { false, true }) {
        IndexedStrings store;
        auto plain = [&store](std::string_view wanted) {
            return SortedInsertPosition(store.Count(), wanted, [&store](int row) { return store.At(row); });
        };
        for (int i = 0; i < 3000; ++i) {
            std::string added = text();
            int row = plain(added);
            ASSERT_EQ(store.SortedPosition(added), row) << "adding " << i;
            if (outOfOrder && i % 7 == 0)
                row = static_cast<int>(random() % static_cast<unsigned>(store.Count() + 1));
            store.Insert(row, added);
        }
        for (int i = 0; i < 500; ++i) {
            std::string probe = text();
            ASSERT_EQ(store.SortedPosition(probe), plain(probe)) << "probe " << i;
        }
        // Fewer entries again, merged leaves among them.
        while (store.Count() > 40)
            store.Remove(static_cast<int>(random() % static_cast<unsigned>(store.Count())));
        for (int i = 0; i < 200; ++i) {
            std::string probe = text();
            ASSERT_EQ(store.SortedPosition(probe), plain(probe)) << "probe after removals " << i;
        }
    }
}

}
