// The list's record on the system's own file calls, as both builds make
// them (this runs in the Linux tests and, under Wine, in the Windows ones):
// a change cut short cut off, damage set aside whole with the list before
// it written anew in its place, the record written anew over itself while
// open, a record that cannot be set aside left alone, and a Save's torn
// block followed by another program's bytes settled.

#include "entries/list_record.h"
#include "entries/list_record_support.h"
#include "platform/file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace record_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace fs = std::filesystem;

// A fresh folder under the system's temporary one, gone at the end.
class Folder {
public:
    // create_directory returns false when the name is already a folder, so the loop goes on to the
    // next number; other failures throw. The clock's stamp keeps apart runs of the program, the
    // shared counter the folders within one run.
    Folder()
    {
        static std::atomic<int> next { 0 };
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_path = fs::temp_directory_path() / ("linkweir-record-" + std::to_string(stamp) + "-" + std::to_string(next++));
            if (fs::create_directory(m_path))
                return;
        }
        std::abort();
    }
    ~Folder()
    {
        // With an error code remove_all does not throw, which from a destructor would end the
        // whole test run.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    // The UTF-8 name of `name` in the folder, as the program's file calls take it.
    std::string operator/(const std::string& name) const
    {
        // Copied byte by byte because u8string gives a string of char8_t in C++20, which does not
        // convert to std::string.
        auto bytes = (m_path / fs::u8path(name)).u8string();
        return std::string(bytes.begin(), bytes.end());
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_path)) {
            auto bytes = entry.path().filename().u8string();
            names.emplace_back(bytes.begin(), bytes.end());
        }
        // A directory is listed in no set order; sorted, the names can be compared with
        // ElementsAre.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path m_path;
};

std::optional<std::string> Read(const std::string& utf8)
{
    // Binary, or Windows would turn each CR LF into LF and the sizes and offsets the tests count
    // on would be wrong. No value means the file did not open, which an empty file does not give.
    std::ifstream in(fs::u8path(utf8), std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& utf8, const std::string& bytes)
{
    // The stream is a temporary, so the file is written out and closed by the end of this
    // statement, before a record opens it.
    std::ofstream(fs::u8path(utf8), std::ios::binary | std::ios::trunc) << bytes;
}

class ListRecordFile : public testing::Test {
protected:
    std::string Path() const { return folder / "linkweir.list"; }
    // Parses the file itself rather than asking an open CListRecord. A missing or unreadable
    // record gives an entry no list holds, so it cannot pass for an empty list.
    std::vector<std::string> Recorded() const
    {
        std::optional<std::string> bytes = Read(Path());
        std::optional<ListRecordContents> contents = bytes ? ReadListRecord(*bytes) : std::nullopt;
        return contents ? contents->entries : std::vector<std::string> { "(no record)" };
    }

    Folder folder;
};

TEST_F(ListRecordFile, ACutOffChangeGoesAndDamageIsSetAsideWithTheListBeforeItWrittenAnew)
{
    std::string firstTwo;
    {
        CListRecord record(Path());
        CListChange first;
        first.Insert(0, "a://1");
        first.Insert(1, "b://2");
        ASSERT_TRUE(record.Write(first));
        // The file's bytes after one change; their count is also where the second change begins.
        firstTwo = *Read(Path());
        CListChange second;
        second.Insert(2, "c://3");
        ASSERT_TRUE(record.Write(second));
    }
    const std::string whole = *Read(Path());

    // The last change lacks three bytes and nothing follows it, so it counts as cut short: Recover
    // takes it off and the file ends as firstTwo again, with nothing set aside.
    Write(Path(), whole.substr(0, whole.size() - 3));
    {
        CListRecord record(Path());
        Recovered back = Recover(record);
        EXPECT_THAT(back.entries, ElementsAre("a://1", "b://2"));
        EXPECT_THAT(back.notes, ElementsAre("2 unsaved URL's came back."));
    }
    EXPECT_EQ(Read(Path()), firstTwo);

    std::string damaged = whole + Change("+ 3 5\nd://4\n");
    // The second byte of the second change, in its length: a payload of 12 bytes, as Change()
    // would put it, now says 13.
    damaged[firstTwo.size() + 1] ^= 1;
    Write(Path(), damaged);
    {
        CListRecord record(Path());
        Recovered back = Recover(record);
        EXPECT_THAT(back.entries, ElementsAre("a://1", "b://2"));
        EXPECT_THAT(back.notes, ElementsAre("2 unsaved URL's came back; the rest of the list's record could not be read, "
                                            "and the whole record was set aside as "
            + Path() + ".unreadable."));
        // The record written anew is the one the list goes on in.
        CListChange third;
        // Index 2 fits only if the record now holds the two entries that came back.
        third.Insert(2, "e://5");
        EXPECT_TRUE(record.Write(third));
    }
    EXPECT_EQ(Read(Path() + ".unreadable"), damaged);
    EXPECT_EQ(Recorded(), std::vector<std::string>({ "a://1", "b://2", "e://5" }));
    EXPECT_THAT(folder.Names(), ElementsAre("linkweir.list", "linkweir.list.unreadable"));
}

TEST_F(ListRecordFile, IsWrittenAnewOverItselfWhileOpenAndGoesOnInTheNewOne)
{
    std::vector<std::string> list = { "https://a.example/" };
    const std::string passing = "https://passing.example/" + std::string(1000, 'p');
    CListRecord record(Path());
    // The record asks this for the whole list when it writes itself anew, so `list` must already
    // be as the change being written leaves it.
    record.DescribeListBy([&] { return std::vector<std::string_view>(list.begin(), list.end()); });
    CListChange first;
    first.Insert(0, list[0]);
    ASSERT_TRUE(record.Write(first));
    size_t largest = 0;
    for (int i = 0; i < 200; ++i) {
        CListChange change;
        // Put in and taken out in one change, so `list` stays true while the file grows by over
        // 1024 bytes a round. Without rewriting, 200 rounds would pass 204800 bytes; the limit
        // below is 67584.
        change.Insert(1, passing);
        change.Delete(1);
        change.Caught(static_cast<std::uint64_t>(i));
        ASSERT_TRUE(record.Write(change));
        largest = std::max<size_t>(largest, Read(Path())->size());
    }
    EXPECT_LT(largest, (64u << 10) + 2048);
    // Before the Write, since a rewriting during it would take the list from here.
    list.push_back("https://b.example/");
    CListChange last;
    last.Insert(1, list[1]);
    ASSERT_TRUE(record.Write(last));
    EXPECT_EQ(Recorded(), list);
    std::optional<ListRecordContents> contents = ReadListRecord(*Read(Path()));
    ASSERT_TRUE(contents);
    // The last round's number; the change after it names no catch, so the number has to outlast
    // both that change and the rewritings.
    EXPECT_EQ(contents->lastCaught, 199u);
    EXPECT_THAT(folder.Names(), ElementsAre("linkweir.list"));
}

TEST_F(ListRecordFile, ARecordThatCannotBeSetAsideIsLeftAsItIs)
{
    // Takes all of the 100 names: .unreadable, then .unreadable.1 to .unreadable.99.
    for (int i = 0; i < 100; ++i)
        Write(Path() + ".unreadable" + (i ? "." + std::to_string(i) : ""), "older");
    Write(Path(), "not a record");
    CListRecord record(Path());
    Recovered back = Recover(record);
    EXPECT_THAT(back.notes, ElementsAre("The list's record could not be read, nor set aside: " + Path() + "."));
    CListChange change;
    change.Insert(0, "a://1");
    EXPECT_FALSE(record.Write(change));
    EXPECT_EQ(record.TakeFault(), "The list could not be written to " + Path()
            + ": the record already there could not be read, nor set aside. Save your list to keep it.");
    // The second Write fails as well but leaves no new fault, so the user is told once.
    EXPECT_FALSE(record.Write(change));
    EXPECT_EQ(record.TakeFault(), std::nullopt);
    // Remove must spare a file that was never this list's record.
    record.Remove();
    EXPECT_EQ(Read(Path()), "not a record");
}

// Killed in the middle of its block, a Save left it cut short; another
// program wrote after it before the start.
TEST_F(ListRecordFile, ASavesTornBlockFollowedByAnotherProgramsBytesKeepsTheWholeLinesSaved)
{
    const std::vector<std::string> entries = { "s://h/1", "s://h/2", "s://h/3" };
    const std::string block = "<HR>\r\n<DT><A HREF=\"s://h/1\">s://h/1</A>\r\n<DT><A HREF=\"s://h/2\">s://h/2</A>\r\n"
                              "<DT><A HREF=\"s://h/3\">s://h/3</A>\r\n";
    const std::string file = folder / "b.htm";
    Write(file, "<DL>\r\n");
    std::optional<FileIdentity> identity = IdentityOf(file);
    ASSERT_TRUE(identity);
    {
        CListRecord record(Path());
        CListChange caught;
        for (size_t i = 0; i < entries.size(); ++i)
            caught.Insert(static_cast<int>(i), entries[i]);
        ASSERT_TRUE(record.Write(caught));
        CListChange begun;
        // The mark names the file's length before the Save, 6 for "<DL>" and its line end, and the
        // length of the block to come. No SaveSettled follows, as after a kill.
        begun.SaveBegun({ file, false, *identity, 6, block.size() });
        ASSERT_TRUE(record.Write(begun));
    }
    // 6 bytes of "<HR>" line, two entry lines of 35 each, then 10 bytes of the third, which breaks
    // off at "<DT><A HRE".
    const std::string left = "<DL>\r\n" + block.substr(0, 6 + 35 + 35 + 10) + "<p>another program's";
    // Appended to the same file the identity was taken from; its first 6 bytes are there already,
    // hence substr(6).
    std::ofstream(fs::u8path(file), std::ios::binary | std::ios::app) << left.substr(6);
    CListRecord record(Path());
    Recovered back = Recover(record);
    EXPECT_THAT(back.entries, ElementsAre("s://h/3"));
    EXPECT_THAT(back.notes, ElementsAre("1 unsaved URL came back.", file + " keeps part of a Save that did not finish, and after it what "
                                                                          "another program wrote there; the 2 URL's whose lines are "
                                                                          "whole in it are no longer in the list."));
    // The file is left alone, other program's bytes and all; only the record changes, so the next
    // start does not bring back the two entries already saved.
    EXPECT_EQ(Read(file), left);
    EXPECT_EQ(Recorded(), std::vector<std::string>({ "s://h/3" }));
}

} // namespace
