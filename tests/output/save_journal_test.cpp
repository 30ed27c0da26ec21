// What a start does with the record a crashed save left, when the bookmark
// file was not left as the save left it: changed, replaced, cut down, grown
// by another program; and with a record cut short itself.

#include "output/output_support.h"
#include "output/save_journal.h"
#include "platform/file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace output_test;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace fs = std::filesystem;

const std::vector<std::string> kEntries = { "s://h/1", "s://h/2&3" };
const std::string kBlock = "<HR>\r\n<DT><A HREF=\"s://h/1\">s://h/1</A>\r\n"
                           "<DT><A HREF=\"s://h/2&amp;3\">s://h/2&amp;3</A>\r\n";
const std::string kOld = "<DL>\r\n";

struct AfterCrash {
    const char* what;
    bool fileExisted;
    // What became of the bookmark file between the crash and the start.
    std::function<void(const std::string& file)> change;
    std::optional<std::string> file; // afterwards; none: no file
    bool entriesBack;
    // The record cut to this many bytes; counted from its end when negative.
    std::optional<long> recordCut = std::nullopt;
};

std::ostream& operator<<(std::ostream& out, const AfterCrash& c) { return out << c.what; }

class SaveJournalRecovery : public testing::TestWithParam<AfterCrash> {
protected:
    std::string Record() const
    {
        for (const auto& entry : fs::directory_iterator(fs::path(settings.IniPath()).parent_path()))
            if (entry.path() != settings.IniPath())
                return entry.path();
        return {};
    }

    SettingsHome settings;
    TempDir dir;
};

TEST_P(SaveJournalRecovery, PutsOnlyTheSavesOwnBytesBackAndGivesTheEntriesBack)
{
    const AfterCrash& c = GetParam();
    const std::string file = dir / "b.htm";
    std::optional<FILEIDENTITY> identity;
    if (c.fileExisted) {
        WriteBytes(file, kOld);
        OFSTRUCT info;
        HFILE handle = OpenFile(file.c_str(), &info, OF_READ);
        FILEIDENTITY known;
        ASSERT_EQ(GetFileIdentity(handle, &known), TRUE);
        identity = known;
        _lclose(handle);
    }
    std::vector<std::string_view> entries(kEntries.begin(), kEntries.end());
    std::vector<char> buffer(4096);
    {
        CSaveJournal journal;
        ASSERT_TRUE(journal.Begin(file.c_str(), identity, c.fileExisted ? kOld.size() : 0, kBlock.size(), entries, buffer));
        // The crash: the record stays, as it was or cut short.
        const std::string record = Record();
        std::string kept = ReadBytes(record).value_or("");
        if (c.recordCut)
            kept.resize(*c.recordCut >= 0 ? static_cast<size_t>(*c.recordCut) : kept.size() - static_cast<size_t>(-*c.recordCut));
        journal.End();
        WriteBytes(record, kept);
        c.change(file);
    }

    std::vector<std::string> back = RecoverUnfinishedSave();

    EXPECT_EQ(ReadBytes(file), c.file);
    if (c.entriesBack) {
        EXPECT_THAT(back, ElementsAreArray(kEntries));
    } else {
        EXPECT_THAT(back, IsEmpty());
    }
    EXPECT_EQ(Record(), "") << "the record stays after the start";
    EXPECT_THAT(RecoverUnfinishedSave(), IsEmpty()) << "a second start finds nothing to do";
}

void Append(const std::string& file, const std::string& bytes) { WriteBytes(file, ReadBytes(file).value_or("") + bytes); }

INSTANTIATE_TEST_SUITE_P(Changes, SaveJournalRecovery, testing::Values(
    AfterCrash { "part of the block", true, [](const std::string& f) { Append(f, kBlock.substr(0, 9)); },
        kOld, true },
    AfterCrash { "the whole block", true, [](const std::string& f) { Append(f, kBlock); }, kOld + kBlock, false },
    AfterCrash { "another program appended after it", true, [](const std::string& f) { Append(f, kBlock + "more"); },
        kOld + kBlock + "more", false },
    // As long as the whole block, but not the block.
    AfterCrash { "part of it, then more of another program's", true,
        [](const std::string& f) { Append(f, kBlock.substr(0, 9) + std::string(200, 'x')); },
        kOld + kBlock.substr(0, 9) + std::string(200, 'x'), true },
    AfterCrash { "another program appended instead", true, [](const std::string& f) { Append(f, "<p>not ours"); },
        kOld + "<p>not ours", true },
    AfterCrash { "cut down below the old length", true, [](const std::string& f) { WriteBytes(f, "<D"); }, "<D", true },
    // Made aside first, so that it cannot get the old one's number.
    AfterCrash { "replaced by another file", true, [](const std::string& f) {
                    WriteBytes(f + ".new", kOld + kBlock.substr(0, 9));
                    fs::rename(f + ".new", f);
                }, kOld + kBlock.substr(0, 9), true },
    AfterCrash { "removed", true, [](const std::string& f) { fs::remove(f); }, std::nullopt, true },
    AfterCrash { "made but not written", false, [](const std::string& f) { WriteBytes(f, ""); }, std::nullopt, true },
    AfterCrash { "made with part of the block", false, [](const std::string& f) { WriteBytes(f, kBlock.substr(0, 30)); },
        std::nullopt, true },
    AfterCrash { "made whole", false, [](const std::string& f) { WriteBytes(f, kBlock); }, kBlock, false },
    AfterCrash { "never made", false, [](const std::string&) { }, std::nullopt, true },
    AfterCrash { "made by another program", false, [](const std::string& f) { WriteBytes(f, "<p>not ours"); },
        "<p>not ours", true },
    // A record without its end was cut before the append began.
    AfterCrash { "record without its end", true, [](const std::string&) { }, kOld, false, -4 },
    AfterCrash { "record cut in its entries", true, [](const std::string&) { }, kOld, false, -12 },
    AfterCrash { "record cut in its header", true, [](const std::string&) { }, kOld, false, 20 },
    AfterCrash { "record without its end, a file made since", false, [](const std::string& f) { WriteBytes(f, ""); },
        "", false, -4 }));

} // namespace
