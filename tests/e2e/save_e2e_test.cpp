// The built program on the real X server: addresses copied by another
// process, a bookmark file named in the file box and saved with the
// keyboard, and the name still offered by the file box after a restart.

#include "e2e/e2e_support.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

bool FileHolds(const std::string& path, const std::string& bytes)
{
    return WaitUntil([&] { return ReadBytes(path) == bytes; });
}

}

TEST(SaveEndToEnd, CopiedAddressesGoToTheTypedFileWhichTheNextRunRemembers)
{
    SKIP_WITHOUT_X_SERVER();
    e2e::TempDir root;
    const std::string file = root / "bookmarks.htm";
    const std::string block =
        "<HR>\r\n"
        "<DT><A HREF=\"http://two.example/b?x=1&amp;y=2\">http://two.example/b?x=1&amp;y=2</A>\r\n"
        "<DT><A HREF=\"https://one.example/a\">https://one.example/a</A>\r\n";

    // Nothing to catch at start-up.
    e2e::CopyText("no address here\n");
    {
        e2e::Program program(root.Path());
        std::string window = program.WaitForWindow();
        ASSERT_FALSE(window.empty()) << program.Output();

        // The copier serves one transfer and quits; once it has, the program
        // has the text, and the keys that save come after it.
        auto copier = e2e::CopyOnce("https://one.example/a\nhttp://two.example/b?x=1&y=2\n");
        ASSERT_EQ(copier->Wait(), 0) << "the program did not take the copied text";
        // Typed as a name in the program's current directory: the file box
        // takes no more than it shows, which a long TMPDIR would overflow.
        e2e::Key(window, "alt+t");
        e2e::TypeText(window, "bookmarks.htm");
        e2e::Key(window, "alt+s");

        ASSERT_TRUE(FileHolds(file, block)) << ReadBytes(file).value_or("(no file)");
        // Everything is saved, so Exit asks nothing.
        e2e::Key(window, "alt+x");
        EXPECT_EQ(program.Wait(), 0) << program.Output();
    }
    EXPECT_EQ(ReadBytes(e2e::Program::ConfigHome(root.Path()) + "/linkweir.ini"), "[dirs]\nEntry1=" + file + "\n");

    e2e::CopyText("still no address\n");
    e2e::Program program(root.Path());
    std::string window = program.WaitForWindow();
    ASSERT_FALSE(window.empty()) << program.Output();
    // The file box starts empty; its list's first name is the file, and
    // saving the empty list there adds a rule line to it.
    e2e::Key(window, "alt+t");
    e2e::Key(window, "Down");
    e2e::Key(window, "alt+s");

    EXPECT_TRUE(FileHolds(file, block + "<HR>\r\n")) << ReadBytes(file).value_or("(no file)");
    e2e::Key(window, "alt+x");
    EXPECT_EQ(program.Wait(), 0) << program.Output();
}
