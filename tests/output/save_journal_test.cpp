// What a start does with a Save a crash cut short, when the bookmark file
// was not left as the Save left it: changed, replaced, cut down, grown by
// another program, or with the holes of zeros a power cut leaves. Only the
// Save's own bytes are ever taken back, and every entry ends up in the file
// or back in the list, never in both.

#include "entries/list_record.h"
#include "entries/list_record_support.h"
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
using namespace record_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace fs = std::filesystem;

const std::vector<std::string> kEntries = { "s://h/1", "s://h/2&3" };
const std::string kFirstLine = "<DT><A HREF=\"s://h/1\">s://h/1</A>\r\n";
const std::string kBlock = "<HR>\r\n" + kFirstLine + "<DT><A HREF=\"s://h/2&amp;3\">s://h/2&amp;3</A>\r\n";
const std::string kOld = "<DL>\r\n";

std::string Zeroed(std::string bytes, size_t from, size_t to)
{
    std::fill(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to), '\0');
    return bytes;
}

enum class Mark {
    Existing, // the file was there, and marked with its identity
    Made,     // the Save made it, and marked it so
    ToBeMade, // the Save marked it as about to be made, and got no further
};

struct AfterCrash {
    const char* what;
    Mark mark;
    // What became of the bookmark file between the crash and the start.
    std::function<void(const std::string& file)> change;
    std::optional<std::string> file; // afterwards; none: no file
    size_t backFrom;                 // the entries from here on come back
    const char* note = nullptr;      // after the file's name
};

std::ostream& operator<<(std::ostream& out, const AfterCrash& c) { return out << c.what; }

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
    // A Save makes a missing file, empty, after it named it in the record.
    if (c.mark != Mark::ToBeMade)
        WriteBytes(file, c.mark == Mark::Existing ? kOld : "");
    std::string recordPath;
    {
        CListRecord record;
        recordPath = record.Path();
        CListChange caught;
        for (size_t i = 0; i < kEntries.size(); ++i)
            caught.Insert(static_cast<int>(i), kEntries[i]);
        ASSERT_TRUE(record.Write(caught));
        SaveMark mark { file, c.mark != Mark::Existing, c.mark == Mark::ToBeMade ? FileIdentity() : *IdentityOf(file),
            c.mark == Mark::Existing ? kOld.size() : 0, kBlock.size() };
        CListChange begun;
        begun.SaveBegun(mark);
        ASSERT_TRUE(record.Write(begun));
        // The crash: the record stays as it is.
    }
    c.change(file);

    CListRecord next;
    Recovered back = Recover(next);

    EXPECT_EQ(ReadBytes(file), c.file);
    std::vector<std::string> expected(kEntries.begin() + static_cast<long>(c.backFrom), kEntries.end());
    EXPECT_EQ(back.entries, expected);
    if (expected.empty())
        EXPECT_FALSE(fs::exists(recordPath));
    else
        EXPECT_TRUE(fs::exists(recordPath)) << "the list came back only in memory";
    std::vector<std::string> notes;
    if (!expected.empty())
        notes.push_back(expected.size() == 1 ? "1 unsaved URL came back." : std::to_string(expected.size()) + " unsaved URL's came back.");
    if (c.note)
        notes.push_back(file + c.note);
    EXPECT_EQ(back.notes, notes);

    // A second start after that one settles nothing more.
    CListRecord again;
    EXPECT_EQ(Recover(again).entries, back.entries);
    EXPECT_EQ(ReadBytes(file), c.file);
}

INSTANTIATE_TEST_SUITE_P(Changes, SaveRecovery, testing::Values(
    AfterCrash { "nothing written yet", Mark::Existing, [](const std::string&) { }, kOld, 0 },
    AfterCrash { "part of the block", Mark::Existing, [](const std::string& f) { Append(f, kBlock.substr(0, 9)); }, kOld, 0 },
    AfterCrash { "the whole block", Mark::Existing, [](const std::string& f) { Append(f, kBlock); }, kOld + kBlock, 2 },
    AfterCrash { "another program appended after it", Mark::Existing, [](const std::string& f) { Append(f, kBlock + "more"); },
        kOld + kBlock + "more", 2 },
    // Its rule line is the block's own first line.
    AfterCrash { "another program appended its own rule and line instead", Mark::Existing,
        [](const std::string& f) { Append(f, "<HR>\r\n<DT><A HREF=\"o://ther\">other</A>\r\n"); },
        kOld + "<HR>\r\n<DT><A HREF=\"o://ther\">other</A>\r\n", 0 },
    // As long as the whole block, but not the block, and no line of it whole.
    AfterCrash { "part of the first line, then another program's", Mark::Existing,
        [](const std::string& f) { Append(f, kBlock.substr(0, 9) + std::string(200, 'x')); },
        kOld + kBlock.substr(0, 9) + std::string(200, 'x'), 0 },
    AfterCrash { "the first line whole, then another program's", Mark::Existing,
        [](const std::string& f) { Append(f, kBlock.substr(0, 6 + kFirstLine.size() + 4) + "<p>other"); },
        kOld + kBlock.substr(0, 6 + kFirstLine.size() + 4) + "<p>other", 1,
        " keeps part of a Save that did not finish, and after it what another program wrote there; the 1 URL whose line "
        "is whole in it is no longer in the list." },
    // What a power cut leaves when some of the Save's writes were lost.
    AfterCrash { "the block with a hole of zeros", Mark::Existing,
        [](const std::string& f) { Append(f, Zeroed(kBlock, 10, 30)); }, kOld, 0 },
    AfterCrash { "the block's length in zeros", Mark::Existing,
        [](const std::string& f) { Append(f, std::string(kBlock.size(), '\0')); }, kOld, 0 },
    AfterCrash { "part of the block, then zeros", Mark::Existing,
        [](const std::string& f) { Append(f, Zeroed(kBlock.substr(0, 40), 20, 40)); }, kOld, 0 },
    // Past the block's end the bytes are no write of the Save's.
    AfterCrash { "the block with a hole of zeros and more after it", Mark::Existing,
        [](const std::string& f) { Append(f, Zeroed(kBlock, 50, 60) + "more"); }, kOld + Zeroed(kBlock, 50, 60) + "more", 1,
        " keeps part of a Save that did not finish, and after it what another program wrote there; the 1 URL whose line "
        "is whole in it is no longer in the list." },
    AfterCrash { "cut down below the old length", Mark::Existing, [](const std::string& f) { WriteBytes(f, "<D"); }, "<D", 0 },
    // Made aside first, so that it cannot get the old one's number.
    AfterCrash { "replaced by another file", Mark::Existing, [](const std::string& f) {
                    WriteBytes(f + ".new", kOld + kBlock.substr(0, 9));
                    fs::rename(f + ".new", f);
                }, kOld + kBlock.substr(0, 9), 0 },
    AfterCrash { "removed", Mark::Existing, [](const std::string& f) { fs::remove(f); }, std::nullopt, 0 },
    AfterCrash { "made, nothing written", Mark::Made, [](const std::string&) { }, std::nullopt, 0 },
    AfterCrash { "made with part of the block", Mark::Made, [](const std::string& f) { Append(f, kBlock.substr(0, 30)); },
        std::nullopt, 0 },
    AfterCrash { "made with zeros for the block", Mark::Made, [](const std::string& f) { Append(f, std::string(80, '\0')); },
        std::nullopt, 0 },
    AfterCrash { "made whole", Mark::Made, [](const std::string& f) { Append(f, kBlock); }, kBlock, 2 },
    AfterCrash { "made, then another program's empty file in its place", Mark::Made, [](const std::string& f) {
                    WriteBytes(f + ".new", "");
                    fs::rename(f + ".new", f);
                }, "", 0 },
    AfterCrash { "made, then written by another program", Mark::Made, [](const std::string& f) { Append(f, "<p>not ours"); },
        "<p>not ours", 0 },
    // Killed between naming the file in the record and marking it whole.
    AfterCrash { "about to be made, and made", Mark::ToBeMade, [](const std::string& f) { WriteBytes(f, ""); }, std::nullopt, 0 },
    AfterCrash { "about to be made, never made", Mark::ToBeMade, [](const std::string&) { }, std::nullopt, 0 },
    AfterCrash { "about to be made, and another program's since", Mark::ToBeMade,
        [](const std::string& f) { WriteBytes(f, "<p>not ours"); }, "<p>not ours", 0 }));

} // namespace
