// The list's record on a disk that fills up and frees again, with the
// program then killed (kill -9): the program's settings on a small disk of
// its own (a tmpfs the run mounts for itself), its list built by catches,
// and the next start on what that disk held at the kill.

#include "entries/list_record.h"
#include "output/output_support.h"
#include "support/exec.h"
#include "window/main_dlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace output_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

namespace fs = std::filesystem;

// The program on its small disk, told what to do a line at a time.
class SmallDiskRun {
public:
    SmallDiskRun(const std::string& folder, const std::string& bytes) : m_folder(folder)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            ExecOrExit({ LINKWEIR_SAVE_CHILD, "small-disk", folder, bytes });
        }
        close(in[0]);
        close(out[1]);
        m_to = fdopen(in[1], "w");
        m_from = fdopen(out[0], "r");
    }
    ~SmallDiskRun()
    {
        Kill();
        if (m_to)
            std::fclose(m_to);
        if (m_from)
            std::fclose(m_from);
    }

    // The answer to `command`; the text of every box shown meanwhile goes
    // to Boxes(). Empty when the run has ended.
    std::string Ask(const std::string& command)
    {
        if (!m_to || !m_from || std::fprintf(m_to, "%s\n", command.c_str()) < 0 || std::fflush(m_to) != 0)
            return {};
        for (std::string line; ReadLine(line);) {
            if (line.rfind("box ", 0) == 0)
                m_boxes.push_back(line.substr(4));
            else
                return line;
        }
        return {};
    }
    const std::vector<std::string>& Boxes() const { return m_boxes; }
    // What its disk holds, by name.
    std::optional<std::string> Read(const std::string& name) const
    {
        return ReadBytes("/proc/" + std::to_string(m_pid) + "/root" + m_folder + "/" + name);
    }
    void Kill()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    bool ReadLine(std::string& line)
    {
        line.clear();
        for (int c; (c = std::fgetc(m_from)) != EOF;) {
            if (c == '\n')
                return true;
            line += static_cast<char>(c);
        }
        return !line.empty();
    }

private:
    std::string m_folder;
    pid_t m_pid = -1;
    FILE* m_to = nullptr;
    FILE* m_from = nullptr;
    std::vector<std::string> m_boxes;
};

TEST(ListRecordOnAFullDisk, AFailedWriteIsSaidOnceAndOnceThereIsRoomAgainEveryEntryIsKept)
{
    TempDir folder, texts;
    auto copy = [&](const std::string& name, const std::string& text) {
        WriteBytes(texts / name, text);
        return "catch " + (texts / name);
    };
    std::string many;
    for (int i = 0; i < 2000; ++i)
        many += "https://many.example/" + std::to_string(10000 + i) + "\n";

    SmallDiskRun run(folder.Path(), "1m");
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(run.Ask(copy("first" + std::to_string(i), "https://first.example/" + std::to_string(i) + "\n")), std::to_string(i))
            << "the run did not take its command: it could not make a disk of its own, or ended";
    ASSERT_EQ(run.Ask("fill"), "full");
    EXPECT_EQ(run.Ask(copy("many", many)), "2003");
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(run.Ask(copy("then" + std::to_string(i), "https://then.example/" + std::to_string(i) + "\n")), std::to_string(2003 + i));
    EXPECT_THAT(run.Boxes(), ElementsAre("The list could not be written to " + folder.Path() + "/linkweir.list: "
        + std::strerror(ENOSPC) + ". Save your list to keep it."));
    ASSERT_EQ(run.Ask("free"), "freed");
    EXPECT_EQ(run.Ask(copy("last", "https://last.example/\n")), "2007");
    std::vector<std::string> list;
    std::string line = run.Ask("list");
    for (; line != "end" && !line.empty(); run.ReadLine(line))
        list.push_back(line);
    ASSERT_THAT(list, SizeIs(2007));
    EXPECT_THAT(run.Boxes(), SizeIs(1));

    // Killed with the disk as it is now.
    std::optional<std::string> record = run.Read("linkweir.list");
    run.Kill();
    ASSERT_TRUE(record);

    SettingsHome settings;
    WriteBytes(fs::path(settings.IniPath()).parent_path() / "linkweir.list", *record);
    ClearClipboard();
    MessageBoxRecorder boxes;
    MainWindow next;
    EXPECT_EQ(ListEntries(*next), list);
    next->ReportRestoredList();
    EXPECT_THAT(boxes.Texts(), ElementsAre("2007 unsaved URL's came back."));
}

} // namespace
