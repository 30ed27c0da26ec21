#include "platform/indexed_strings.h"

#include "platform/sorted_position.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <system_error>
#include <utility>

namespace {

// Small enough that moving a node's items on an insert is cheap, large
// enough that a full list box is only three levels deep.
constexpr size_t kLeafCapacity = 128;
constexpr size_t kBranchCapacity = 64;

// Deeper than a tree of INT_MAX strings can grow: a level is added only
// when the root splits, each of its children holding half a node or more.
constexpr int kMaxDepth = 32;

// A string of at most this many bytes, its key included, is kept in its
// leaf's own block of bytes (see Node::bytes); a longer one in a block of
// its own, which splits and merges do not copy.
constexpr size_t kSharedLimit = 512;

}

// One string, and its folded key after it when that is kept: in the leaf's
// shared bytes or in a block of its own. Plain data, so that a leaf moves
// its items as bytes; the leaf that holds an item owns its bytes.
struct IndexedStrings::Item {
    std::uintptr_t where = 0; // own: the block's address; else the offset in the leaf's bytes
    size_t size = 0;
    case_blind::Key key = case_blind::Key::Itself;
    bool own = false;

    size_t Stored() const { return key == case_blind::Key::Folded ? 2 * size : size; }
    char* Block() const { return reinterpret_cast<char*>(where); }
};

struct IndexedStrings::Node {
    bool leaf = true;
    int count = 0; // strings in this subtree
    // A leaf's items, and the bytes of those not in blocks of their own,
    // side by side in the order they came, so that strings near each other
    // in the list are near each other in memory too, whatever order they
    // came in; `unused` counts the bytes of strings removed since.
    std::vector<Item> items;
    std::string bytes;
    size_t unused = 0;
    std::vector<std::unique_ptr<Node>> children; // a branch's
    std::vector<int> counts; // each child's count, side by side for a quick scan

    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node()
    {
        for (const Item& item : items) {
            if (item.own)
                delete[] item.Block();
        }
    }

    size_t Size() const { return leaf ? items.size() : children.size(); }
    size_t Capacity() const { return leaf ? kLeafCapacity : kBranchCapacity; }

    const char* Data(const Item& item) const { return item.own ? item.Block() : bytes.data() + item.where; }
    std::string_view Text(const Item& item) const { return { Data(item), item.size }; }
    case_blind::Keyed Keyed(const Item& item) const
    {
        const char* data = Data(item);
        switch (item.key) {
        case case_blind::Key::Itself:
            return { { data, item.size }, { data, item.size }, true };
        case case_blind::Key::Folded:
            return { { data, item.size }, { data + item.size, item.size }, true };
        case case_blind::Key::None:
            break;
        }
        return { { data, item.size }, {}, false };
    }

    Item Make(std::string_view text)
    {
        // A string of this leaf put in again would move with the block as
        // it grows: it is copied out first.
        std::string own;
        std::less<const char*> before;
        if (!text.empty() && !bytes.empty() && !before(text.data(), bytes.data()) && before(text.data(), bytes.data() + bytes.size())) {
            own.assign(text);
            text = own;
        }
        Item item;
        item.size = text.size();
        item.key = case_blind::KeyOf(text);
        size_t stored = item.Stored();
        if (stored > kSharedLimit) {
            item.own = true;
            char* data = new char[stored];
            item.where = reinterpret_cast<std::uintptr_t>(data);
            if (!text.empty())
                std::memcpy(data, text.data(), text.size());
            if (item.key == case_blind::Key::Folded)
                case_blind::Fold(text, data + text.size());
            return item;
        }
        // Appended rather than made room for: the block is not cleared first.
        item.where = bytes.size();
        bytes.append(text);
        if (item.key == case_blind::Key::Folded) {
            bytes.append(text);
            char* key = bytes.data() + item.where + text.size();
            case_blind::Fold({ key, text.size() }, key);
        }
        return item;
    }

    // Copies the shared bytes of `items` into `into`, which becomes theirs.
    void MoveBytes(std::vector<Item>& moved, std::string& into) const
    {
        size_t total = 0;
        for (const Item& item : moved)
            total += item.own ? 0 : item.Stored();
        into.reserve(into.size() + total);
        for (Item& item : moved) {
            if (item.own)
                continue;
            size_t at = into.size();
            into.append(bytes, item.where, item.Stored());
            item.where = at;
        }
    }

    // Drops the bytes of removed strings once they are half of the block.
    void Pack()
    {
        if (unused < 4096 || unused < bytes.size() / 2)
            return;
        std::string packed;
        MoveBytes(items, packed);
        bytes.swap(packed);
        unused = 0;
    }

    // The child that holds `index`, which becomes the index within it. An
    // insert's index may equal a child's count: the string then goes at the
    // end of that child rather than the start of the next. The counts are
    // read from the nearer end, so that adds at the end of a list (a copy
    // in ascending order) find their child at once.
    size_t ChildFor(int& index, bool inserting) const
    {
        size_t last = counts.size() - 1;
        if (index < count / 2) {
            for (size_t i = 0; i < last; ++i) {
                if (index < counts[i] + (inserting ? 1 : 0))
                    return i;
                index -= counts[i];
            }
            return last;
        }
        int start = count;
        for (size_t i = last; i > 0; --i) {
            start -= counts[i];
            if (inserting ? index > start : index >= start) {
                index -= start;
                return i;
            }
        }
        return 0;
    }

    // Moves the upper half into a new right sibling.
    std::unique_ptr<Node> SplitOff()
    {
        auto right = std::make_unique<Node>();
        right->leaf = leaf;
        size_t half = Size() / 2;
        if (leaf) {
            right->items.assign(items.begin() + static_cast<long>(half), items.end());
            MoveBytes(right->items, right->bytes);
            items.resize(half);
            unused = bytes.size(); // all but what the kept items hold
            for (const Item& item : items)
                unused -= item.own ? 0 : item.Stored();
            Pack();
            right->count = static_cast<int>(right->items.size());
        } else {
            right->children.assign(std::make_move_iterator(children.begin() + static_cast<long>(half)), std::make_move_iterator(children.end()));
            right->counts.assign(counts.begin() + static_cast<long>(half), counts.end());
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
            size_t shift = bytes.size();
            bytes += right.bytes;
            unused += right.unused;
            for (Item item : right.items) {
                if (!item.own)
                    item.where += shift;
                items.push_back(item);
            }
            right.items.clear(); // theirs now
        } else {
            children.insert(children.end(), std::make_move_iterator(right.children.begin()), std::make_move_iterator(right.children.end()));
            counts.insert(counts.end(), right.counts.begin(), right.counts.end());
        }
        count += right.count;
    }

    // Returns the new right sibling when the node overflowed.
    std::unique_ptr<Node> Insert(int index, std::string_view text)
    {
        if (leaf) {
            items.insert(items.begin() + index, Make(text));
            ++count;
            return items.size() > kLeafCapacity ? SplitOff() : nullptr;
        }
        size_t i = ChildFor(index, true);
        ++count;
        std::unique_ptr<Node> split = children[i]->Insert(index, text);
        counts[i] = children[i]->count;
        if (!split)
            return nullptr;
        counts.insert(counts.begin() + static_cast<long>(i) + 1, split->count);
        children.insert(children.begin() + static_cast<long>(i) + 1, std::move(split));
        return children.size() > kBranchCapacity ? SplitOff() : nullptr;
    }

    void Remove(int index)
    {
        if (leaf) {
            --count;
            const Item& item = items[static_cast<size_t>(index)];
            if (item.own)
                delete[] item.Block();
            else
                unused += item.Stored();
            items.erase(items.begin() + index);
            Pack();
            return;
        }
        size_t i = ChildFor(index, false);
        --count;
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

std::string_view IndexedStrings::At(int index) const
{
    if (m_lastLeaf && index >= m_lastLeafStart && index - m_lastLeafStart < static_cast<int>(m_lastLeaf->items.size()))
        return m_lastLeaf->Text(m_lastLeaf->items[static_cast<size_t>(index - m_lastLeafStart)]);
    const Node* node = m_root.get();
    int within = index;
    while (!node->leaf)
        node = node->children[node->ChildFor(within, false)].get();
    m_lastLeaf = node;
    m_lastLeafStart = index - within;
    return node->Text(node->items[static_cast<size_t>(within)]);
}

std::vector<std::string_view> IndexedStrings::Views() const
{
    std::vector<std::string_view> views;
    views.reserve(static_cast<size_t>(Count()));
    auto collect = [&views](const Node& node, auto& self) -> void {
        if (node.leaf) {
            for (const Item& item : node.items)
                views.push_back(node.Text(item));
        } else {
            for (const std::unique_ptr<Node>& child : node.children)
                self(*child, self);
        }
    };
    collect(*m_root, collect);
    return views;
}

void IndexedStrings::Insert(int index, std::string_view text)
{
    m_lastLeaf = nullptr;
    if (std::unique_ptr<Node> split = m_root->Insert(index, text)) {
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

int IndexedStrings::SortedPosition(std::string_view text) const
{
    case_blind::SearchKey key(text);
    // The path from the root to the leaf of the last probe, each node with
    // the index of its first string. The probes close in, so each one climbs
    // only to the lowest node that holds it instead of starting at the root.
    struct Step {
        const Node* node;
        int start;
    };
    std::array<Step, kMaxDepth> path;
    path[0] = { m_root.get(), 0 };
    int depth = 1;
    auto keyAt = [&](int index) {
        while (index < path[depth - 1].start || index >= path[depth - 1].start + path[depth - 1].node->count)
            --depth;
        const Node* node = path[depth - 1].node;
        int within = index - path[depth - 1].start;
        while (!node->leaf) {
            node = node->children[node->ChildFor(within, false)].get();
            path[depth++] = { node, index - within };
        }
        return node->Keyed(node->items[static_cast<size_t>(within)]);
    };
    return SortedInsertPosition(Count(), [&](int row) { return case_blind::Compare(key.Get(), keyAt(row)) < 0; });
}
