// What the file calls do on Windows beyond what tests/platform/file_test.cpp
// asks of every system: names the system could not be given, and names as
// Windows resolves them.

#include "platform/file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Not UTF-8: no name the system could be given. Said so, not taken for a
// missing file, so that a save to it is not taken for one to make.
TEST(WindowsFileCalls, ANameThatIsNotUtf8IsRefused)
{
    TempDir temp;
    std::string name = temp / "bad\xff.htm";
    OFSTRUCT info;
    EXPECT_EQ(OpenFile(name.c_str(), &info, OF_CREATE, {}), HFILE_ERROR);
    EXPECT_EQ(info.nErrCode, EINVAL);
    EXPECT_EQ(OpenFile(name.c_str(), &info, OF_READWRITE), HFILE_ERROR);
    EXPECT_EQ(info.nErrCode, EINVAL);
}

TEST(WindowsFileCalls, FullPathAndFileNamesAsWindowsReadsThem)
{
    TempDir temp;
    fs::path before = fs::current_path();
    fs::current_path(fs::u8path(temp.Path()));
    EXPECT_EQ(FullPath("marks.htm"), temp / "marks.htm");
    EXPECT_EQ(FullPath(".\\sub\\..\\marks.htm"), temp / "marks.htm");
    EXPECT_EQ(FullPath("C:\\as\\it\\is.htm"), "C:\\as\\it\\is.htm");
    EXPECT_EQ(FullPath(""), "");

    EXPECT_EQ(FileNameStart("C:\\a\\b.htm"), 5u);
    EXPECT_EQ(FileNameStart("C:/a/b.htm"), 5u);
    EXPECT_EQ(FileNameStart("C:b.htm"), 2u);
    EXPECT_EQ(FileNameStart("b.htm"), 0u);
    fs::current_path(before);
}

}
