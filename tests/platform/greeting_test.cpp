// How a later copy reads what the running copy says: the greeting that
// names its windows, then the answer to a request, however the bytes are
// split on the way; and what it refuses to take for a greeting.

#include "platform/greeting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const std::string kLine = "linkweir-windows 1\n";

// Feeds `bytes` in pieces of `piece` bytes and returns the last state.
GreetingReader::State Feed(GreetingReader& reader, const std::string& bytes, size_t piece)
{
    GreetingReader::State state = GreetingReader::State::Waiting;
    for (size_t at = 0; at < bytes.size(); at += piece)
        state = reader.Take(std::string_view(bytes).substr(at, piece));
    return state;
}

TEST(Greeting, NamesOnlyTheWindowsARequestCanName)
{
    EXPECT_EQ(Greeting(kLine, { "Linkweir", "", "two\nlines", "About Linkweir" }), kLine + "Linkweir\nAbout Linkweir\n\n");
    EXPECT_EQ(Greeting(kLine, {}), kLine + "\n");
}

TEST(GreetingReader, ReadsTheGreetingAndTheAnswerHoweverTheyAreSplit)
{
    const std::string greeting = Greeting(kLine, { "Linkweir", "About Linkweir" });
    for (size_t piece : { size_t(1), size_t(2), size_t(7), greeting.size() }) {
        SCOPED_TRACE(piece);
        GreetingReader reader(kLine);
        EXPECT_EQ(Feed(reader, greeting, piece), GreetingReader::State::Greeted);
        EXPECT_THAT(reader.Captions(), ElementsAre("Linkweir", "About Linkweir"));
        EXPECT_EQ(Feed(reader, "done\n", piece), GreetingReader::State::Answered);
        EXPECT_EQ(reader.Answer(), "done");
        EXPECT_EQ(reader.Take("none\n"), GreetingReader::State::Answered);
        EXPECT_EQ(reader.Answer(), "done");
    }

    GreetingReader noWindows(kLine);
    EXPECT_EQ(noWindows.Take(kLine + "\n" + "none\n"), GreetingReader::State::Answered);
    EXPECT_THAT(noWindows.Captions(), IsEmpty());
    EXPECT_EQ(noWindows.Answer(), "none");
}

TEST(GreetingReader, RefusesWhatIsNotTheRunningCopysGreeting)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        { "another program", "otherprog-windows 1\nLinkweir\n\n" },
        { "another version", "linkweir-windows 2\nLinkweir\n\n" },
        { "no greeting line", "Linkweir\n\n" },
        { "endless captions", kLine + std::string(kMostGreetingBytes, 'x') },
        { "too long a greeting", kLine + std::string(kMostGreetingBytes, 'x') + "\n\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GreetingReader reader(kLine);
        EXPECT_EQ(Feed(reader, c.bytes, 3), GreetingReader::State::Refused);
        EXPECT_EQ(reader.Take(kLine + "\n"), GreetingReader::State::Refused) << "a refusal is final";
        EXPECT_THAT(reader.Captions(), IsEmpty());
    }

    // What follows a greeting does not count towards its length.
    GreetingReader longAnswer(kLine);
    EXPECT_EQ(longAnswer.Take(kLine + "Linkweir\n\n" + std::string(kMostGreetingBytes, 'x')), GreetingReader::State::Greeted);

    GreetingReader unfinished(kLine);
    EXPECT_EQ(unfinished.Take(kLine + "Linkweir\n"), GreetingReader::State::Waiting);
    EXPECT_THAT(unfinished.Captions(), IsEmpty());
}

}
