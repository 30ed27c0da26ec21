#pragma once

// Where a sorted list or combo box puts a new item: after every item that
// compares equal or lower, ignoring case (CompareNoCase). Private to the
// platform layer.

#include "platform/cstring.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// A plain binary search over `count` items, `goesBefore(row)` telling
// whether the new item sorts before the item at `row`: inserts at an index
// may have left the items out of order, which the standard algorithms do
// not allow for. Every caller probes the same rows in the same order, so an
// out-of-order list places an item wherever it placed it before.
template<typename GoesBefore>
int SortedInsertPosition(int count, GoesBefore&& goesBefore)
{
    int low = 0;
    int high = count;
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (goesBefore(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// The same over items read through `itemAt`, comparing with CompareNoCase.
template<typename ItemAt>
int SortedInsertPosition(int count, std::string_view text, ItemAt&& itemAt)
{
    return SortedInsertPosition(count, [&](int row) { return CompareNoCase(text, itemAt(row)) < 0; });
}

// The case-blind order with the folding done once per text rather than at
// every comparison: a text's key is the text with A-Z taken as a-z, and keys
// compare byte by byte as unsigned, a key that begins another coming first,
// which is CompareNoCase's order exactly.
namespace case_blind {

// How a text's key stands beside it.
enum class Key : unsigned char {
    Itself, // no byte in A-Z: the text is its own key
    Folded, // a folded copy of the text is kept
    None,   // longer than kKeptLimit: compared through CompareNoCase
};

// The longest text whose folded copy is kept: a key costs the text's size
// again, which is nothing for an address and too much for a copied page.
constexpr size_t kKeptLimit = 4096;

// Of the eight bytes of `word`, the top bit (0x80) of each in A-Z. No sum
// carries into the next byte, since each adds to at most seven bits.
inline std::uint64_t CapitalBytes(std::uint64_t word)
{
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    std::uint64_t low = word & ~kHigh;
    std::uint64_t fromA = (low + 0x3f3f3f3f3f3f3f3fULL) & kHigh;
    std::uint64_t pastZ = (low + 0x2525252525252525ULL) & kHigh;
    return fromA & ~pastZ & ~word & kHigh;
}

inline bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }

// Both go through a text a word at a time: a copy brings megabytes.
inline Key KeyOf(std::string_view text)
{
    if (text.size() > kKeptLimit)
        return Key::None;
    std::uint64_t capitals = 0;
    size_t at = 0;
    for (; at + sizeof capitals <= text.size(); at += sizeof capitals) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        capitals |= CapitalBytes(word);
    }
    for (; at < text.size(); ++at)
        capitals |= IsCapital(text[at]) ? 1 : 0;
    return capitals ? Key::Folded : Key::Itself;
}

inline void Fold(std::string_view text, char* out)
{
    size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        word |= CapitalBytes(word) >> 2; // 0x20 makes A-Z a-z
        std::memcpy(out + at, &word, sizeof word);
    }
    for (; at < text.size(); ++at)
        out[at] = IsCapital(text[at]) ? static_cast<char>(text[at] - 'A' + 'a') : text[at];
}

// A text and, unless it has none, its key.
struct Keyed {
    std::string_view text;
    std::string_view key;
    bool hasKey = false;
};

inline int Compare(const Keyed& a, const Keyed& b)
{
    if (!a.hasKey || !b.hasKey)
        return CompareNoCase(a.text, b.text);
    int order = a.key.compare(b.key);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// A text to be placed, folded once for all the comparisons of its search.
class SearchKey {
public:
    explicit SearchKey(std::string_view text)
    {
        m_keyed.text = text;
        Key kind = KeyOf(text);
        m_keyed.hasKey = kind != Key::None;
        if (kind == Key::Folded) {
            m_folded.resize(text.size());
            Fold(text, m_folded.data());
            m_keyed.key = m_folded;
        } else {
            m_keyed.key = text;
        }
    }
    SearchKey(const SearchKey&) = delete;
    SearchKey& operator=(const SearchKey&) = delete;

    const Keyed& Get() const { return m_keyed; }

private:
    Keyed m_keyed;
    std::string m_folded;
};

}
