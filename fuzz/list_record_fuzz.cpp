// The list's record as a start reads it, on any bytes: reading never goes
// past them whatever lengths they claim; what it calls whole reads back the
// same when cut there; the list it gives stays within a list's bounds; and
// a change written after the whole part is read back on top of it, as the
// program goes on from a record it took up.

#include "entries/list_record.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool Same(const ListRecordContents& a, const ListRecordContents& b)
{
    bool sameSave = a.unsettledSave.has_value() == b.unsettledSave.has_value()
        && (!a.unsettledSave
            || (a.unsettledSave->fileName == b.unsettledSave->fileName && a.unsettledSave->created == b.unsettledSave->created
                && a.unsettledSave->identity == b.unsettledSave->identity
                && a.unsettledSave->oldLength == b.unsettledSave->oldLength
                && a.unsettledSave->blockLength == b.unsettledSave->blockLength));
    return a.entries == b.entries && a.lastCaught == b.lastCaught && sameSave && a.wholeLength == b.wholeLength;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Half the inputs start as a record does, so the changes get read.
    std::string withStart;
    if (size > 0 && (data[0] & 1)) {
        withStart = std::string(kListRecordStart) + std::string(bytes.substr(1));
        bytes = withStart;
    }
    std::optional<ListRecordContents> contents = ReadListRecord(bytes);
    if (!contents)
        return 0;
    FUZZ_CHECK(contents->wholeLength <= bytes.size());
    FUZZ_CHECK(contents->entries.size() <= 32767);

    std::optional<ListRecordContents> cut = ReadListRecord(bytes.substr(0, contents->wholeLength));
    FUZZ_CHECK(cut && Same(*cut, *contents));
    if (contents->wholeLength < kListRecordStart.size() || contents->entries.size() == 32767)
        return 0;

    CListChange change;
    change.Insert(0, "a://fuzz");
    change.Caught(42);
    if (!contents->entries.empty())
        change.Delete(static_cast<int>(contents->entries.size()));
    std::string next = std::string(bytes.substr(0, contents->wholeLength)) + change.Bytes();
    std::optional<ListRecordContents> after = ReadListRecord(next);
    FUZZ_CHECK(after && after->wholeLength == next.size());
    FUZZ_CHECK(after->lastCaught == 42u);
    FUZZ_CHECK(after->entries.size() == contents->entries.size() + (contents->entries.empty() ? 1 : 0));
    FUZZ_CHECK(after->entries.front() == "a://fuzz");
    return 0;
}
