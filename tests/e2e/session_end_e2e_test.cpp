// The built program in a session of the X session manager xsm, shut down
// with a checkpoint from xsm's own window as a user would: the question
// comes once; Yes lets the session end and the program end with exit code
// 0, its list let go; No cancels the shutdown and the program goes on with
// its list, and a later shutdown can still end the session.

#include "e2e/e2e_support.h"
#include "entries/list_record.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// xsm hands the cookies of its clients to iceauth, which Debian 12 no longer
// ships: this takes its "source" of "add" lines into the ICE authority file,
// in the file's own layout, which is all xsm asks of it.
constexpr const char* kIceauth = R"(#!/usr/bin/env python3
import os, shlex, struct, sys
path = os.environ["ICEAUTHORITY"]
entries = []
if os.path.exists(path):
    data = open(path, "rb").read(); i = 0
    while i + 2 <= len(data):
        fields = []
        for _ in range(5):
            (n,) = struct.unpack(">H", data[i:i + 2]); fields.append(data[i + 2:i + 2 + n]); i += 2 + n
        entries.append(fields)
if len(sys.argv) == 3 and sys.argv[1] == "source":
    for line in open(sys.argv[2]):
        w = shlex.split(line)
        if w and w[0] == "add" and len(w) == 6:
            entries.append([x.encode() for x in w[1:5]] + [bytes.fromhex(w[5])])
    with open(path, "wb") as out:
        for fields in entries:
            out.write(b"".join(struct.pack(">H", len(f)) + f for f in fields))
    os.chmod(path, 0o600)
)";

std::optional<std::vector<std::string>> RecordedList(const std::string& root)
{
    std::optional<std::string> bytes = ReadBytes(e2e::Program::ConfigHome(root) + "/linkweir.list");
    std::optional<ListRecordContents> contents = bytes ? ReadListRecord(*bytes) : std::nullopt;
    return contents ? std::optional(contents->entries) : std::nullopt;
}

std::string X(const std::string& arguments) { return e2e::Run("xdotool " + arguments).output; }

// The first window with exactly this name that is not `other`.
std::string FindWindow(const std::string& name, const std::string& other = {})
{
    std::string found;
    WaitUntil([&] {
        std::string ids = X("search --onlyvisible --name '^" + name + "$'");
        for (size_t at = 0; at < ids.size();) {
            size_t end = ids.find('\n', at);
            std::string id = ids.substr(at, end - at);
            at = end == std::string::npos ? ids.size() : end + 1;
            if (!id.empty() && id != other) {
                found = id;
                return true;
            }
        }
        return false;
    });
    return found;
}

class SessionEnd : public testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_X_SERVER();
        fs::create_directories(Home());
        fs::create_directories(root / "bin");
        std::ofstream(root / "bin/iceauth") << kIceauth;
        fs::permissions(root / "bin/iceauth", fs::perms::owner_all);
        // The session's one client of its own: it says where xsm listens.
        std::ofstream(Home() + "/.xsmstartup") << "sh -c 'echo \"$SESSION_MANAGER\" > " << Address() << "'\n";
        manager = std::make_unique<e2e::Process>(std::vector<std::string> { "/usr/bin/env", "HOME=" + Home(),
            "ICEAUTHORITY=" + Authority(), "PATH=" + (root / "bin") + ":" + std::getenv("PATH"), "xsm", "-session",
            "linkweir-test" });
        ASSERT_TRUE(WaitUntil([&] { return ReadBytes(Address()).value_or("").find('/') != std::string::npos; }))
            << manager->Output();
        std::string address = *ReadBytes(Address());
        address.pop_back();
        program = std::make_unique<e2e::Program>(
            root.Path(), std::map<std::string, std::string> { { "SESSION_MANAGER", address }, { "ICEAUTHORITY", Authority() } });
        mainWindow = program->WaitForWindow();
        ASSERT_FALSE(mainWindow.empty()) << program->Output();
        auto copier = e2e::CopyOnce("https://session.example/a\n");
        ASSERT_EQ(copier->Wait(), 0) << "the program did not take the copied text";
        ASSERT_TRUE(WaitUntil([&] { return RecordedList(root.Path()).has_value(); }));
    }

    void TearDown() override
    {
        if (!manager)
            return;
        pid_t pid = manager->Pid();
        bool ended = !manager->Running();
        manager.reset();
        // A session manager that had to be killed leaves its socket behind.
        if (!ended)
            fs::remove("/tmp/.ICE-unix/" + std::to_string(pid));
    }

    std::string Home() const { return root / "home"; }
    std::string Address() const { return root / "address"; }
    std::string Authority() const { return root / "iceauthority"; }

    // xsm's Shutdown, With Checkpoint, a session name, and Shutdown in its
    // dialog; returns the question the program then asks.
    std::string ShutDown()
    {
        std::string xsm = FindWindow("xsm: .*");
        EXPECT_FALSE(xsm.empty());
        X("mousemove --window " + xsm + " 140 37 mousedown 1 sleep 0.4 mousemove --window " + xsm
            + " 150 57 sleep 0.3 mouseup 1");
        std::string dialog = FindWindow("Shutdown");
        EXPECT_FALSE(dialog.empty());
        X("mousemove --window " + dialog + " 100 14 click 1 windowfocus " + dialog + " sleep 0.2 type t");
        X("mousemove --window " + dialog + " 36 108 sleep 0.2 click 1");
        return FindWindow("Linkweir", mainWindow);
    }

    e2e::TempDir root;
    std::unique_ptr<e2e::Process> manager;
    std::unique_ptr<e2e::Program> program;
    std::string mainWindow;
};

TEST_F(SessionEnd, YesAtTheOneQuestionEndsTheSessionAndTheProgramWithZero)
{
    std::string question = ShutDown();
    ASSERT_FALSE(question.empty()) << "no question came";
    X("windowfocus " + question + " sleep 0.2 key --window " + question + " alt+y");

    EXPECT_EQ(program->Wait(), 0) << program->Ending() << "\n" << program->Output();
    EXPECT_EQ(manager->Wait(), 0) << "the session did not end: " << manager->Output();
    EXPECT_EQ(RecordedList(root.Path()), std::nullopt) << "the list the user let go came back";
}

TEST_F(SessionEnd, NoCancelsTheShutdownAndTheProgramGoesOnWithItsList)
{
    std::string question = ShutDown();
    ASSERT_FALSE(question.empty()) << "no question came";
    X("windowfocus " + question + " sleep 0.2 key --window " + question + " alt+n");

    // The session goes on, and the program with its list.
    EXPECT_TRUE(StaysFalseFor([&] { return !program->Running() || !manager->Running(); }, std::chrono::seconds(2)));
    EXPECT_EQ(RecordedList(root.Path()), std::vector<std::string> { "https://session.example/a" });
    EXPECT_TRUE(program->Running()) << program->Ending();

    // Given back, not left waiting: xsm says the program did not save, and
    // after its OK the next shutdown asks again, and a Yes ends it.
    std::string failure = FindWindow("Save Failure");
    ASSERT_FALSE(failure.empty()) << "the session manager was not given the shutdown back";
    X("mousemove --window " + failure + " 15 71 sleep 0.2 click 1");
    std::string again = ShutDown();
    ASSERT_FALSE(again.empty()) << "no question came the second time";
    X("windowfocus " + again + " sleep 0.2 key --window " + again + " alt+y");
    EXPECT_EQ(program->Wait(), 0) << program->Ending() << "\n" << program->Output();
    EXPECT_EQ(manager->Wait(), 0) << manager->Output();
}

} // namespace
