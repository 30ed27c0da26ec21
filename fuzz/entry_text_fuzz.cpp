// Reading and writing the description an entry carries. Whatever the bytes:
// the description read is a piece of the entry; attaching keeps the entry's
// own bytes ahead of the new description (escaped where it is wrapped as an
// address); a description without angle brackets reads back as attached,
// blank included; attaching again replaces the description rather than
// adding to it; and an entry used as its own description behaves as a copy
// of it would.

#include "entries/entry_text.h"
#include "escaped_address.h"
#include "fuzz_check.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool HasBrackets(std::string_view text) { return text.find_first_of("<>") != std::string_view::npos; }

// What stands in front of an attached description: the entry wrapped whole
// as an address, "&" and '"' escaped, or the entry's own head up to a ">".
bool KeepsTheEntryAhead(std::string_view entry, std::string_view front)
{
    std::string wrapped = std::string(kBookmarkLinePrefix) + Escaped(entry) + std::string(kBookmarkLineMiddle);
    if (front == wrapped)
        return true;
    return front.ends_with('>') && entry.starts_with(front);
}

void CheckAttach(const CString& entry, const CString& description)
{
    CString attached = entry;
    int length = AttachDescription(attached, description);
    if (description.IsEmpty()) {
        FUZZ_CHECK(length == 0);
        FUZZ_CHECK(attached == entry);
        return;
    }
    FUZZ_CHECK(length == attached.GetLength());
    std::string ending = description.str() + std::string(kBookmarkLineEnd);
    FUZZ_CHECK(attached.view().ends_with(ending));
    FUZZ_CHECK(KeepsTheEntryAhead(entry.view(), attached.view().substr(0, attached.view().size() - ending.size())));
    if (!HasBrackets(description.view()))
        FUZZ_CHECK(DescriptionOf(attached.view()) == description.str() + " ");
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    CString first(provider.ConsumeRandomLengthString());
    CString second(provider.ConsumeRandomLengthString());
    CString entry(provider.ConsumeRemainingBytesAsString());

    std::string_view description = DescriptionOf(entry.view());
    FUZZ_CHECK(description.data() >= entry.c_str() && description.data() + description.size() <= entry.c_str() + entry.GetLength());

    CString extracted = "left over";
    FUZZ_CHECK(ExtractDescription(entry, extracted) == static_cast<int>(description.size()));
    FUZZ_CHECK(extracted.view() == description);
    CString itself = entry;
    ExtractDescription(itself, itself);
    FUZZ_CHECK(itself == extracted);

    CheckAttach(entry, first);
    CheckAttach(entry, second);

    if (!first.IsEmpty() && !second.IsEmpty() && first.Find('>') < 0) {
        CString twice = entry;
        AttachDescription(twice, first);
        AttachDescription(twice, second);
        CString once = entry;
        AttachDescription(once, second);
        FUZZ_CHECK(twice == once);
    }

    CString own = entry;
    AttachDescription(own, own);
    CString copied = entry;
    AttachDescription(copied, CString(entry));
    FUZZ_CHECK(own == copied);
    return 0;
}
