// The block a save appends. For any list: the block built piece by piece,
// through a buffer of any allowed size, is the rule line and then each
// entry's own line, and as long as it was measured to be; it stops when
// told to. In every line an address stands escaped so that unescaping gives
// its bytes back and no quote ends the HREF early, and a line reads back with
// the description it was written with whenever that holds no angle brackets.

#include "entries/entry_text.h"
#include "escaped_address.h"
#include "fuzz_check.h"
#include "output/bookmark_block.h"
#include "output/gathering_writer.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

void CheckLine(std::string_view entry, std::string_view line)
{
    FUZZ_CHECK(line.ends_with("\r\n"));
    line.remove_suffix(2);
    if (entry.starts_with('<')) {
        FUZZ_CHECK(line == entry);
        return;
    }
    std::string head = std::string(kBookmarkLinePrefix) + Escaped(entry) + std::string(kBookmarkLineMiddle);
    FUZZ_CHECK(line.starts_with(head) && line.ends_with("</A>"));
    FUZZ_CHECK(line.substr(kBookmarkLinePrefix.size()).find('"') == head.size() - kBookmarkLinePrefix.size() - 2);
    std::string_view shown = line.substr(head.size(), line.size() - head.size() - 4);
    std::string_view description = DescriptionOf(entry);
    FUZZ_CHECK(shown == (description.empty() ? Escaped(entry) + " " : Escaped(description)));
    if (shown.find_first_of("<>") == std::string_view::npos)
        FUZZ_CHECK(DescriptionOf(line) == shown);
}

// The line a save writes for `entry`: its block of one, less the rule line.
std::string LineOf(std::string_view entry, std::span<char> buffer)
{
    std::string block;
    FUZZ_CHECK(BuildBookmarkBlock({ &entry, 1 }, buffer, [&](std::span<const std::string_view> pieces) {
        for (std::string_view piece : pieces)
            block += piece;
        return true;
    }));
    FUZZ_CHECK(block.starts_with(kRuleLine));
    return block.substr(kRuleLine.size());
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    size_t bufferSize = provider.ConsumeIntegralInRange<size_t>(GatheringWriter::kCopiedBelow, 4 * GatheringWriter::kCopiedBelow);
    size_t stopAfter = provider.ConsumeIntegralInRange<size_t>(1, 64);
    std::vector<std::string> entries;
    while (provider.remaining_bytes() > 0 && entries.size() < 64)
        entries.push_back(provider.ConsumeRandomLengthString());
    std::vector<std::string_view> views(entries.begin(), entries.end());

    std::vector<char> buffer(bufferSize);
    std::string expected(kRuleLine);
    for (std::string_view entry : views) {
        std::string line = LineOf(entry, buffer);
        CheckLine(entry, line);
        expected += line;
    }
    FUZZ_CHECK(BookmarkBlockLength(views) == expected.size());

    std::string built;
    size_t batches = 0;
    FUZZ_CHECK(BuildBookmarkBlock(views, buffer, [&](std::span<const std::string_view> pieces) {
        ++batches;
        for (std::string_view piece : pieces)
            built += piece;
        return true;
    }));
    FUZZ_CHECK(built == expected);

    if (stopAfter <= batches) {
        size_t handed = 0;
        bool finished = BuildBookmarkBlock(views, buffer, [&](std::span<const std::string_view>) {
            return ++handed < stopAfter;
        });
        FUZZ_CHECK(!finished && handed == stopAfter);
    }
    return 0;
}
