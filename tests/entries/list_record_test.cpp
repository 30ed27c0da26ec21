// The list's record: what a start finds after the program ended without a
// clean end (the window simply gone, as after kill -9), after a change cut
// short, after damage, and in place of the record something that is none;
// the record kept small, and a record that cannot be written.

#include "entries/list_record.h"
#include "entries/list_record_support.h"
#include "platform/text_digest.h"
#include "output/output_support.h"
#include "platform/cstring.h"
#include "window/main_dlg.h"
#include "window/resource_ids.h"
#include "support/scoped_env.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace output_test;
using namespace record_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::SizeIs;

namespace fs = std::filesystem;

class ListRecord : public testing::Test {
protected:
    void SetUp() override { ClearClipboard(); }

    std::string RecordPath() const { return fs::path(settings.IniPath()).parent_path() / "linkweir.list"; }
    std::vector<std::string> Beside() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fs::path(settings.IniPath()).parent_path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> Recorded() const
    {
        std::optional<std::string> bytes = ReadBytes(RecordPath());
        std::optional<ListRecordContents> contents = bytes ? ReadListRecord(*bytes) : std::nullopt;
        return contents ? contents->entries : std::vector<std::string> { "(no record)" };
    }

    SettingsHome settings;
    TempDir dir;
};

void Press(CMainDlg& dlg, int button)
{
    SendMessage(dlg.m_hWnd, WM_COMMAND, static_cast<WPARAM>(button), MAKELPARAM(static_cast<WORD>(dlg.GetDlgItemHandle(button)), BN_CLICKED));
}

void Describe(CMainDlg& dlg, int index, const char* description)
{
    dlg.m_listUrls.SetCurSel(index);
    dlg.m_editDesc.SetWindowText(description);
    dlg.m_editDesc.SetModify(TRUE);
    Press(dlg, IDC_UPDATE_DESC);
}

// Caught, described, deleted, caught again: a mix of every change, with
// bytes that are no UTF-8 and entries the sorting would place elsewhere.
void WorkOnTheList(CMainDlg& dlg, const std::string& lastCopy)
{
    dlg.CatchUrls("see https://b.example/\xff\xfe\nmailto:z@y.example\nhttps://a.example/?q=1&r=2\n");
    Describe(dlg, 1, "Caf\xc3\xa9 <b>");
    dlg.m_listUrls.SetCurSel(2);
    Press(dlg, IDC_DELETE);
    dlg.CatchUrls(lastCopy.c_str());
}

TEST_F(ListRecord, AStartAfterAnUncleanEndPutsTheListBackExactlyAndSaysSoOnce)
{
    const std::string lastCopy = "ftp://c.example/file\n";
    std::vector<std::string> before;
    {
        MainWindow window;
        WorkOnTheList(*window, lastCopy);
        before = ListEntries(*window);
        ASSERT_THAT(before, SizeIs(3));
        // The window goes without any of the clean ends, as in a crash.
    }
    EXPECT_EQ(fs::status(RecordPath()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    MessageBoxRecorder boxes;
    MainWindow next;
    EXPECT_EQ(ListEntries(*next), before);
    EXPECT_FALSE(next->m_bSaved);
    next->ReportRestoredList();
    next->ReportRestoredList();
    EXPECT_THAT(boxes.Texts(), ElementsAre("3 unsaved URL's came back."));

    // The copy caught last is still on the clipboard at the start: not caught twice.
    next->CatchUrls(lastCopy.c_str());
    EXPECT_EQ(ListEntries(*next), before);
    // Copied again later, it is a copy like any other.
    next->CatchUrls(lastCopy.c_str());
    EXPECT_THAT(ListEntries(*next), SizeIs(4));
}

// A long copy in no order, with mail lines that need "mailto:" in front and
// entries equal but for case, into a list that holds some already: the
// record has the list as it shows, and the next start knows the copy as
// the one caught last.
TEST_F(ListRecord, ALongCopyInNoOrderIsRecordedAsTheListShowsIt)
{
    std::mt19937 random(17);
    std::vector<std::string> lines;
    for (int i = 0; i < 8000; ++i) {
        std::string number = std::to_string(random() % 5000);
        lines.push_back(i % 7 == 0 ? "someone" + number + "@mail.example" : (i % 3 ? "https://www.Example.org/" : "HTTPS://www.example.org/") + number + "/page.html");
    }
    std::string copy;
    for (const std::string& line : lines)
        copy += "see " + line + "\n";
    std::vector<std::string> before;
    {
        MainWindow window;
        window->CatchUrls("https://www.example.org/2500/page.html\nhttps://www.example.org/\nzz://last\n");
        window->CatchUrls(copy.c_str());
        before = ListEntries(*window);
        ASSERT_THAT(before, SizeIs(8003));
        EXPECT_TRUE(std::is_sorted(before.begin(), before.end(), [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; }));
        EXPECT_EQ(Recorded(), before);
    }
    MessageBoxRecorder boxes;
    MainWindow next;
    EXPECT_EQ(ListEntries(*next), before);
    next->CatchUrls(copy.c_str());
    EXPECT_THAT(ListEntries(*next), SizeIs(8003)) << "the copy still on the clipboard at the start was caught again";
}

// A new user's first start: no configuration folder yet. The first caught
// address makes it, so the list is kept from the first copy on.
TEST(ListRecordFirstStart, TheFirstCatchMakesTheSettingsFolder)
{
    TempDir home;
    ScopedEnv noConfigHome("XDG_CONFIG_HOME", nullptr);
    ScopedEnv homeDir("HOME", home.Path());
    ClearClipboard();
    {
        MainWindow window;
        window->CatchUrls("https://first.example/\n");
        EXPECT_TRUE(fs::is_regular_file(home / ".config/linkweir.list"));
        EXPECT_EQ(fs::status(home / ".config").permissions() & fs::perms::all, fs::perms::owner_all);
    }
    MessageBoxRecorder boxes;
    MainWindow next;
    EXPECT_THAT(ListEntries(*next), ElementsAre("https://first.example/"));
}

TEST_F(ListRecord, CleanEndsLeaveNoRecord)
{
    {
        MessageBoxRecorder boxes; // answers Yes to the question
        MainWindow window;
        WorkOnTheList(*window, "ftp://c.example/\n");
        SendMessage(window->m_hWnd, WM_COMMAND, IDCANCEL, 0);
        ASSERT_FALSE(window.Alive());
    }
    EXPECT_THAT(Beside(), IsEmpty());
    {
        MainWindow window;
        WorkOnTheList(*window, "ftp://c.example/\n");
        window->m_comboFile.SetWindowText((dir / "b.htm").c_str());
        window->SaveToFile();
        ASSERT_EQ(window->m_listUrls.GetCount(), 0);
    }
    EXPECT_THAT(Beside(), ElementsAre("linkweir.ini"));
    MainWindow next;
    EXPECT_THAT(ListEntries(*next), IsEmpty());
    EXPECT_TRUE(next->m_bSaved);
}

// Two changes written; the second one is then left as a kill or a power cut
// could leave it, or damaged as neither could.
class LastChange : public ListRecord {
protected:
    void SetUp() override
    {
        ListRecord::SetUp();
        CListRecord record;
        CListChange first;
        first.Insert(0, "a://1");
        first.Insert(1, "b://2");
        ASSERT_TRUE(record.Write(first));
        firstEnd = fs::file_size(record.Path());
        CListChange second;
        second.Delete(0);
        second.Insert(1, "c://3");
        const std::string longEntry(300, 'l');
        second.Insert(2, longEntry);
        ASSERT_TRUE(record.Write(second));
        whole = *ReadBytes(RecordPath());
    }

    size_t firstEnd = 0;
    std::string whole;
};

TEST_F(LastChange, CutShortAnywhereItIsCutOffAndTheNextChangeFollowsTheLastWholeOne)
{
    for (size_t cut = firstEnd; cut < whole.size(); ++cut) {
        SCOPED_TRACE("cut to " + std::to_string(cut) + " of " + std::to_string(whole.size()));
        WriteBytes(RecordPath(), whole.substr(0, cut));
        {
            CListRecord record;
            Recovered back = Recover(record);
            EXPECT_THAT(back.entries, ElementsAre("a://1", "b://2"));
            EXPECT_THAT(back.notes, ElementsAre("2 unsaved URL's came back."));
            CListChange third;
            third.Insert(2, "d://4");
            ASSERT_TRUE(record.Write(third));
        }
        CListRecord again;
        EXPECT_THAT(Recover(again).entries, ElementsAre("a://1", "b://2", "d://4"));
    }
}

// What a power cut leaves of a write that never reached the disk: its
// place filled with zeros, all of it or the pages of it that were lost.
TEST_F(LastChange, ZerosAPowerCutLeftInItAreACutToo)
{
    const size_t length = whole.size() - firstEnd;
    for (auto [from, to] : { std::pair<size_t, size_t> { 0, length }, { 0, 10 }, { 30, length }, { 40, 200 } }) {
        SCOPED_TRACE("zeros from " + std::to_string(from) + " to " + std::to_string(to));
        std::string zeroed = whole;
        std::fill(zeroed.begin() + static_cast<long>(firstEnd + from), zeroed.begin() + static_cast<long>(firstEnd + to), '\0');
        WriteBytes(RecordPath(), zeroed);
        CListRecord record;
        Recovered back = Recover(record);
        EXPECT_THAT(back.entries, ElementsAre("a://1", "b://2"));
        EXPECT_THAT(back.notes, ElementsAre("2 unsaved URL's came back."));
        EXPECT_EQ(*ReadBytes(RecordPath()), whole.substr(0, firstEnd));
        EXPECT_THAT(Beside(), ElementsAre("linkweir.list"));
    }
}

// A byte flipped in the last change is no cut, nor is a cut change with a
// whole one after it: the record is kept whole, aside.
TEST_F(LastChange, DamageIsSetAsideWholeAndSaid)
{
    std::string flipped = whole;
    flipped[whole.size() - 2] ^= 1;
    std::string cutThenWhole = whole.substr(0, whole.size() - 3) + Change("+ 0 5\nz://9\n");
    std::string zerosThenWhole = whole.substr(0, firstEnd) + std::string(50, '\0') + whole.substr(firstEnd);
    for (const std::string& bytes : { flipped, cutThenWhole, zerosThenWhole }) {
        WriteBytes(RecordPath(), bytes);
        {
            CListRecord record;
            Recovered back = Recover(record);
            EXPECT_THAT(back.entries, ElementsAre("a://1", "b://2"));
            EXPECT_THAT(back.notes, ElementsAre("2 unsaved URL's came back; the rest of the list's record could not be read, "
                                                "and the whole record was set aside as "
                + RecordPath() + ".unreadable."));
        }
        EXPECT_EQ(ReadBytes(RecordPath() + ".unreadable"), bytes);
        EXPECT_EQ(Recorded(), std::vector<std::string>({ "a://1", "b://2" }));
        fs::remove(RecordPath() + ".unreadable");
    }
}

// A record of 200 changes, one entry each, as a list caught one copy at a
// time, with one byte of the 100th change damaged in each of its parts.
TEST_F(ListRecord, OneDamagedByteInTheMiddleKeepsWhatCameBeforeAndSetsAsideTheWhole)
{
    std::vector<size_t> ends;
    std::vector<std::string> entries;
    {
        CListRecord record;
        for (int i = 0; i < 200; ++i) {
            entries.push_back("https://e.example/" + std::to_string(1000 + i));
            CListChange change;
            change.Insert(i, entries.back());
            change.Caught(TextDigest::Of(entries.back()));
            ASSERT_TRUE(record.Write(change));
            ends.push_back(fs::file_size(record.Path()));
        }
    }
    const std::string whole = *ReadBytes(RecordPath());
    const size_t damaged = ends[98]; // where the 100th change begins
    const size_t digestAt = whole.find(' ', damaged) + 3;
    struct Case {
        const char* part;
        size_t at;
    };
    for (const Case& c : { Case { "length", damaged }, Case { "digest", digestAt }, Case { "payload", ends[99] - 4 } }) {
        SCOPED_TRACE(c.part);
        std::string bytes = whole;
        bytes[c.at] ^= 1;
        WriteBytes(RecordPath(), bytes);
        std::vector<std::string> after;
        {
            MessageBoxRecorder boxes;
            MainWindow next;
            EXPECT_THAT(ListEntries(*next), ElementsAreArray(entries.begin(), entries.begin() + 99));
            next->ReportRestoredList();
            EXPECT_THAT(boxes.Texts(), ElementsAre("99 unsaved URL's came back; the rest of the list's record could not be "
                                                   "read, and the whole record was set aside as "
                + RecordPath() + ".unreadable."));
            // The 99th copy is still on the clipboard: caught once.
            next->CatchUrls(entries[98].c_str());
            EXPECT_EQ(next->m_listUrls.GetCount(), 99);
            next->CatchUrls("https://after.example/\n");
            after = ListEntries(*next);
        }
        EXPECT_EQ(ReadBytes(RecordPath() + ".unreadable"), bytes);
        EXPECT_THAT(after, SizeIs(100));
        EXPECT_EQ(Recorded(), after);
        fs::remove(RecordPath() + ".unreadable");
        fs::remove(RecordPath());
    }
}

// A copy caught just before the program was killed is still on the
// clipboard when it starts again (its owner stays, as a browser does): it is
// not caught a second time, whatever else the start found.
TEST_F(ListRecord, TheCopyCaughtLastIsNotCaughtAgainWhateverTheStartFound)
{
    const std::string text = "https://one.example/\nhttps://two.example/\n";
    const std::string line = "<DT><A HREF=\"https://one.example/\">https://one.example/</A>\r\n";
    const std::string block = "<HR>\r\n" + line + "<DT><A HREF=\"https://two.example/\">https://two.example/</A>\r\n";
    const std::string old = "<DL>\r\n";
    const std::string file = dir / "b.htm";
    auto mark = [&](const std::string& bytes) {
        WriteBytes(file, old);
        CListChange begun;
        begun.SaveBegun({ file, false, IdentityOf(file).value_or(FileIdentity()), old.size(), block.size() });
        WriteBytes(RecordPath(), *ReadBytes(RecordPath()) + begun.Bytes());
        WriteBytes(file, old + bytes);
    };
    struct Case {
        const char* what;
        std::function<void()> after;
        size_t back;
    };
    const Case cases[] = {
        { "the record as the catch left it", [] { }, 2 },
        { "a Save's block whole, its mark still open", [&] { mark(block); }, 0 },
        { "a Save's block cut short", [&] { mark(block.substr(0, 20)); }, 2 },
        { "a Save's block cut short, another program's bytes after it", [&] { mark(block.substr(0, 6 + line.size() + 3) + "<p>"); }, 1 },
        { "damage after it", [&] { WriteBytes(RecordPath(), *ReadBytes(RecordPath()) + "junk\n" + Change("- 0\n")); }, 2 },
        { "the record written anew", [&] {
             std::optional<ListRecordContents> contents = ReadListRecord(*ReadBytes(RecordPath()));
             ASSERT_TRUE(contents && contents->lastCaught);
             CListChange whole;
             whole.Insert(0, contents->entries[0]);
             whole.Insert(1, contents->entries[1]);
             whole.Caught(*contents->lastCaught);
             WriteBytes(RecordPath(), std::string(kListRecordStart) + whole.Bytes());
         }, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearClipboard();
        fs::remove(RecordPath());
        fs::remove(RecordPath() + ".unreadable");
        fs::remove(file);
        {
            MainWindow first;
            SetClipboardText(text);
            ASSERT_EQ(first->m_listUrls.GetCount(), 2);
        }
        c.after();
        MessageBoxRecorder boxes;
        MainWindow next;
        EXPECT_EQ(static_cast<size_t>(next->m_listUrls.GetCount()), c.back);
        // Copied again, it is a copy like any other.
        SetClipboardText(text);
        EXPECT_EQ(static_cast<size_t>(next->m_listUrls.GetCount()), c.back + 2);
    }
}

struct NoRecord {
    const char* what;
    std::function<void(const std::string& path)> make;
};

std::ostream& operator<<(std::ostream& out, const NoRecord& c) { return out << c.what; }

class ListRecordUnreadable : public ListRecord, public testing::WithParamInterface<NoRecord> { };

TEST_P(ListRecordUnreadable, IsSetAsideAndReportedInOneLineAndTheStartGoesOn)
{
    GetParam().make(RecordPath());
    CListRecord record;
    Recovered recovered = Recover(record);
    EXPECT_THAT(recovered.entries, IsEmpty());
    ASSERT_THAT(recovered.notes, SizeIs(1));
    EXPECT_EQ(recovered.notes[0],
        "The list's record could not be read; it was set aside as " + RecordPath() + ".unreadable.");
    EXPECT_EQ(recovered.notes[0].find('\n'), std::string::npos);
    EXPECT_THAT(Beside(), ElementsAre("linkweir.list.unreadable"));
    // The list goes on in a new record.
    CListChange change;
    change.Insert(0, "a://1");
    EXPECT_TRUE(record.Write(change));
    CListRecord next;
    EXPECT_THAT(Recover(next).entries, ElementsAre("a://1"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ListRecordUnreadable, testing::Values(
    NoRecord { "a folder", [](const std::string& p) { fs::create_directory(p); } },
    NoRecord { "a named pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); } },
    NoRecord { "a device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); } },
    NoRecord { "random bytes", [](const std::string& p) { WriteBytes(p, "\x8f\x03z\xc1 not a record\n\x00\x01"); } },
    // Sparse: nothing of it is on the disk, and nothing of it is read.
    NoRecord { "40 GB", [](const std::string& p) {
                  WriteBytes(p, "Linkweir list 1\n");
                  fs::resize_file(p, 40ULL << 30);
              } },
    NoRecord { "a first line and then half a gigabyte of junk", [](const std::string& p) {
                  WriteBytes(p, "Linkweir list 1\n\x8f\x03z\xc1 junk");
                  fs::resize_file(p, 512ULL << 20);
              } },
    NoRecord { "a first line and then a gigabyte of nothing", [](const std::string& p) {
                  WriteBytes(p, "Linkweir list 1\n");
                  fs::resize_file(p, 1ULL << 30);
              } },
    NoRecord { "a whole change that does not fit the list",
        [](const std::string& p) { WriteBytes(p, "Linkweir list 1\n" + Change("- 0\n")); } },
    NoRecord { "an absurd index", [](const std::string& p) {
                  WriteBytes(p, "Linkweir list 1\n" + Change("+ 99999999999999999999999 1\nx\n"));
              } },
    // The list held in one change, as a compaction writes it.
    NoRecord { "its one change with a byte flipped", [](const std::string& p) {
                  std::string change = Change("+ 0 5\na://1\n+ 1 5\nb://2\n");
                  change[change.size() - 4] ^= 1;
                  WriteBytes(p, "Linkweir list 1\n" + change);
              } }),
    CaseName());

// With every name for a record set aside taken, the unreadable record stays
// where it is, untouched, and the list cannot be kept: both are said, once.
TEST_F(ListRecord, ARecordThatCannotBeSetAsideStaysAndTheListSaysItIsNotKept)
{
    for (int i = 0; i < 100; ++i)
        WriteBytes(RecordPath() + ".unreadable" + (i ? "." + std::to_string(i) : ""), "older");
    const std::string damaged = "Linkweir list 1\n" + Change("+ 0 5\na://1\n") + "\x8f junk";
    for (const std::string& bytes : { std::string("\x8f not a record"), damaged }) {
        WriteBytes(RecordPath(), bytes);
        const std::string fault = "The list could not be written to " + RecordPath()
            + ": the record already there could not be read, nor set aside. Save your list to keep it.";
        MessageBoxRecorder boxes;
        {
            MainWindow window;
            window->ReportRestoredList();
            if (bytes == damaged) {
                EXPECT_THAT(boxes.Texts(), ElementsAre("1 unsaved URL came back; the rest of the list's record could not be read, "
                                                       "nor the record set aside: "
                                                       + RecordPath() + ".",
                                               fault));
            } else {
                EXPECT_THAT(boxes.Texts(), ElementsAre("The list's record could not be read, nor set aside: " + RecordPath() + "."));
            }
            size_t said = boxes.Texts().size();
            window->CatchUrls("https://one.example/\n");
            window->CatchUrls("https://two.example/\n");
            ProcessEvents();
            std::vector<std::string> texts = boxes.Texts();
            if (bytes == damaged)
                EXPECT_EQ(texts.size(), said);
            else
                EXPECT_THAT(std::vector(texts.begin() + static_cast<long>(said), texts.end()), ElementsAre(fault));
            EXPECT_EQ(window->m_listUrls.GetCount(), bytes == damaged ? 3 : 2);
            // Leaving without saving removes no record that is not the list's.
            SendMessage(window->m_hWnd, WM_COMMAND, IDCANCEL, 0);
        }
        EXPECT_EQ(ReadBytes(RecordPath()), bytes);
    }
}

// Catching, describing and deleting all day long: the record stays about
// the size of the list, and still gives it back exactly.
TEST_F(ListRecord, IsWrittenAnewWhenItHoldsTwiceWhatTheListNeeds)
{
    std::vector<std::string> list;
    size_t largest = 0;
    {
        MainWindow window;
        window->CatchUrls("https://keep.example/one\nhttps://keep.example/two\n");
        for (int round = 0; round < 350; ++round) {
            std::string copy = "https://churn.example/" + std::to_string(round) + "/" + std::string(40, 'x') + "\n";
            window->CatchUrls(copy.c_str());
            Describe(*window, 1, ("round " + std::to_string(round)).c_str());
            window->m_listUrls.SetCurSel(0);
            Press(*window, IDC_DELETE);
            largest = std::max<size_t>(largest, fs::file_size(RecordPath()));
        }
        window->CatchUrls("https://last.example/\n");
        list = ListEntries(*window);
        EXPECT_EQ(Recorded(), list);
        EXPECT_THAT(Beside(), ElementsAre("linkweir.list"));
    }
    // 350 rounds of well over 200 bytes each; the list itself is a few hundred.
    EXPECT_LT(largest, (64u << 10) + 1024);
    MessageBoxRecorder boxes;
    MainWindow next;
    EXPECT_EQ(ListEntries(*next), list);
    // What was caught last is known after the rewriting too.
    next->CatchUrls("https://last.example/\n");
    EXPECT_EQ(ListEntries(*next), list);
}

// A Save's mark is the record's last word until the Save settles: no
// rewriting may drop it, however large the record has grown.
TEST_F(ListRecord, IsNotWrittenAnewWhileASaveIsMarked)
{
    std::vector<std::string> list = { "https://a.example/" };
    std::vector<std::string_view> views(list.begin(), list.end());
    CListRecord record;
    record.DescribeListBy([&] { return views; });
    CListChange first;
    first.Insert(0, list[0]);
    ASSERT_TRUE(record.Write(first));
    CListChange begun;
    begun.SaveBegun({ dir / "b.htm", false, {}, 0, 50 });
    ASSERT_TRUE(record.Write(begun));
    // Entries caught and deleted again, as while the Save's box is open.
    const std::string passing = "https://passing.example/" + std::string(300, 'p');
    for (int i = 0; i < 250; ++i) {
        CListChange change;
        change.Insert(1, passing);
        change.Delete(1);
        change.Caught(static_cast<std::uint64_t>(i));
        ASSERT_TRUE(record.Write(change));
    }
    std::optional<ListRecordContents> during = ReadListRecord(*ReadBytes(RecordPath()));
    ASSERT_TRUE(during);
    EXPECT_GT(fs::file_size(RecordPath()), 64u << 10);
    EXPECT_TRUE(during->unsettledSave);
    CListChange settled;
    settled.SaveSettled();
    ASSERT_TRUE(record.Write(settled));
    EXPECT_LT(fs::file_size(RecordPath()), 200u);
    std::optional<ListRecordContents> after = ReadListRecord(*ReadBytes(RecordPath()));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->entries, list);
    EXPECT_EQ(after->lastCaught, 249u);
    EXPECT_FALSE(after->unsettledSave);
}

// The record's file taking no more, as on a full disk: said once, the list
// kept in memory, and once it can be written again, the record is the
// whole list, with nothing skipped.
TEST_F(ListRecord, AWriteThatFailsIsSaidOnceAndTheNextThatCanRewritesTheWholeList)
{
    std::string many;
    for (int i = 0; i < 2000; ++i)
        many += "https://many.example/" + std::to_string(i) + "\n";
    std::vector<std::string> list;
    {
        MessageBoxRecorder boxes;
        MainWindow window;
        for (const char* copy : { "https://1.example/\n", "https://2.example/\n", "https://3.example/\n" })
            window->CatchUrls(copy);
        {
            FileSizeLimit limit(fs::file_size(RecordPath()) + 100);
            ASSERT_TRUE(limit.Set());
            window->CatchUrls(many.c_str());
            for (const char* copy : { "https://4.example/\n", "https://5.example/\n", "https://6.example/\n" })
                window->CatchUrls(copy);
            ProcessEvents();
        }
        EXPECT_THAT(boxes.Texts(), ElementsAre("The list could not be written to " + RecordPath() + ": " + std::strerror(EFBIG)
            + ". Save your list to keep it."));
        EXPECT_EQ(window->m_listUrls.GetCount(), 2006);
        window->CatchUrls("https://7.example/\n");
        list = ListEntries(*window);
        ASSERT_THAT(list, SizeIs(2007));
        EXPECT_EQ(Recorded(), list);
        ProcessEvents();
        EXPECT_THAT(boxes.Texts(), SizeIs(1));
    }
    MessageBoxRecorder boxes;
    MainWindow next;
    EXPECT_EQ(ListEntries(*next), list);
}

} // namespace
