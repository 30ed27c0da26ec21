// What the start tells about the list it put back from the record a run
// left behind: a line each, in order, in boxes owned by the main window,
// once the window shows.

#include "app/main_app.h"
#include "entries/list_record.h"
#include "entries/list_record_support.h"
#include "output/output_support.h"
#include "platform/file.h"
#include "window/main_dlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace output_test;
using namespace record_test;
namespace fs = std::filesystem;

// One state a run can leave behind and what the start must make of it. The test body runs once for
// each row of the table below, so a new state needs only a new row.
struct Left {
    const char* what;
    // Makes what the run left: the record at `record`, a bookmark file in `folder`.
    std::function<void(const std::string& record, const std::string& folder)> make;
    // What the start says, `R` standing for the record's name, `F` for the folder.
    std::vector<std::string> said;
    // Rows the list box must hold afterwards, checked apart from the texts so that a right message
    // cannot hide a wrong list.
    size_t back;
};

std::ostream& operator<<(std::ostream& out, const Left& c) { return out << c.what; }

std::string Entries(int count)
{
    std::string payload;
    for (int i = 0; i < count; ++i)
        payload += "+ " + std::to_string(i) + " 11\nhttps://e/" + std::to_string(i) + "\n";
    return payload;
}

std::string Filled(std::string text, const std::string& record, const std::string& folder)
{
    // Both marks are three characters long, as the fixed 3 in replace requires. Each search starts
    // from the beginning again, so a name put in must not contain its own mark, or the loop would
    // not end.
    for (auto [mark, by] : { std::pair<std::string, std::string> { "R", record }, { "F", folder } })
        for (size_t at = text.find("<" + mark + ">"); at != std::string::npos; at = text.find("<" + mark + ">"))
            text.replace(at, 3, by);
    return text;
}

class StartUpRecovery : public testing::TestWithParam<Left> {
protected:
    void SetUp() override
    {
        ResetClipboard();
        theApp.m_hPrevInstance = 0;
        theApp.m_nCmdShow = SW_SHOWNORMAL;
        theApp.m_pMainWnd = nullptr;
    }
    void TearDown() override
    {
        // Runs after a failed ASSERT too. The window goes before ExitInstance, and both go while
        // the settings and the folder still exist, since members outlive TearDown.
        if (theApp.m_pMainWnd)
            DestroyWindow(theApp.m_pMainWnd->m_hWnd);
        theApp.m_pMainWnd = nullptr;
        theApp.ExitInstance();
    }

    SettingsHome settings;
    TempDir folder;
};

TEST_P(StartUpRecovery, SaysWhatCameBackALineABoxOnceTheWindowShows)
{
    const std::string record = fs::path(settings.IniPath()).parent_path() / "linkweir.list";
    // The record must be in place before InitInstance, because the window restores the list while
    // it is being created.
    GetParam().make(record, folder.Path());
    MessageBoxRecorder boxes;
    ASSERT_TRUE(theApp.InitInstance());
    ASSERT_NE(theApp.m_pMainWnd, nullptr);
    std::vector<std::string> said;
    for (const std::string& line : GetParam().said)
        said.push_back(Filled(line, record, folder.Path()));
    // Comparing whole vectors checks number and order as well as text; for the row that left
    // nothing it proves that no box came up.
    EXPECT_EQ(boxes.Texts(), said);
    for (const MessageBoxRequest& box : boxes.Boxes()) {
        EXPECT_EQ(box.owner, theApp.m_pMainWnd->m_hWnd);
        EXPECT_EQ(box.type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    }
    EXPECT_EQ(static_cast<size_t>(static_cast<CMainDlg*>(theApp.m_pMainWnd)->m_listUrls.GetCount()), GetParam().back);
}

INSTANTIATE_TEST_SUITE_P(Records, StartUpRecovery, testing::Values(
    Left { "none", [](const std::string&, const std::string&) { }, {}, 0 },
    Left { "one entry", [](const std::string& r, const std::string&) { WriteBytes(r, "Linkweir list 1\n" + Change(Entries(1))); },
        { "1 unsaved URL came back." }, 1 },
    Left { "three entries and a change cut short", [](const std::string& r, const std::string&) {
              // Only the first 10 bytes of the last change are there. It is dropped without a
              // word, and all three entries stay.
              WriteBytes(r, "Linkweir list 1\n" + Change(Entries(3)) + Change("- 0\n").substr(0, 10));
          }, { "3 unsaved URL's came back." }, 3 },
    Left { "two entries and then damage", [](const std::string& r, const std::string&) {
              // The change after the junk is whole, yet it is not applied: reading ends at the
              // damage with two entries.
              WriteBytes(r, "Linkweir list 1\n" + Change(Entries(2)) + "junk\n" + Change("- 0\n"));
          }, { "2 unsaved URL's came back; the rest of the list's record could not be read, and the whole record was set aside as <R>.unreadable." }, 2 },
    Left { "no record at all", [](const std::string& r, const std::string&) { WriteBytes(r, "<html>"); },
        { "The list's record could not be read; it was set aside as <R>.unreadable." }, 0 },
    // Killed in the middle of a Save's block, another program then wrote after it.
    Left { "a Save cut short, and another program's bytes after it", [](const std::string& r, const std::string& f) {
              std::string file = f + "/b.htm";
              // The block is 6 + 43 + 43 = 92 bytes. Its first 60 hold the rule, the whole line of
              // e/0 and 11 characters of the next line, so e/0 counts as saved and only e/1 comes
              // back.
              std::string block = "<HR>\r\n<DT><A HREF=\"https://e/0\">https://e/0</A>\r\n<DT><A HREF=\"https://e/1\">https://e/1</A>\r\n";
              WriteBytes(file, "<DL>\r\n" + block.substr(0, 60) + "<p>more");
              OFSTRUCT info;
              HFILE handle = OpenFile(file.c_str(), &info, OF_READ);
              FILEIDENTITY identity;
              GetFileIdentity(handle, &identity);
              _lclose(handle);
              CListChange begun;
              // The block starts at 6, the length of the DL line before it, and the size given is
              // the full 92, not the 60 that reached the file.
              begun.SaveBegun({ file, false, identity, 6, block.size() });
              WriteBytes(r, "Linkweir list 1\n" + Change(Entries(2)) + begun.Bytes());
          },
        { "1 unsaved URL came back.", "<F>/b.htm keeps part of a Save that did not finish, and after it what another program wrote there; "
                                      "the 1 URL whose line is whole in it is no longer in the list." },
        1 }),
    [](const testing::TestParamInfo<Left>& info) {
        // GoogleTest refuses spaces and punctuation in a test name, and two names may not be
        // equal, so the descriptions must differ in their letters or digits.
        std::string name;
        for (char c : std::string(info.param.what))
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
        return name;
    });

} // namespace
