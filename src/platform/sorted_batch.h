#pragma once

// The case-blind order of many texts at once, for a sorted list that takes a
// whole copy's entries together. Private to the platform layer.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace case_blind {

// The indices of `texts` in CompareNoCase's order, texts that compare equal
// in the order they come: where one sorted add after another would put
// them. Texts already in that order (or in the reverse of it, none equal)
// cost one comparison each.
std::vector<std::uint32_t> StableOrder(std::span<const std::string_view> texts);

}
