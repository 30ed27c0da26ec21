#pragma once

// What the tests of the list's record share: a start's recovery run on a
// record alone, with what it put back copied out, and records made by hand.

#include "entries/list_record.h"
#include "platform/text_digest.h"
#include "output/save_journal.h"
#include "platform/file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace record_test {

struct Recovered {
    std::vector<std::string> entries;
    std::vector<std::string> notes;
};

// What a start does with the record, without a window: the entries it
// would put back, and what it would tell.
inline Recovered Recover(CListRecord& record)
{
    Recovered recovered;
    ListRecovery recovery = RecoverList(record, [&](std::span<const std::string_view> entries) {
        recovered.entries.assign(entries.begin(), entries.end());
        return entries.size();
    });
    recovered.notes = std::move(recovery.notes);
    return recovered;
}

// A case of a table made the name of a test: its `what`, letters and digits only.
struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const
    {
        std::string name;
        for (char c : std::string_view(info.param.what))
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
        return name;
    }
};

// What tells the file from another, as a Save's mark keeps it; none when
// it cannot be opened.
inline std::optional<FileIdentity> IdentityOf(const std::string& file)
{
    OFSTRUCT info;
    HFILE handle = OpenFile(file.c_str(), &info, OF_READ);
    FileIdentity identity;
    bool known = handle != HFILE_ERROR && GetFileIdentity(handle, &identity);
    if (handle != HFILE_ERROR)
        _lclose(handle);
    return known ? std::optional(identity) : std::nullopt;
}

// One change as the record holds it, around `payload`.
inline std::string Change(const std::string& payload)
{
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(TextDigest::Of(payload)));
    return std::to_string(payload.size()) + " " + digest + "\n" + payload;
}

}
