// The block a save appends. For any list: it is the rule line and then each
// entry's own line in order, each line ending in CR LF; every entry's bytes
// stand in its line unchanged; and a line written for an entry reads back
// with the description it was written with, whenever that description holds
// no angle brackets.

#include "entries/entry_text.h"
#include "fuzz_check.h"
#include "output/bookmark_block.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

void CheckLine(const CString& entry, std::string_view line)
{
    FUZZ_CHECK(line.ends_with("\r\n"));
    line.remove_suffix(2);
    std::string_view text = entry.view();
    if (text.starts_with('<')) {
        FUZZ_CHECK(line == text);
        return;
    }
    std::string head = std::string(kBookmarkLinePrefix) + std::string(text) + std::string(kBookmarkLineMiddle);
    FUZZ_CHECK(line.starts_with(head) && line.ends_with("</A>"));
    std::string_view shown = line.substr(head.size(), line.size() - head.size() - 4);
    std::string_view description = DescriptionOf(text);
    FUZZ_CHECK(shown == (description.empty() ? std::string(text) + " " : std::string(description)));
    if (shown.find_first_of("<>") == std::string_view::npos)
        FUZZ_CHECK(DescriptionOf(line) == shown);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    std::vector<CString> entries;
    while (provider.remaining_bytes() > 0 && entries.size() < 64)
        entries.emplace_back(provider.ConsumeRandomLengthString());

    CString block = BookmarkBlock(entries);
    std::string_view rest = block.view();
    FUZZ_CHECK(rest.starts_with("<HR>\r\n"));
    rest.remove_prefix(6);
    for (const CString& entry : entries) {
        CString line = BookmarkLine(entry);
        FUZZ_CHECK(rest.starts_with(line.view()));
        rest.remove_prefix(line.view().size());
        CheckLine(entry, line.view());
    }
    FUZZ_CHECK(rest.empty());
    return 0;
}
