#pragma once

// A sequence of byte strings that takes an insert or a removal anywhere, and
// a lookup by index, in logarithmic time: a B-tree whose branches count the
// strings below each child. A list box keeps its items here, so that a long
// run of sorted adds in any order stays linear in practice. Each string
// keeps its case-blind key beside it (platform/sorted_position.h), so that a
// sorted add's search folds nothing but the new string.

#include <memory>
#include <string_view>
#include <thread>
#include <vector>

class IndexedStrings {
public:
    IndexedStrings();
    ~IndexedStrings();
    IndexedStrings(const IndexedStrings&) = delete;
    IndexedStrings& operator=(const IndexedStrings&) = delete;

    int Count() const;
    // `index` must lie in [0, Count()). Valid until the next change.
    std::string_view At(int index) const;
    // Every string in order, without a lookup per string: views valid until
    // the next change.
    std::vector<std::string_view> Views() const;
    // `index` must lie in [0, Count()]; the strings from there move up one.
    void Insert(int index, std::string_view text);
    void Remove(int index);
    // Empties the sequence at once; the strings' memory is given back on a
    // thread of its own, since a full list is tens of thousands of blocks,
    // or one of many megabytes, and the caller has no more use for them.
    void Clear();

    // Where a sorted list puts `text`: the plain binary search of
    // SortedInsertPosition, probing the same rows in the same order, over
    // the kept keys.
    int SortedPosition(std::string_view text) const;

private:
    struct Node;
    struct Item;

    std::unique_ptr<Node> m_root;
    // Frees what the last Clear took out; joined before the next one and on destruction.
    std::thread m_freeing;
    // The leaf of the last lookup and the index of its first string: a view's
    // row after row stays in one leaf.
    mutable const Node* m_lastLeaf = nullptr;
    mutable int m_lastLeafStart = 0;
};
