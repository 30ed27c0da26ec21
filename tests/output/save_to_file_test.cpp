/*
 * Drives the main window's Save through its widgets and compares what it leaves behind: the bytes
 * of the bookmark file, the waiting list, the saved flag, the description box, the history of
 * names, the settings file and the message boxes. A test fills the window with Catch, types a name
 * or sets the file dialog's answer, presses Save and ends in ExpectSaved or ExpectKept. Failures
 * are real refusals by the file system, a limit on file size, or allocations refused by the
 * operators below. Those operators replace the global ones for the whole test program, so a limit
 * must be lifted before the results are examined.
 */
#include "output/output_support.h"
#include "platform/file_dialog.h"
#include "support/fixtures.h"
#include "support/unprivileged.h"
#include "window/main_dlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// While below SIZE_MAX, every allocation of at least this many bytes fails:
// a memory without room for what a save needs, without filling a real one.
static std::atomic<size_t> g_failAllocationsFrom = SIZE_MAX;

void* operator new(size_t size)
{
    // The idle value SIZE_MAX lets ordinary requests pass. It is a constant initializer, so
    // allocations made by other static initializers already see it.
    if (size >= g_failAllocationsFrom)
        throw std::bad_alloc();
    // malloc may answer a request for zero bytes with null, which would look like a lack of memory
    // here; new has to return a pointer even then, hence at least one byte.
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}
// Memory comes from malloc above, so each form of delete has to end in free; leaving one form to
// the library could pair malloc with another allocator.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
// The other forms go through the one above themselves rather than trust the
// library's to: a sanitizer's runtime has forms of its own.
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    // The function is noexcept: a bad_alloc that got out of it would end the program instead of
    // giving the caller its null.
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& nothrow) noexcept { return operator new(size, nothrow); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }
// The nothrow forms of delete are called by the language itself, when a constructor throws inside
// a new (std::nothrow) expression.
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace {

using namespace output_test;

// Holds the allocation limit for one scope, so that it is lifted even when a fatal assertion
// leaves the scope early. The destructor sets SIZE_MAX and not the previous limit, so an inner
// object would also end the limit of an outer one.
class FailingAllocations {
public:
    explicit FailingAllocations(size_t from) { g_failAllocationsFrom = from; }
    ~FailingAllocations() { g_failAllocationsFrom = SIZE_MAX; }
};
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using Entries = std::vector<std::string>;

// The main window on screen and active; the file name is typed into the
// file box and Save is clicked, as a user would.
class SaveTest : public OnScreenMainWindow {
protected:
    void Add(const Entries& entries) const
    {
        // A negative index means the entry was not added. The assertion leaves this helper but not
        // the test that called it, which goes on with a shorter list.
        for (const std::string& entry : entries)
            ASSERT_GE(Dlg().m_listUrls.AddString(entry.c_str()), 0);
    }
    // What catching would leave: entries waiting, and a description typed
    // but not attached.
    void Catch(const Entries& entries) const
    {
        Add(entries);
        // Set to the opposite of what a save should leave, so that ExpectSaved can't pass on a
        // value that was there before. The description below serves the same end, and ExpectKept
        // compares it word for word.
        Dlg().m_bSaved = FALSE;
        Dlg().m_editDesc.SetWindowText("typed, not attached");
    }
    void TypeFileName(const std::string& name) const
    {
        // The key clicks add to what the box holds, so a name from an earlier save has to go
        // first.
        FileField()->clear();
        QTest::keyClicks(FileField(), QString::fromStdString(name));
        // Typing stops at the field's right edge.
        EXPECT_EQ(FileField()->text().toStdString(), name) << "a shorter temporary directory is needed";
    }
    // The tests look at the results as soon as this returns, so they rely on the whole save
    // running inside the click.
    void PressSave() const { QTest::mouseClick(WidgetOf<QPushButton>(Dlg().GetDlgItemHandle(IDOK)), Qt::LeftButton); }

    // Index 0 is the name used last. Tests that expect an empty history check GetCount instead, as
    // there is no entry 0 to read.
    std::string TopOfHistory() const
    {
        CString top;
        Dlg().m_comboFile.GetLBText(0, top);
        return top.str();
    }
    std::string DescriptionBox() const { return Dlg().m_editDesc.GetWindowText().str(); }

    void ExpectSaved() const
    {
        EXPECT_THAT(ListEntries(Dlg()), IsEmpty());
        EXPECT_TRUE(Dlg().m_bSaved);
        EXPECT_EQ(DescriptionBox(), "");
    }
    // The order counts too: entries must be given as the sorted list holds them, not as they were
    // added.
    void ExpectKept(const Entries& entries) const
    {
        EXPECT_THAT(ListEntries(Dlg()), ElementsAreArray(entries));
        EXPECT_FALSE(Dlg().m_bSaved);
        EXPECT_EQ(DescriptionBox(), "typed, not attached");
    }

    // Members are destroyed in reverse order, so this one outlives the temporary directory and the
    // settings.
    CurrentDirectory cwd; // a chosen file moves it
    // Tests compare the settings file as a whole, with the name as Entry1, so it has to start out
    // without entries.
    SettingsHome settings;
    TempDir dir;
    MessageBoxRecorder boxes;
};

TEST_F(SaveTest, TwoSavesAppendTwoBlocksToANewFile)
{
    const std::string file = dir / "bookmarks.htm";
    // Added out of order, a2 before a1, while the file below has them sorted. The a1 entry is
    // already a finished line and is written as it stands; a bare address becomes a link with
    // itself as the text.
    Catch({ "http://a2.example/", "<DT><A HREF=\"http://a1.example/\">Docs </A>", "http://a3.example/" });
    TypeFileName(file);

    PressSave();

    EXPECT_EQ(ReadBytes(file),
        "<HR>\r\n"
        "<DT><A HREF=\"http://a1.example/\">Docs </A>\r\n"
        "<DT><A HREF=\"http://a2.example/\">http://a2.example/</A>\r\n"
        "<DT><A HREF=\"http://a3.example/\">http://a3.example/</A>\r\n");
    ExpectSaved();
    EXPECT_EQ(FileField()->text().toStdString(), file);
    EXPECT_EQ(TopOfHistory(), file);
    EXPECT_EQ(ReadBytes(settings.IniPath()), "[dirs]\nEntry1=" + file + "\n");

    // The name is not typed again: the second save takes it from the box, where the first one left
    // it. The second block holds a4 alone because the first save emptied the list.
    Catch({ "http://a4.example/" });
    PressSave();

    EXPECT_EQ(ReadBytes(file),
        "<HR>\r\n"
        "<DT><A HREF=\"http://a1.example/\">Docs </A>\r\n"
        "<DT><A HREF=\"http://a2.example/\">http://a2.example/</A>\r\n"
        "<DT><A HREF=\"http://a3.example/\">http://a3.example/</A>\r\n"
        "<HR>\r\n"
        "<DT><A HREF=\"http://a4.example/\">http://a4.example/</A>\r\n");
    ExpectSaved();
    EXPECT_THAT(boxes.Texts(), IsEmpty());
}

struct AppendCase {
    const char* what;
    std::optional<std::string> before; // no value: the file does not exist
    Entries entries;
    // What the save adds, without the bytes that were there before.
    std::string block;
};

// The test framework prints a parameter through this operator, found because it shares the type's
// namespace; without it a failure would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const AppendCase& c) { return out << c.what; }

class SaveAppends : public SaveTest, public testing::WithParamInterface<AppendCase> { };

TEST_P(SaveAppends, OneBlockFollowsTheLastByteOfTheFile)
{
    const AppendCase& c = GetParam();
    const std::string file = dir / "b.htm";
    // No value and an empty string are different starts, a missing file and a file of zero bytes,
    // yet both must end as the block alone.
    if (c.before)
        WriteBytes(file, *c.before);
    Catch(c.entries);
    TypeFileName(file);

    PressSave();

    // Nothing is put between old and new bytes: a file ending in "<DL>" goes on as "<DL><HR>" on
    // the same line.
    EXPECT_EQ(ReadBytes(file), c.before.value_or("") + c.block);
    ExpectSaved();
    EXPECT_THAT(boxes.Texts(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Files, SaveAppends, testing::Values(
    AppendCase { "empty list into a new file", std::nullopt, {}, "<HR>\r\n" },
    AppendCase { "empty list after an earlier block", "<HR>\r\n", {}, "<HR>\r\n" },
    AppendCase { "empty file", "", { "s://h/p" }, "<HR>\r\n<DT><A HREF=\"s://h/p\">s://h/p</A>\r\n" },
    AppendCase { "last byte not a line end", "<HTML><BODY>\n<DL>", { "s://h/p" },
        "<HR>\r\n<DT><A HREF=\"s://h/p\">s://h/p</A>\r\n" },
    AppendCase { "content of other programs kept", std::string("\xef\xbb\xbf<p>\0\xff\r\n", 9), { "s://h/p" },
        "<HR>\r\n<DT><A HREF=\"s://h/p\">s://h/p</A>\r\n" },
    // One entry of every kind, in the list's sorted order.
    AppendCase { "every kind of line", "x",
        { "s://h/?a=1&b=\"x\"", "<DT><A HREF=\"s://h/d\">Desc \xe9 </A>", "<s://h/p>", "abc>", "s://h/a>b", "s://h/\xff\xc3(" },
        "<HR>\r\n"
        "<DT><A HREF=\"s://h/d\">Desc \xe9 </A>\r\n"
        "<s://h/p>\r\n"
        "<DT><A HREF=\"abc>\">abc> </A>\r\n"
        "<DT><A HREF=\"s://h/?a=1&amp;b=&quot;x&quot;\">s://h/?a=1&amp;b=&quot;x&quot;</A>\r\n"
        "<DT><A HREF=\"s://h/a>b\">b</A>\r\n"
        "<DT><A HREF=\"s://h/\xff\xc3(\">s://h/\xff\xc3(</A>\r\n" }));

struct OpenErrorCase {
    const char* what;
    const char* name;     // inside the test's directory
    bool readOnlyFile;    // the name is a file without write permission
};

std::ostream& operator<<(std::ostream& out, const OpenErrorCase& c) { return out << c.what; }

class SaveOpenError : public SaveTest, public testing::WithParamInterface<OpenErrorCase> { };

TEST_P(SaveOpenError, KeepsTheListAndRemembersTheName)
{
    const OpenErrorCase& c = GetParam();
    const std::string file = dir / c.name;
    if (c.readOnlyFile) {
        // Root may write to a file whatever its mode says, so the open would succeed and the case
        // would test nothing.
        ASSERT_UNPRIVILEGED();
        WriteBytes(file, "old\n");
        chmod(file.c_str(), 0444);
    }
    // The case's name decides this: a new case for a directory has to be called "folder" or be
    // added here and in the check at the end.
    if (std::string(c.name) == "folder")
        std::filesystem::create_directory(file);
    Catch({ "s://h/1", "s://h/2" });
    TypeFileName(file);

    PressSave();

    // Fatal, because the next lines index the first box and would read past an empty list.
    ASSERT_THAT(boxes.Texts(), ElementsAre("File Open Error"));
    EXPECT_EQ(boxes.Boxes()[0].caption, "Linkweir");
    EXPECT_EQ(boxes.Boxes()[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes.Boxes()[0].owner, window->Handle());
    ExpectKept({ "s://h/1", "s://h/2" });
    // The name enters the history and the settings although the file could not be opened.
    EXPECT_EQ(TopOfHistory(), file);
    EXPECT_EQ(FileField()->text().toStdString(), file);
    EXPECT_EQ(ReadBytes(settings.IniPath()), "[dirs]\nEntry1=" + file + "\n");
    if (c.readOnlyFile) {
        EXPECT_EQ(ReadBytes(file), "old\n");
    } else if (std::string(c.name) != "folder") {
        // The missing folder must not have been created on the way to the failed open.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(file).parent_path()));
    }
}

INSTANTIATE_TEST_SUITE_P(Names, SaveOpenError, testing::Values(
    OpenErrorCase { "missing directory", "missing/b.htm", false },
    OpenErrorCase { "a directory", "folder", false }));
// A separate prefix lets a test filter leave this case out where the tests run as root.
INSTANTIATE_TEST_SUITE_P(Unprivileged, SaveOpenError, testing::Values(
    OpenErrorCase { "read-only file", "readonly.htm", true }));

struct ControlCharacterCase {
    const char* what;
    const char* name;
};

std::ostream& operator<<(std::ostream& out, const ControlCharacterCase& c) { return out << c.what; }

class SaveControlCharacterName : public SaveTest, public testing::WithParamInterface<ControlCharacterCase> { };

// A name pasted with a control character in it (a tab from a table, say) is
// refused as it stands: it is not made a full path, which would hide the
// character from the history, and nothing is written anywhere.
TEST_P(SaveControlCharacterName, IsRefusedBeforeItIsRemembered)
{
    // The names are relative, so a file written by mistake would land in this directory, where the
    // last check finds it.
    CurrentDirectory here(dir.Path());
    Catch({ "s://h/1" });
    // Set directly, as a paste would bring it in; a typed tab would not arrive as text.
    FileField()->setText(QString::fromUtf8(GetParam().name));

    PressSave();

    EXPECT_THAT(boxes.Texts(), ElementsAre("File Open Error"));
    ExpectKept({ "s://h/1" });
    EXPECT_EQ(Dlg().m_comboFile.GetCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(settings.IniPath()));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// The literal after \x01 is split because a hex escape takes all the hex digits that follow, and
// the 'b' of "bookmarks" is one.
INSTANTIATE_TEST_SUITE_P(Names, SaveControlCharacterName, testing::Values(
    ControlCharacterCase { "a tab first", "\tbookmarks.htm" },
    ControlCharacterCase { "the first control character first", "\x01" "bookmarks.htm" },
    ControlCharacterCase { "a tab inside", "book\tmarks.htm" },
    ControlCharacterCase { "a delete last", "bookmarks.htm\x7f" },
    ControlCharacterCase { "an escape in a folder's name", "sub\x1b/b.htm" }));

// The parameter is the number of bytes the file may still grow.
class SaveWriteError : public SaveTest, public testing::WithParamInterface<int> { };

// A block that does not reach the disk whole must not cost the entries: the
// file goes back to what it was and the list waits for another try.
TEST_P(SaveWriteError, PutsTheFileBackAndKeepsTheList)
{
    const int room = GetParam();
    const std::string file = dir / "full.htm";
    const std::string before = std::string(1000, 'o') + "\r\n";
    WriteBytes(file, before);
    Catch({ "s://h/1", "s://h/2" });
    TypeFileName(file);

    {
        // The file holds 1002 bytes, so the limits are 1002 and 1012. The ten bytes of the second
        // case take "<HR>\r\n" and "<DT>", which leaves a torn line that the save has to cut off
        // again.
        FileSizeLimit limit(before.size() + static_cast<size_t>(room));
        // Without the limit the save would succeed and the checks below would fail for the wrong
        // reason.
        ASSERT_TRUE(limit.Set());
        PressSave();
    }

    EXPECT_THAT(boxes.Texts(), ElementsAre("File Write Error"));
    EXPECT_EQ(ReadBytes(file), before);
    ExpectKept({ "s://h/1", "s://h/2" });
    EXPECT_EQ(TopOfHistory(), file);
    EXPECT_EQ(ReadBytes(settings.IniPath()), "[dirs]\nEntry1=" + file + "\n");

    // The limit ended with its scope, so the same list and name now go through with nothing
    // entered again.
    PressSave();

    EXPECT_EQ(ReadBytes(file), before + "<HR>\r\n"
        "<DT><A HREF=\"s://h/1\">s://h/1</A>\r\n"
        "<DT><A HREF=\"s://h/2\">s://h/2</A>\r\n");
    ExpectSaved();
}

// No room at all, and room for only a part of the block (a short write).
INSTANTIATE_TEST_SUITE_P(Room, SaveWriteError, testing::Values(0, 10));

TEST_F(SaveTest, AWriteErrorLeavesNoNewFileBehind)
{
    const std::string file = dir / "new.htm";
    Catch({ "s://h/1" });
    TypeFileName(file);

    {
        FileSizeLimit limit(10);
        ASSERT_TRUE(limit.Set());
        PressSave();
    }

    EXPECT_THAT(boxes.Texts(), ElementsAre("File Write Error"));
    // Ten bytes would have fitted, so the save has to remove the file it began and not merely
    // empty it.
    EXPECT_FALSE(std::filesystem::exists(file));
    ExpectKept({ "s://h/1" });
}

// Where the memory has no room to build the block, the save stops before it
// writes anything, as when the disk has none.
TEST_F(SaveTest, ABlockThatCannotBeBuiltIsAWriteErrorAndKeepsTheList)
{
    const std::string file = dir / "b.htm";
    WriteBytes(file, "old\r\n");
    Catch({ "s://h/1", "s://h/2" });
    TypeFileName(file);

    {
        // Requests of 65536 bytes or more fail and smaller ones pass, so the window and its
        // message box still work. The test relies on the save asking for that much at once even
        // for two short entries.
        FailingAllocations noRoom(64 << 10);
        PressSave();
    }

    EXPECT_THAT(boxes.Texts(), ElementsAre("File Write Error"));
    EXPECT_EQ(ReadBytes(file), "old\r\n");
    ExpectKept({ "s://h/1", "s://h/2" });
    // The settings file stands alone in its directory, so no temporary file was left beside it.
    EXPECT_THAT(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(
                    std::filesystem::path(settings.IniPath()).parent_path()), {}),
        ElementsAre(settings.IniPath()));

    PressSave();

    EXPECT_EQ(ReadBytes(file), "old\r\n<HR>\r\n<DT><A HREF=\"s://h/1\">s://h/1</A>\r\n<DT><A HREF=\"s://h/2\">s://h/2</A>\r\n");
    ExpectSaved();
}

TEST_F(SaveTest, EmptyFileBoxAsksForAFileAndStopsWhenNoneIsChosen)
{
    int asked = 0;
    SetFileDialogAnswerer([&](const FileDialogRequest&) {
        ++asked;
        return std::optional<std::string>();
    });
    Catch({ "s://h/1" });

    PressSave();

    // One refusal ends the save; the dialog is not shown again.
    EXPECT_EQ(asked, 1);
    EXPECT_THAT(boxes.Texts(), ElementsAre("No File Selected.\nPlease select one."));
    ExpectKept({ "s://h/1" });
    EXPECT_EQ(Dlg().m_comboFile.GetCount(), 0);
    EXPECT_FALSE(ReadBytes(settings.IniPath()));
}

TEST_F(SaveTest, EmptyFileBoxSavesToTheChosenFile)
{
    const std::string file = dir / "chosen.htm";
    SetFileDialogAnswerer([&](const FileDialogRequest&) { return std::optional<std::string>(file); });
    Catch({ "s://h/1" });

    PressSave();

    EXPECT_EQ(ReadBytes(file), "<HR>\r\n<DT><A HREF=\"s://h/1\">s://h/1</A>\r\n");
    ExpectSaved();
    EXPECT_EQ(FileField()->text().toStdString(), file);
    EXPECT_EQ(TopOfHistory(), file);
    EXPECT_THAT(boxes.Texts(), IsEmpty());
}

struct RelativeCase {
    const char* typed;
    const char* file; // in the test directory
};

std::ostream& operator<<(std::ostream& out, const RelativeCase& c) { return out << c.typed; }

class SaveRelativeName : public SaveTest, public testing::WithParamInterface<RelativeCase> { };

// Taken in the current directory, and remembered and shown in full, so that
// the name still means the same file after the directory changes.
TEST_P(SaveRelativeName, IsTakenInTheCurrentDirectoryAndKeptAsAFullPath)
{
    const RelativeCase& c = GetParam();
    // The folder "sub" has to exist even for "sub/../up.htm", because the file system walks
    // through it to reach the file.
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_directory(dir / "elsewhere");
    const std::string full = dir / c.file;
    CurrentDirectory here(dir.Path());
    Catch({ "s://h/1" });
    TypeFileName(c.typed);

    PressSave();

    EXPECT_EQ(ReadBytes(full), "<HR>\r\n<DT><A HREF=\"s://h/1\">s://h/1</A>\r\n");
    EXPECT_EQ(TopOfHistory(), full);
    EXPECT_EQ(FileField()->text().toStdString(), full);
    EXPECT_EQ(ReadBytes(settings.IniPath()), "[dirs]\nEntry1=" + full + "\n");

    // The box now holds the full path. Had it kept the typed name, this save would have made a
    // second file in "elsewhere".
    CurrentDirectory moved(dir / "elsewhere");
    Catch({ "s://h/2" });
    PressSave();

    EXPECT_EQ(ReadBytes(full), "<HR>\r\n<DT><A HREF=\"s://h/1\">s://h/1</A>\r\n"
        "<HR>\r\n<DT><A HREF=\"s://h/2\">s://h/2</A>\r\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "elsewhere"));
    EXPECT_THAT(boxes.Texts(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Names, SaveRelativeName, testing::Values(
    RelativeCase { "relative.htm", "relative.htm" },
    RelativeCase { "./relative.htm", "relative.htm" },
    RelativeCase { "sub/./b.htm", "sub/b.htm" },
    // ".." stays: only the file system knows where it leads.
    RelativeCase { "sub/../up.htm", "sub/../up.htm" }));

} // namespace
