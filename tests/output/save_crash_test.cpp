// A Save killed (SIGKILL, as kill -9) before each of its system calls in
// turn, and in the middle of each of its writes: the next start must find the
// bookmark file with its old bytes or with the whole block, every entry
// either in the file or back in the list, never both, and the settings file
// with the old history or the new one, whole, with nothing left beside it
// but the list's record while the list holds entries.

#include "output/output_support.h"
#include "support/fixtures.h"
#include "support/traced_child.h"
#include "window/main_dlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace output_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// In the list's sorted order. The long one is written from where it lies in
// the list rather than copied, unlike the short ones.
const std::vector<std::string> kEntries = {
    "<DT><A HREF=\"https://b.example/\">Bee </A>",
    "https://a.example/?x=1&y=2",
    "https://c.example/" + std::string(300, 'c'),
    "mailto:d@e.example",
};

const std::string kBlock = "<HR>\r\n"
                           "<DT><A HREF=\"https://b.example/\">Bee </A>\r\n"
                           "<DT><A HREF=\"https://a.example/?x=1&amp;y=2\">https://a.example/?x=1&amp;y=2</A>\r\n"
                           "<DT><A HREF=\"" + kEntries[2] + "\">" + kEntries[2] + "</A>\r\n"
                           "<DT><A HREF=\"mailto:d@e.example\">mailto:d@e.example</A>\r\n";

const std::string kOldBookmarks = "<HTML>\r\n<DL>\r\n";
const std::string kOldSettings = "[dirs]\nEntry1=/old/one.htm\n";

// Where the save is to be stopped: before the system call numbered
// `killBefore`, or in the middle of the write numbered `tornWrite` (after
// one byte of it, or after half).
struct Moment {
    size_t killBefore = SIZE_MAX;
    std::optional<size_t> tornWrite;
    bool half = false;
};

std::string Describe(const Moment& moment)
{
    std::ostringstream text;
    if (moment.tornWrite)
        text << "write " << *moment.tornWrite << " cut after " << (moment.half ? "half" : "one byte");
    else
        text << "killed before system call " << moment.killBefore;
    return text.str();
}

// One save run in a child to the given moment, and then the next start.
class CrashedSave {
public:
    CrashedSave(bool fileExists, const Moment& moment) : m_fileExists(fileExists)
    {
        WriteBytes(settings.IniPath(), kOldSettings);
        if (fileExists)
            WriteBytes(Bookmarks(), kOldBookmarks);
        std::ofstream list(dir / "entries", std::ios::binary);
        for (const std::string& entry : kEntries)
            list << entry << '\n';
        list.close();
        Run(moment);
    }

    std::string Bookmarks() const { return dir / "bookmarks.htm"; }
    std::string NewSettings() const { return "[dirs]\nEntry1=" + Bookmarks() + "\nEntry2=/old/one.htm\n"; }
    std::string Old() const { return m_fileExists ? kOldBookmarks : ""; }

    // What the run did before it was stopped.
    size_t calls = 0;
    size_t writes = 0;
    std::optional<int> exitStatus;

    SettingsHome settings;
    TempDir dir;

private:
    void Run(const Moment& moment)
    {
        TracedChild child({ LINKWEIR_SAVE_CHILD, "save", Bookmarks(), dir / "entries" });
        ASSERT_TRUE(child.Ok());
        while (std::optional<TracedChild::Call> call = child.NextCall()) {
            if (calls == moment.killBefore) {
                child.Kill();
                return;
            }
            ++calls;
            auto sizes = child.WriteSizeAndFileSize(*call);
            if (!sizes)
                continue;
            if (moment.tornWrite == writes++) {
                auto [count, fileSize] = *sizes;
                std::uint64_t part = moment.half ? count / 2 : 1;
                ASSERT_GT(count, part);
                ASSERT_TRUE(child.LimitFileSize(fileSize + part));
                ASSERT_EQ(child.FinishCall(), static_cast<long>(part));
                child.Kill();
                return;
            }
        }
        exitStatus = child.ExitStatus();
    }

    bool m_fileExists;
};

class SaveCrash : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { ClearClipboard(); }

    // The next start after the crash, and what it must find.
    void ExpectTheNextStartWhole(CrashedSave& run, const Moment& moment)
    {
        SCOPED_TRACE(Describe(moment));
        MessageBoxRecorder boxes;
        MainWindow next;

        std::optional<std::string> bookmarks = ReadBytes(run.Bookmarks());
        bool saved = bookmarks == run.Old() + kBlock;
        // A file the Save was to make is named in the record before it is
        // made: one a kill left behind empty goes again.
        bool untouched = GetParam() ? bookmarks == kOldBookmarks : !bookmarks;
        EXPECT_TRUE(saved || untouched) << "bookmark file: " << bookmarks.value_or("(none)");
        std::vector<std::string> list = ListEntries(*next);
        // The entries were in the list's record before the Save began.
        if (saved) {
            EXPECT_THAT(list, IsEmpty());
        } else {
            EXPECT_THAT(list, ElementsAreArray(kEntries));
        }
        if (!list.empty()) {
            EXPECT_FALSE(next->m_bSaved);
        }

        std::optional<std::string> settings = ReadBytes(run.settings.IniPath());
        EXPECT_TRUE(settings == kOldSettings || settings == run.NewSettings()) << settings.value_or("(none)");
        std::vector<std::string> beside;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(run.settings.IniPath()).parent_path()))
            beside.push_back(entry.path().filename().string());
        std::sort(beside.begin(), beside.end());
        if (list.empty()) {
            EXPECT_THAT(beside, ElementsAre("linkweir.ini"));
        } else {
            EXPECT_THAT(beside, ElementsAre("linkweir.ini", "linkweir.list"));
        }

        // Entries given back save as they would have.
        if (!list.empty()) {
            next->m_comboFile.SetWindowText(run.Bookmarks().c_str());
            next->SaveToFile();
            EXPECT_EQ(ReadBytes(run.Bookmarks()), run.Old() + kBlock);
        }
        EXPECT_THAT(boxes.Texts(), IsEmpty());
        next->ReportRestoredList();
        EXPECT_THAT(boxes.Texts(), list.empty() ? std::vector<std::string>() : std::vector<std::string> { "4 unsaved URL's came back." });
    }
};

TEST_P(SaveCrash, TheNextStartFindsTheFileWholeAndEveryEntryKept)
{
    size_t calls = 0;
    size_t writes = 0;
    {
        CrashedSave whole(GetParam(), Moment());
        ASSERT_TRUE(whole.exitStatus);
        ASSERT_TRUE(WIFEXITED(*whole.exitStatus) && WEXITSTATUS(*whole.exitStatus) == 0);
        ASSERT_EQ(ReadBytes(whole.Bookmarks()), whole.Old() + kBlock);
        calls = whole.calls;
        writes = whole.writes;
    }
    // The settings file, the list's record and the block: each written at least once.
    ASSERT_GE(writes, 3u);

    for (size_t call = 0; call < calls; ++call) {
        Moment moment;
        moment.killBefore = call;
        CrashedSave run(GetParam(), moment);
        ExpectTheNextStartWhole(run, moment);
    }
    for (size_t write = 0; write < writes; ++write) {
        for (bool half : { false, true }) {
            Moment moment;
            moment.tornWrite = write;
            moment.half = half;
            CrashedSave run(GetParam(), moment);
            ASSERT_FALSE(run.exitStatus && WIFEXITED(*run.exitStatus)) << Describe(moment) << " never came";
            ExpectTheNextStartWhole(run, moment);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SaveCrash, testing::Values(true, false),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "Existing" : "New"; });

} // namespace
