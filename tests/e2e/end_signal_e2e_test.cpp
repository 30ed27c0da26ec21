// The built program ended by SIGTERM or SIGHUP, as a desktop ends what
// runs at logout: it ends at once, its list kept in its record, and the
// next start has the list back.

#include "e2e/e2e_support.h"
#include "entries/list_record.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

namespace {

std::optional<std::vector<std::string>> RecordedList(const std::string& root)
{
    std::optional<std::string> bytes = ReadBytes(e2e::Program::ConfigHome(root) + "/linkweir.list");
    std::optional<ListRecordContents> contents = bytes ? ReadListRecord(*bytes) : std::nullopt;
    return contents ? std::optional(contents->entries) : std::nullopt;
}

class EndSignal : public testing::TestWithParam<int> { };

TEST_P(EndSignal, EndsAtOnceWithTheListKeptForTheNextStart)
{
    SKIP_WITHOUT_X_SERVER();
    e2e::TempDir root;
    const std::vector<std::string> caught = { "https://one.example/a", "https://two.example/b" };
    e2e::CopyText("no address here\n");
    {
        e2e::Program program(root.Path());
        ASSERT_FALSE(program.WaitForWindow().empty()) << program.Output();
        auto copier = e2e::CopyOnce("https://two.example/b\nhttps://one.example/a\n");
        ASSERT_EQ(copier->Wait(), 0) << "the program did not take the copied text";
        ASSERT_TRUE(WaitUntil([&] { return RecordedList(root.Path()) == caught; }));

        ASSERT_EQ(kill(program.Pid(), GetParam()), 0);
        program.Wait();
        EXPECT_FALSE(program.Running()) << program.Ending();
    }
    EXPECT_EQ(RecordedList(root.Path()), caught);

    // The next start takes the list up; ended the same way, it keeps it again.
    e2e::Program next(root.Path());
    ASSERT_FALSE(next.WaitForWindow().empty()) << next.Output();
    ASSERT_EQ(kill(next.Pid(), GetParam()), 0);
    next.Wait();
    EXPECT_FALSE(next.Running()) << next.Ending();
    EXPECT_EQ(RecordedList(root.Path()), caught);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignal, testing::Values(SIGTERM, SIGHUP),
    [](const testing::TestParamInfo<int>& info) { return info.param == SIGTERM ? "Term" : "Hangup"; });

} // namespace
