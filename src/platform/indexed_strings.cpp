#include "platform/indexed_strings.h"

#include <iterator>
#include <numeric>
#include <system_error>
#include <utility>

namespace {

// Small enough that moving a node's items on an insert is cheap, large
// enough that a full list box is only three levels deep.
constexpr size_t kLeafCapacity = 128;
constexpr size_t kBranchCapacity = 64;

}

struct IndexedStrings::Node {
    bool leaf = true;
    int count = 0; // strings in this subtree
    std::vector<std::string> strings; // a leaf's
    std::vector<std::unique_ptr<Node>> children; // a branch's
    std::vector<int> counts; // each child's count, side by side for a quick scan

    size_t Size() const { return leaf ? strings.size() : children.size(); }
    size_t Capacity() const { return leaf ? kLeafCapacity : kBranchCapacity; }

    // The child that holds `index`, which becomes the index within it. An
    // insert's index may equal a child's count: the string then goes at the
    // end of that child rather than the start of the next.
    size_t ChildFor(int& index, bool inserting) const
    {
        size_t last = counts.size() - 1;
        for (size_t i = 0; i < last; ++i) {
            if (index < counts[i] + (inserting ? 1 : 0))
                return i;
            index -= counts[i];
        }
        return last;
    }

    // Moves the upper half into a new right sibling.
    std::unique_ptr<Node> SplitOff()
    {
        auto right = std::make_unique<Node>();
        right->leaf = leaf;
        size_t half = Size() / 2;
        if (leaf) {
            right->strings.assign(std::make_move_iterator(strings.begin() + half), std::make_move_iterator(strings.end()));
            strings.resize(half);
            right->count = static_cast<int>(right->strings.size());
        } else {
            right->children.assign(std::make_move_iterator(children.begin() + half), std::make_move_iterator(children.end()));
            right->counts.assign(counts.begin() + half, counts.end());
            children.resize(half);
            counts.resize(half);
            right->count = std::accumulate(right->counts.begin(), right->counts.end(), 0);
        }
        count -= right->count;
        return right;
    }

    void Absorb(Node& right)
    {
        if (leaf) {
            strings.insert(strings.end(), std::make_move_iterator(right.strings.begin()), std::make_move_iterator(right.strings.end()));
        } else {
            children.insert(children.end(), std::make_move_iterator(right.children.begin()), std::make_move_iterator(right.children.end()));
            counts.insert(counts.end(), right.counts.begin(), right.counts.end());
        }
        count += right.count;
    }

    // Returns the new right sibling when the node overflowed.
    std::unique_ptr<Node> Insert(int index, std::string&& text)
    {
        ++count;
        if (leaf) {
            strings.insert(strings.begin() + index, std::move(text));
            return strings.size() > kLeafCapacity ? SplitOff() : nullptr;
        }
        size_t i = ChildFor(index, true);
        std::unique_ptr<Node> split = children[i]->Insert(index, std::move(text));
        counts[i] = children[i]->count;
        if (!split)
            return nullptr;
        counts.insert(counts.begin() + static_cast<long>(i) + 1, split->count);
        children.insert(children.begin() + static_cast<long>(i) + 1, std::move(split));
        return children.size() > kBranchCapacity ? SplitOff() : nullptr;
    }

    void Remove(int index)
    {
        --count;
        if (leaf) {
            strings.erase(strings.begin() + index);
            return;
        }
        size_t i = ChildFor(index, false);
        children[i]->Remove(index);
        counts[i] = children[i]->count;
        if (counts[i] == 0) {
            children.erase(children.begin() + static_cast<long>(i));
            counts.erase(counts.begin() + static_cast<long>(i));
            return;
        }
        // A child run down to a quarter joins a neighbour when both fit in
        // one node, so removals do not leave a tree of near-empty nodes.
        if (children[i]->Size() >= children[i]->Capacity() / 4)
            return;
        size_t left = i > 0 ? i - 1 : 0;
        if (left + 1 >= children.size() || children[left]->Size() + children[left + 1]->Size() > children[left]->Capacity())
            return;
        children[left]->Absorb(*children[left + 1]);
        counts[left] = children[left]->count;
        children.erase(children.begin() + static_cast<long>(left) + 1);
        counts.erase(counts.begin() + static_cast<long>(left) + 1);
    }
};

IndexedStrings::IndexedStrings() : m_root(std::make_unique<Node>()) { }

IndexedStrings::~IndexedStrings()
{
    if (m_freeing.joinable())
        m_freeing.join();
}

int IndexedStrings::Count() const { return m_root->count; }

const std::string& IndexedStrings::At(int index) const
{
    if (m_lastLeaf && index >= m_lastLeafStart && index - m_lastLeafStart < static_cast<int>(m_lastLeaf->strings.size()))
        return m_lastLeaf->strings[static_cast<size_t>(index - m_lastLeafStart)];
    const Node* node = m_root.get();
    int within = index;
    while (!node->leaf)
        node = node->children[node->ChildFor(within, false)].get();
    m_lastLeaf = node;
    m_lastLeafStart = index - within;
    return node->strings[static_cast<size_t>(within)];
}

std::vector<std::string_view> IndexedStrings::Views() const
{
    std::vector<std::string_view> views;
    views.reserve(static_cast<size_t>(Count()));
    auto collect = [&views](const Node& node, auto& self) -> void {
        if (node.leaf)
            views.insert(views.end(), node.strings.begin(), node.strings.end());
        else
            for (const std::unique_ptr<Node>& child : node.children)
                self(*child, self);
    };
    collect(*m_root, collect);
    return views;
}

void IndexedStrings::Insert(int index, std::string text)
{
    m_lastLeaf = nullptr;
    if (std::unique_ptr<Node> split = m_root->Insert(index, std::move(text))) {
        auto root = std::make_unique<Node>();
        root->leaf = false;
        root->count = m_root->count + split->count;
        root->counts = { m_root->count, split->count };
        root->children.push_back(std::move(m_root));
        root->children.push_back(std::move(split));
        m_root = std::move(root);
    }
}

void IndexedStrings::Remove(int index)
{
    m_lastLeaf = nullptr;
    m_root->Remove(index);
    while (!m_root->leaf && m_root->children.size() == 1)
        m_root = std::move(m_root->children.front());
    if (!m_root->leaf && m_root->children.empty())
        m_root = std::make_unique<Node>();
}

void IndexedStrings::Clear()
{
    m_lastLeaf = nullptr;
    std::unique_ptr<Node> taken = std::exchange(m_root, std::make_unique<Node>());
    if (taken->count == 0)
        return;
    if (m_freeing.joinable())
        m_freeing.join();
    try {
        m_freeing = std::thread([taken = std::move(taken)]() mutable { taken.reset(); });
    } catch (const std::system_error&) {
        // No thread to be had: freed here, as it would have been anyway.
    }
}
