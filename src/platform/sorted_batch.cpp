#include "platform/sorted_batch.h"

#include "platform/sorted_position.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>

namespace case_blind {

namespace {

// Eight bytes of `text` from `at` on, zeros past its end, A-Z taken as a-z,
// the first byte the highest: of two texts whose bytes before `at` are
// equal, the one with the lower chunk sorts first; equal chunks leave it to
// the bytes after them (or to the lengths, a text's end and a zero byte
// being alike here).
inline std::uint64_t FoldedChunk(std::string_view text, size_t at)
{
    std::uint64_t word = 0;
    if (at + sizeof word <= text.size())
        std::memcpy(&word, text.data() + at, sizeof word);
    else if (at < text.size())
        std::memcpy(&word, text.data() + at, text.size() - at);
    word |= CapitalBytes(word) >> 2;
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
    return word;
}

// CompareNoCase's order for texts whose first `from` bytes are equal
// without regard to case.
bool Before(std::string_view a, std::string_view b, size_t from)
{
    for (size_t at = from;; at += 8) {
        std::uint64_t chunkA = FoldedChunk(a, at);
        std::uint64_t chunkB = FoldedChunk(b, at);
        if (chunkA != chunkB)
            return chunkA < chunkB;
        // Equal up to where one of them ends: the shorter comes first.
        if (a.size() <= at + 8 || b.size() <= at + 8)
            return a.size() < b.size();
    }
}

struct Entry {
    std::uint64_t chunk; // the text's FoldedChunk at the depth its group is sorted by
    std::uint32_t index;
};

// Below this many a group is sorted by insertion: a pass over 256 counts
// would cost more.
constexpr size_t kSmallGroup = 32;

class Sorter {
public:
    explicit Sorter(std::span<const std::string_view> texts) : m_texts(texts), m_spare(texts.size()) { }

    // Sorts `group`, whose texts are equal without regard to case before
    // `chunkAt`, where their chunks were read.
    void Sort(std::span<Entry> group, size_t chunkAt)
    {
        while (group.size() > 1) {
            std::uint64_t differ = 0;
            for (const Entry& entry : group)
                differ |= entry.chunk ^ group.front().chunk;
            if (differ == 0) {
                size_t next = chunkAt + 8;
                if (!Reaches(group, next)) {
                    // Equal but for where they end (zero bytes against the end).
                    std::stable_sort(group.begin(), group.end(), [this](const Entry& a, const Entry& b) { return m_texts[a.index].size() < m_texts[b.index].size(); });
                    return;
                }
                Load(group, next);
                chunkAt = next;
                continue;
            }
            if (group.size() <= kSmallGroup) {
                SortSmall(group, chunkAt);
                return;
            }
            // The first byte that differs: those before it are equal in all.
            group = SplitByByte(group, chunkAt, std::countl_zero(differ) / 8);
        }
    }

private:
    // The texts lie all over memory by now: each is asked for a few ahead.
    void Load(std::span<Entry> group, size_t at)
    {
        constexpr size_t kAhead = 8;
        for (size_t i = 0; i < group.size(); ++i) {
            if (i + kAhead < group.size()) {
                std::string_view ahead = m_texts[group[i + kAhead].index];
                if (at < ahead.size())
                    __builtin_prefetch(ahead.data() + at);
            }
            group[i].chunk = FoldedChunk(m_texts[group[i].index], at);
        }
    }

    bool Reaches(std::span<const Entry> group, size_t at) const
    {
        return std::any_of(group.begin(), group.end(), [&](const Entry& entry) { return m_texts[entry.index].size() > at; });
    }

    // A stable counting pass on one byte of the chunks; sorts each part but
    // the largest, which it returns for the caller to go on with, so that
    // the parts sorted within each other are ever smaller and few.
    std::span<Entry> SplitByByte(std::span<Entry> group, size_t chunkAt, int byte)
    {
        unsigned shift = static_cast<unsigned>(56 - 8 * byte);
        std::array<size_t, 257> bounds {};
        for (const Entry& entry : group)
            ++bounds[((entry.chunk >> shift) & 0xff) + 1];
        for (size_t value = 0; value < 256; ++value)
            bounds[value + 1] += bounds[value];
        std::array<size_t, 256> next;
        std::copy(bounds.begin(), bounds.end() - 1, next.begin());
        Entry* spare = m_spare.data();
        for (const Entry& entry : group)
            spare[next[(entry.chunk >> shift) & 0xff]++] = entry;
        std::copy(spare, spare + group.size(), group.begin());
        size_t largest = 0;
        for (size_t value = 1; value < 256; ++value) {
            if (bounds[value + 1] - bounds[value] > bounds[largest + 1] - bounds[largest])
                largest = value;
        }
        for (size_t value = 0; value < 256; ++value) {
            size_t size = bounds[value + 1] - bounds[value];
            if (value != largest && size > 1)
                Sort(group.subspan(bounds[value], size), chunkAt);
        }
        return group.subspan(bounds[largest], bounds[largest + 1] - bounds[largest]);
    }

    // Insertion sort, which keeps equal texts in their order.
    void SortSmall(std::span<Entry> group, size_t chunkAt)
    {
        for (size_t i = 1; i < group.size(); ++i) {
            Entry moving = group[i];
            size_t at = i;
            while (at > 0 && Less(moving, group[at - 1], chunkAt)) {
                group[at] = group[at - 1];
                --at;
            }
            group[at] = moving;
        }
    }

    bool Less(const Entry& a, const Entry& b, size_t chunkAt) const
    {
        if (a.chunk != b.chunk)
            return a.chunk < b.chunk;
        return Before(m_texts[a.index], m_texts[b.index], chunkAt);
    }

    std::span<const std::string_view> m_texts;
    std::vector<Entry> m_spare;
};

}

std::vector<std::uint32_t> StableOrder(std::span<const std::string_view> texts)
{
    std::vector<std::uint32_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0u);
    // A copy's lines often come sorted already, or the other way round.
    size_t rising = 1;
    while (rising < texts.size() && !Before(texts[rising], texts[rising - 1], 0))
        ++rising;
    if (rising >= texts.size())
        return order;
    if (rising == 1) {
        size_t falling = 1;
        while (falling < texts.size() && Before(texts[falling], texts[falling - 1], 0))
            ++falling;
        if (falling >= texts.size()) {
            std::reverse(order.begin(), order.end());
            return order;
        }
    }
    std::vector<Entry> entries(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        entries[i] = { FoldedChunk(texts[i], 0), static_cast<std::uint32_t>(i) };
    Sorter(texts).Sort(entries, 0);
    for (size_t i = 0; i < entries.size(); ++i)
        order[i] = entries[i].index;
    return order;
}

}
