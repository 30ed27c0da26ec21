// What a start does with a Save a crash cut short, when the bookmark file
// was not left as the Save left it: changed, replaced, cut down, grown by
// another program. Only the Save's own bytes are ever taken back, and every
// entry ends up in the file or back in the list, never in both.

#include "entries/list_record.h"
#include "output/output_support.h"
#include "platform/file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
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
};

std::ostream& operator<<(std::ostream& out, const AfterCrash& c) { return out << c.what; }

std::optional<FILEIDENTITY> IdentityOf(const std::string& file)
{
    OFSTRUCT info;
    HFILE handle = OpenFile(file.c_str(), &info, OF_READ);
    FILEIDENTITY identity;
    bool known = handle != HFILE_ERROR && GetFileIdentity(handle, &identity);
    if (handle != HFILE_ERROR)
        _lclose(handle);
    return known ? std::optional(identity) : std::nullopt;
}

void Append(const std::string& file, const std::string& bytes) { WriteBytes(file, ReadBytes(file).value_or("") + bytes); }

class SaveRecovery : public testing::TestWithParam<AfterCrash> {
protected:
    SettingsHome settings;
    TempDir dir;
};

TEST_P(SaveRecovery, TakesBackOnlyTheSavesOwnBytesAndKeepsEveryEntryOnce)
{
    const AfterCrash& c = GetParam();
    const std::string file = dir / "b.htm";
    // A Save makes a missing file, empty, before it marks the record.
    WriteBytes(file, c.fileExisted ? kOld : "");
    std::string recordPath;
    {
        CListRecord record;
        recordPath = record.Path();
        CListChange caught;
        for (size_t i = 0; i < kEntries.size(); ++i)
            caught.Insert(static_cast<int>(i), kEntries[i]);
        ASSERT_TRUE(record.Write(caught));
        SaveMark mark { file, !c.fileExisted, *IdentityOf(file), c.fileExisted ? kOld.size() : 0, kBlock.size() };
        CListChange begun;
        begun.SaveBegun(mark);
        ASSERT_TRUE(record.Write(begun));
        // The crash: the record stays as it is.
    }
    c.change(file);

    CListRecord next;
    CListRecord::Recovered back = next.Recover();

    EXPECT_EQ(ReadBytes(file), c.file);
    if (c.entriesBack) {
        EXPECT_THAT(back.entries, ElementsAreArray(kEntries));
        EXPECT_TRUE(fs::exists(recordPath)) << "the list came back only in memory";
    } else {
        EXPECT_THAT(back.entries, IsEmpty());
        EXPECT_FALSE(fs::exists(recordPath));
    }
    EXPECT_THAT(back.notes, IsEmpty());

    // A second start after that one settles nothing more.
    CListRecord again;
    EXPECT_EQ(again.Recover().entries, back.entries);
    EXPECT_EQ(ReadBytes(file), c.file);
}

INSTANTIATE_TEST_SUITE_P(Changes, SaveRecovery, testing::Values(
    AfterCrash { "nothing written yet", true, [](const std::string&) { }, kOld, true },
    AfterCrash { "part of the block", true, [](const std::string& f) { Append(f, kBlock.substr(0, 9)); }, kOld, true },
    AfterCrash { "the whole block", true, [](const std::string& f) { Append(f, kBlock); }, kOld + kBlock, false },
    AfterCrash { "another program appended after it", true, [](const std::string& f) { Append(f, kBlock + "more"); },
        kOld + kBlock + "more", false },
    // As long as the whole block, but not the block.
    AfterCrash { "part of it, then more of another program's", true,
        [](const std::string& f) { Append(f, kBlock.substr(0, 9) + std::string(200, 'x')); },
        kOld + kBlock.substr(0, 9) + std::string(200, 'x'), true },
    // Its rule line is the block's own first line.
    AfterCrash { "another program appended its own rule and line instead", true,
        [](const std::string& f) { Append(f, "<HR>\r\n<DT><A HREF=\"o://ther\">other</A>\r\n"); },
        kOld + "<HR>\r\n<DT><A HREF=\"o://ther\">other</A>\r\n", true },
    AfterCrash { "cut down below the old length", true, [](const std::string& f) { WriteBytes(f, "<D"); }, "<D", true },
    // Made aside first, so that it cannot get the old one's number.
    AfterCrash { "replaced by another file", true, [](const std::string& f) {
                    WriteBytes(f + ".new", kOld + kBlock.substr(0, 9));
                    fs::rename(f + ".new", f);
                }, kOld + kBlock.substr(0, 9), true },
    AfterCrash { "removed", true, [](const std::string& f) { fs::remove(f); }, std::nullopt, true },
    AfterCrash { "made, nothing written", false, [](const std::string&) { }, std::nullopt, true },
    AfterCrash { "made with part of the block", false, [](const std::string& f) { Append(f, kBlock.substr(0, 30)); },
        std::nullopt, true },
    AfterCrash { "made whole", false, [](const std::string& f) { Append(f, kBlock); }, kBlock, false },
    AfterCrash { "made, then another program's empty file in its place", false, [](const std::string& f) {
                    WriteBytes(f + ".new", "");
                    fs::rename(f + ".new", f);
                }, "", true },
    AfterCrash { "made, then written by another program", false, [](const std::string& f) { Append(f, "<p>not ours"); },
        "<p>not ours", true }));

} // namespace
