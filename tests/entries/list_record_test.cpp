// The list's record: what a start finds after the program ended without a
// clean end (the window simply gone, as after kill -9), after a change cut
// short, and in place of the record something that is none.

#include "entries/list_record.h"
#include "entries/text_digest.h"
#include "output/output_support.h"
#include "window/main_dlg.h"
#include "window/resource_ids.h"
#include "support/scoped_env.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace output_test;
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

    SettingsHome settings;
    TempDir dir;
};

void Press(CMainDlg& dlg, int button)
{
    SendMessage(dlg.m_hWnd, WM_COMMAND, static_cast<WPARAM>(button), MAKELPARAM(static_cast<WORD>(dlg.GetDlgItemHandle(button)), BN_CLICKED));
}

// Caught, described, deleted, caught again: a mix of every change, with
// bytes that are no UTF-8 and entries the sorting would place elsewhere.
void WorkOnTheList(CMainDlg& dlg, const std::string& lastCopy)
{
    dlg.CatchUrls("see https://b.example/\xff\xfe\nmailto:z@y.example\nhttps://a.example/?q=1&r=2\n");
    dlg.m_listUrls.SetCurSel(1);
    dlg.m_editDesc.SetWindowText("Caf\xc3\xa9 <b>");
    dlg.m_editDesc.SetModify(TRUE);
    Press(dlg, IDC_UPDATE_DESC);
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

TEST_F(ListRecord, AChangeCutShortEndsTheRecordAndTheNextChangeFollowsTheLastWholeOne)
{
    size_t firstEnd = 0;
    {
        CListRecord record;
        CListChange first;
        first.Insert(0, "a://1");
        first.Insert(1, "b://2");
        ASSERT_TRUE(record.Write(first));
        firstEnd = fs::file_size(record.Path());
        CListChange second;
        second.Delete(0);
        second.Insert(1, "c://3");
        ASSERT_TRUE(record.Write(second));
    }
    const std::string whole = *ReadBytes(RecordPath());
    for (size_t cut = firstEnd; cut < whole.size(); ++cut) {
        SCOPED_TRACE("cut to " + std::to_string(cut) + " of " + std::to_string(whole.size()));
        WriteBytes(RecordPath(), whole.substr(0, cut));
        {
            CListRecord record;
            EXPECT_THAT(record.Recover().entries, ElementsAre("a://1", "b://2"));
            CListChange third;
            third.Insert(2, "d://4");
            ASSERT_TRUE(record.Write(third));
        }
        CListRecord again;
        EXPECT_THAT(again.Recover().entries, ElementsAre("a://1", "b://2", "d://4"));
    }
    // One torn byte inside the payload is a change cut short too.
    std::string flipped = whole;
    flipped[whole.size() - 2] ^= 1;
    WriteBytes(RecordPath(), flipped);
    CListRecord record;
    EXPECT_THAT(record.Recover().entries, ElementsAre("a://1", "b://2"));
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
    CListRecord::Recovered recovered = record.Recover();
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
    EXPECT_THAT(next.Recover().entries, ElementsAre("a://1"));
}

std::string Change(const std::string& payload)
{
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(TextDigest::Of(payload)));
    return std::to_string(payload.size()) + " " + digest + "\n" + payload;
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
    NoRecord { "a whole change that does not fit the list",
        [](const std::string& p) { WriteBytes(p, "Linkweir list 1\n" + Change("- 0\n")); } },
    NoRecord { "an absurd index", [](const std::string& p) {
                  WriteBytes(p, "Linkweir list 1\n" + Change("+ 99999999999999999999999 1\nx\n"));
              } }),
    [](const testing::TestParamInfo<NoRecord>& info) {
        std::string name;
        for (char c : std::string(info.param.what))
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
        return name;
    });

} // namespace
