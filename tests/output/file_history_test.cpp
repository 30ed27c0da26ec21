/*
 * These tests run the program's main window against a settings file of their own and check two
 * things after a step: the names in its file box and the exact bytes of linkweir.ini. A test
 * usually writes the file first and then calls Start, because the names are read while the window
 * starts up. Add then goes through the window's history object, and Items, EditText and Ini read
 * back what became of the box and the file. Loading sorts the names while adding puts a name on
 * top, so the same names can stand in another order after a restart. The larger sets of cases are
 * tables, run through the parameterised suites.
 */
#include "output/file_history.h"
#include "output/output_support.h"
#include "support/fixtures.h"
#include "window/main_dlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace output_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using Names = std::vector<std::string>;

// The zero keeps string order equal to number order for 0 to 99: Numbered(2) is /bm/n02.htm and
// sorts before /bm/n10.htm, which a plain n2 would not.
std::string Numbered(int n)
{
    return "/bm/n" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".htm";
}

// A [dirs] section holding `names` as Entry1, Entry2, ... in order.
std::string Section(const Names& names)
{
    // The header is written even for no names, so an empty list gives "[dirs]\n", not an empty
    // text. Names go in as they are, without escaping.
    std::string text = "[dirs]\n";
    for (size_t i = 0; i < names.size(); ++i)
        text += "Entry" + std::to_string(i + 1) + "=" + names[i] + "\n";
    return text;
}

// Keeps the order given, so it serves both for shuffled input and for the sorted list expected
// from it.
Names NumberedNames(std::initializer_list<int> numbers)
{
    Names names;
    for (int n : numbers)
        names.push_back(Numbered(n));
    return names;
}

class FileHistoryTest : public testing::Test {
protected:
    void SetUp() override { ClearClipboard(); }

    // The program's window as it starts up with the settings file as it is.
    void Start() { window = std::make_unique<MainWindow>(); }
    void Restart()
    {
        // The old window must be gone before the new one is made. Start alone would build the
        // second while the first still lived, since the assignment comes after the construction.
        window.reset();
        Start();
    }

    // Valid only after Start, as the pointer is null until then. The star gives the MainWindow,
    // whose own arrow leads on to the dialog.
    CComboBox& Box() const { return (*window)->m_comboFile; }
    void Add(const std::string& name) const { (*window)->m_pHistory->Add(name.c_str()); }

    // Reads the box from top to bottom without sorting, so comparisons check the order too.
    Names Items() const
    {
        Names items;
        for (int i = 0; i < Box().GetCount(); ++i) {
            CString item;
            Box().GetLBText(i, item);
            items.push_back(item.str());
        }
        return items;
    }
    std::string EditText() const { return Box().GetWindowText().str(); }
    std::optional<std::string> Ini() const { return ReadBytes(settings.IniPath()); }

    // Declared before the window so that XDG_CONFIG_HOME is already set when a window starts, and
    // is put back only after the window is destroyed.
    SettingsHome settings;
    std::unique_ptr<MainWindow> window;
};

struct LoadCase {
    const char* what;
    // With nullopt no file is written at all, which is not the same as an empty file.
    std::optional<std::string> ini;
    Names items;
};

// GoogleTest prints a parameter with this, so a failure shows the label rather than the fields.
std::ostream& operator<<(std::ostream& out, const LoadCase& c) { return out << c.what; }

class HistoryLoad : public FileHistoryTest, public testing::WithParamInterface<LoadCase> { };

TEST_P(HistoryLoad, StartUpShowsTheRememberedNamesSortedWithAnEmptyField)
{
    const LoadCase& c = GetParam();
    if (c.ini)
        WriteBytes(settings.IniPath(), *c.ini);

    Start();

    EXPECT_THAT(Items(), ElementsAreArray(c.items));
    EXPECT_EQ(EditText(), "");
    EXPECT_EQ(Box().GetCurSel(), CB_ERR);
    // Two nullopts compare equal, so this also checks that a start without a settings file does
    // not create one.
    EXPECT_EQ(Ini(), c.ini) << "reading must not write";
}

const std::string kLongName = "/" + std::string(300, 'l') + ".htm";
// PATH_MAX counts the terminating null, so the longest name has PATH_MAX - 1 characters: the slash
// and PATH_MAX - 2 more.
const std::string kLongestName = "/" + std::string(PATH_MAX - 2, 'x');

// In the gap case Entry3 is missing, so Entry4 is not reached. The old program's case shows that
// section and key names match in either letter case, and that sorting does not go by raw bytes:
// c:\a.htm comes before C:\WEB\LINKS.HTM although 'C' is the lower byte.
INSTANTIATE_TEST_SUITE_P(Sections, HistoryLoad, testing::Values(
    LoadCase { "no settings file", std::nullopt, {} },
    LoadCase { "other sections only", "[other]\nEntry1=/x.htm\n", {} },
    LoadCase { "a gap stops the reading", Section({ "/b.htm", "/a.htm" }) + "Entry4=/d.htm\n", { "/a.htm", "/b.htm" } },
    LoadCase { "an empty value stops the reading", "[dirs]\nEntry1=\nEntry2=/a.htm\n", {} },
    LoadCase { "more than eight are all loaded", Section(NumberedNames({ 12, 3, 11, 1, 10, 2, 9, 4, 8, 5, 7, 6 })),
        NumberedNames({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }) },
    LoadCase { "written by the old program", "[DIRS]\r\nentry1=C:\\WEB\\LINKS.HTM\r\nENTRY2=c:\\a.htm\r\n",
        { "c:\\a.htm", "C:\\WEB\\LINKS.HTM" } },
    // Blanks around keys and values do not count, as other tools put them.
    LoadCase { "written by other tools", "[ dirs ]\nEntry1 = /b.htm\n\tEntry2\t=\t/a b.htm \n", { "/a b.htm", "/b.htm" } },
    LoadCase { "lines ended by lone CRs", "[dirs]\rEntry1=/b.htm\rEntry2=/a.htm\r", { "/a.htm", "/b.htm" } },
    LoadCase { "long names come back whole", Section({ kLongName, kLongestName }), { kLongName, kLongestName } },
    LoadCase { "only a name beyond any path is cut", Section({ kLongestName + "zz" }), { kLongestName } }));

// `added` must hold at least one name, because the test compares the edit field with its last
// element.
struct AddCase {
    const char* what;
    Names loaded; // the section at start-up
    Names added;  // in this order
    Names items;  // the list afterwards, top first
};

std::ostream& operator<<(std::ostream& out, const AddCase& c) { return out << c.what; }

class HistoryAdd : public FileHistoryTest, public testing::WithParamInterface<AddCase> { };

// Names are dropped from the ninth place on, not from the end. With twelve loaded, /new.htm makes
// thirteen; it and n01 to n07 fill the first eight places, n08 and n09 go, and n10 to n12 stay.
// Adding /newer.htm then pushes n07 to the ninth place, so n07 and n10 go and ten are left.
TEST_P(HistoryAdd, PutsTheNameOnTopKeepsAtMostEightAndRewritesTheSection)
{
    const AddCase& c = GetParam();
    if (!c.loaded.empty())
        WriteBytes(settings.IniPath(), Section(c.loaded));
    Start();

    for (const std::string& name : c.added)
        Add(name);

    EXPECT_THAT(Items(), ElementsAreArray(c.items));
    EXPECT_EQ(EditText(), c.added.back());
    // The file holds the names in the box's order, numbered from the top.
    EXPECT_EQ(Ini(), Section(c.items));
}

// "\x80" and "a" are separate literals because a hex escape takes every hex digit after it, and
// 'a' is one.
INSTANTIATE_TEST_SUITE_P(Lists, HistoryAdd, testing::Values(
    AddCase { "first save", {}, { "/a.htm" }, { "/a.htm" } },
    AddCase { "most recent first", {}, { "C:\\A.HTM", "C:\\B.HTM", "C:\\C.HTM" }, { "C:\\C.HTM", "C:\\B.HTM", "C:\\A.HTM" } },
    // A name saved to stands above the loaded ones even though it sorts after them.
    AddCase { "above the sorted ones", { "/b.htm", "/a.htm" }, { "/z.htm" }, { "/z.htm", "/a.htm", "/b.htm" } },
    AddCase { "again moves to the top", { "/a.htm", "/b.htm", "/c.htm" }, { "/c.htm" }, { "/c.htm", "/a.htm", "/b.htm" } },
    AddCase { "every copy goes", { "/x.htm", "/y.htm", "/x.htm" }, { "/x.htm" }, { "/x.htm", "/y.htm" } },
    AddCase { "letter case makes another name", { "/a.htm" }, { "/A.HTM" }, { "/A.HTM", "/a.htm" } },
    // The dropped one is the last in sorted order, not the oldest.
    AddCase { "ninth name", NumberedNames({ 8, 7, 6, 5, 4, 3, 2, 1 }), { "/new.htm" },
        { "/new.htm", Numbered(1), Numbered(2), Numbered(3), Numbered(4), Numbered(5), Numbered(6), Numbered(7) } },
    // Twelve plus one, less two: one save drops at most two.
    AddCase { "twelve to eleven", NumberedNames({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }), { "/new.htm" },
        { "/new.htm", Numbered(1), Numbered(2), Numbered(3), Numbered(4), Numbered(5), Numbered(6), Numbered(7),
            Numbered(10), Numbered(11), Numbered(12) } },
    AddCase { "eleven to ten", NumberedNames({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }), { "/new.htm", "/newer.htm" },
        { "/newer.htm", "/new.htm", Numbered(1), Numbered(2), Numbered(3), Numbered(4), Numbered(5), Numbered(6),
            Numbered(11), Numbered(12) } },
    // Names that agree far past the old 79-character limit are still two.
    AddCase { "long names compared whole", {}, { kLongName + "1", kLongName + "2", kLongName + "1" },
        { kLongName + "1", kLongName + "2" } },
    AddCase { "bytes from 0x80 up are no control characters", {}, { "\xc3\xa9/b.htm", "\x80" "a" },
        { "\x80" "a", "\xc3\xa9/b.htm" } }));

TEST_F(FileHistoryTest, NamesStartingWithAControlCharacterOrEmptyAreIgnored)
{
    const std::string before = "; kept as it is\n" + Section({ "/a.htm" });
    WriteBytes(settings.IniPath(), before);
    Start();
    // An accepted name replaces the text in the field, so "typed" still standing there shows that
    // the name was turned away.
    Box().SetWindowText("typed");

    // Covers both ends of the control range, 0x01 and 0x1f, and 0x7f beyond it. A leading blank
    // does not count as one.
    for (const char* name : { "", "\t/tab.htm", "\x01/x.htm", "\x1f/x.htm", "\x7f/x.htm", "\n/x.htm" }) {
        SCOPED_TRACE(testing::PrintToString(std::string(name)));
        Add(name);
        EXPECT_THAT(Items(), ElementsAre("/a.htm"));
        EXPECT_EQ(EditText(), "typed");
        EXPECT_EQ(Ini(), before);
    }
}

TEST_F(FileHistoryTest, NamesSurviveARestartInSortedOrder)
{
    Start();
    Add("/c.htm");
    Add("/a.htm");
    Add("/b.htm");

    // The file now lists b, a, c, the latest first; the sorted order comes from the loading.
    Restart();

    EXPECT_THAT(Items(), ElementsAre("/a.htm", "/b.htm", "/c.htm"));
    EXPECT_EQ(EditText(), "");
}

TEST_F(FileHistoryTest, ARewriteLeavesEverythingOutsideItsSectionAlone)
{
    WriteBytes(settings.IniPath(),
        "; written by hand\n"
        "[other]\n"
        "Entry1=/not/ours.htm\n"
        "\n"
        "[dirs]\n"
        "Entry1=/old.htm\n"
        "Entry2=/older.htm\n"
        "Entry9=/stale.htm\n"
        "\n"
        "[more]\n"
        "x=1\n");
    Start();

    Add("/new.htm");

    // The section moves to the end of the file behind one blank line, instead of being changed in
    // place. Entry9 lay beyond a gap and was not loaded, so it disappears with the old section.
    EXPECT_EQ(Ini(),
        "; written by hand\n"
        "[other]\n"
        "Entry1=/not/ours.htm\n"
        "\n"
        "[more]\n"
        "x=1\n"
        "\n"
        "[dirs]\n"
        "Entry1=/new.htm\n"
        "Entry2=/old.htm\n"
        "Entry3=/older.htm\n");
}

// Such a name cannot be kept in the file; it must not cost the names after it.
TEST_F(FileHistoryTest, ANameWithALineBreakLeavesNoGapInTheSection)
{
    WriteBytes(settings.IniPath(), Section({ "/a.htm", "/b.htm" }));
    Start();

    Add("/line\nbreak.htm");

    EXPECT_THAT(Items(), ElementsAre("/line\nbreak.htm", "/a.htm", "/b.htm"));
    // Numbers are given to the names that are written, so /a.htm is Entry1. Had the top name used
    // up that number, the next start would stop at the gap and load nothing.
    EXPECT_EQ(Ini(), Section({ "/a.htm", "/b.htm" }));
}

// Blanks around a value are dropped on reading, so "/b.htm " would come back from the file as
// another name, "/b.htm".
TEST_F(FileHistoryTest, ANameWithBlanksAtAnEndIsKeptInTheBoxOnly)
{
    WriteBytes(settings.IniPath(), Section({ "/a.htm" }));
    Start();

    Add("/b.htm ");
    Add(" /c.htm");

    EXPECT_THAT(Items(), ElementsAre(" /c.htm", "/b.htm ", "/a.htm"));
    EXPECT_EQ(Ini(), Section({ "/a.htm" }));
}

struct LineEndCase {
    const char* what;
    std::string before;
    std::string after; // once /new.htm is added
};

std::ostream& operator<<(std::ostream& out, const LineEndCase& c) { return out << c.what; }

class HistoryLineEnds : public FileHistoryTest, public testing::WithParamInterface<LineEndCase> { };

TEST_P(HistoryLineEnds, TheFileKeepsItsOwnLineEnds)
{
    const LineEndCase& c = GetParam();
    WriteBytes(settings.IniPath(), c.before);
    Start();

    Add("/new.htm");

    EXPECT_EQ(Ini(), c.after);
}

// A blank line goes before the section unless the section is all there is. After a last line
// ending in a lone CR that blank line is written as CR LF: a bare LF would join the CR into a
// single line end and leave no blank line.
INSTANTIATE_TEST_SUITE_P(Files, HistoryLineEnds, testing::Values(
    LineEndCase { "CR LF, the section alone", "[dirs]\r\n", "[dirs]\r\nEntry1=/new.htm\r\n" },
    LineEndCase { "CR LF, with a name", "[dirs]\r\nEntry1=/a.htm\r\n", "[dirs]\r\nEntry1=/new.htm\r\nEntry2=/a.htm\r\n" },
    LineEndCase { "CR LF, other sections first", "; mine\r\n[x]\r\nk=v\r\n[dirs]\r\nEntry1=/a.htm\r\n",
        "; mine\r\n[x]\r\nk=v\r\n\r\n[dirs]\r\nEntry1=/new.htm\r\nEntry2=/a.htm\r\n" },
    LineEndCase { "a last line ending in a lone CR", "[x]\nk=v\r", "[x]\nk=v\r\r\n[dirs]\nEntry1=/new.htm\n" },
    LineEndCase { "lone CRs throughout", "[x]\rk=v\r[dirs]\rEntry1=/a.htm\r",
        "[x]\rk=v\r\r[dirs]\rEntry1=/new.htm\rEntry2=/a.htm\r" }));

// The names are written in one piece: when the file cannot be written whole,
// it keeps every old name, not the first of the new ones.
TEST_F(FileHistoryTest, AFailedRewriteKeepsTheOldSectionWhole)
{
    const std::string before = Section(NumberedNames({ 1, 2, 3, 4, 5, 6, 7, 8 }));
    WriteBytes(settings.IniPath(), before);
    Start();

    {
        // The old section is 159 bytes and the new one 156, as /new.htm is three characters
        // shorter than the name it pushes out. A limit just under the old size would let the
        // rewrite through; 20 less, 139, stops it. The block lifts the limit again before the
        // checks.
        FileSizeLimit limit(before.size() - 20);
        ASSERT_TRUE(limit.Set());
        Add("/new.htm");
    }

    EXPECT_EQ(Ini(), before);
    // The box takes the name even though the file could not.
    EXPECT_EQ(Items().front(), "/new.htm");
    EXPECT_EQ(std::filesystem::directory_iterator(std::filesystem::path(settings.IniPath()).parent_path())->path(),
        settings.IniPath());
}

TEST_F(FileHistoryTest, StartUpRemovesWhatAnInterruptedRewriteLeft)
{
    const std::string dir = std::filesystem::path(settings.IniPath()).parent_path();
    WriteBytes(settings.IniPath(), Section({ "/a.htm" }));
    // A half-written copy, named as the settings file plus ".tmp-" and six characters. The backup
    // next to it has another ending and must survive.
    WriteBytes(settings.IniPath() + ".tmp-Xy12Zq", "[dirs]\nEntry1=/half");
    WriteBytes(dir + "/linkweir.ini.backup", "mine");

    Start();

    EXPECT_THAT(Items(), ElementsAre("/a.htm"));
    EXPECT_FALSE(std::filesystem::exists(settings.IniPath() + ".tmp-Xy12Zq"));
    EXPECT_EQ(ReadBytes(dir + "/linkweir.ini.backup"), "mine");
}

TEST_F(FileHistoryTest, LastNameRemovedLeavesNoSection)
{
    WriteBytes(settings.IniPath(), "[other]\nk=v\n" + Section({ "/a.htm" }));
    Start();
    // A second history on the window's own box, so Items shows what it removes.
    CFileHistory history("linkweir.ini", "dirs", &Box(), 8);

    // Remove returns how many entries it took out, and letter case must match.
    EXPECT_EQ(history.Remove("/A.HTM"), 0);
    EXPECT_EQ(history.Remove("/a.htm"), 1);
    EXPECT_EQ(history.Remove("/a.htm"), 0);
    history.Save();

    EXPECT_THAT(Items(), IsEmpty());
    // With no names left the header goes as well, rather than staying as an empty [dirs].
    EXPECT_EQ(Ini(), "[other]\nk=v\n");
}

} // namespace
