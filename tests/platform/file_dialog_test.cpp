/*
 * Tests GetOpenFileName in two ways: against the real Qt dialog, and against an answerer that
 * SetFileDialogAnswerer installs in its place. For the real dialog a test first schedules its key
 * presses or checks with WhenTheDialogOpens, then makes the blocking call, whose own event loop
 * runs them. The fixture makes a temporary directory the current one and builds the request. Tests
 * then compare the returned buffers, the recorded message boxes and the current directory, which
 * an accepted name may move.
 */
#include "platform/file_dialog.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Pair;

// Label and pattern alternate, each ended by a null. The literal's implicit terminator adds the
// second null in a row, which ends the list.
const char kFilters[] = "HTML\0*.htm\0All\0*.*\0";
constexpr DWORD kBookmarkFlags = OFN_CREATEPROMPT | OFN_NOREADONLYRETURN;

class FileDialogTest : public testing::Test {
protected:
    void SetUp() override { fs::current_path(dir); }
    void TearDown() override
    {
        // The answerers capture locals of the test body by reference, so none may stay installed
        // for the next test.
        SetFileDialogAnswerer(nullptr);
        // TearDown runs before the members are destroyed, so the process has left the temporary
        // directory by the time `temp` goes away.
        fs::current_path(oldDirectory);
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }
    void WriteFile(const std::string& name) const { std::ofstream(Path(name)) << "x"; }

    // The dialog as the program asks for it, with `fileName` as the buffer.
    OPENFILENAME Request(char* fileName, DWORD size, DWORD flags = kBookmarkFlags)
    {
        // Fields not set below stay null or zero, such as the title and the initial directory. The
        // result points into the caller's buffer and the fixture's `fileTitle`, so both must
        // outlive the call that uses it.
        OPENFILENAME ofn = {};
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFilter = kFilters;
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = fileName;
        ofn.nMaxFile = size;
        ofn.lpstrFileTitle = fileTitle;
        ofn.nMaxFileTitle = sizeof fileTitle;
        ofn.Flags = flags;
        return ofn;
    }

    // Declaration order matters: this is read before SetUp changes the directory, and `dir` below
    // is initialised from `temp`.
    fs::path oldDirectory = fs::current_path();
    TempDir temp;
    std::string dir = temp.Path();
    char fileTitle[256] = "";
    MessageBoxRecorder boxes;
};

// Runs `act` on the real dialog from inside its own event loop, once it is
// open; cancels it when it is still open afterwards.
void WhenTheDialogOpens(std::function<void(QFileDialog*)> act)
{
    // A zero timer fires only once an event loop runs, here the one inside GetOpenFileName. This
    // must therefore be called before that blocking call, and `act` is moved into the closure
    // because it runs after this function has returned.
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no file dialog open";
            return;
        }
        act(dialog);
        // A refused name leaves the dialog open. Without this key press GetOpenFileName would
        // never return and the test would hang.
        if (dialog->isVisible())
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
}

// Looks the field up by the object name Qt gives it in its own widget dialog; a native system
// dialog has no such child.
QLineEdit* NameField(QFileDialog* dialog) { return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

// Types each name in turn and presses Enter, as long as the dialog stays open.
void TypeNames(const std::vector<std::string>& names)
{
    WhenTheDialogOpens([names](QFileDialog* dialog) {
        for (const std::string& name : names) {
            // An accepted name closes the dialog, and the names after it are then dropped.
            if (!dialog->isVisible())
                return;
            QLineEdit* field = NameField(dialog);
            // Text left by a refused name would run into the next one: "nowhere/x" followed by
            // "old.htm" would be entered as "nowhere/xold.htm".
            field->clear();
            QTest::keyClicks(field, QString::fromStdString(name));
            QTest::keyClick(field, Qt::Key_Return);
        }
    });
}

struct ChoiceCase {
    const char* what;
    std::vector<std::string> typed;
    std::vector<int> answers;        // to the dialog's questions, in order
    std::optional<std::string> chosen; // inside the test directory; none: cancelled
    std::vector<std::string> asked;  // what the dialog said, after the full path and a line break
    bool needsPermissions = false;   // run as an unprivileged user
};

// Lets GoogleTest name the case in its output instead of dumping the structure's bytes.
std::ostream& operator<<(std::ostream& out, const ChoiceCase& c) { return out << c.what; }

class FileDialogChoice : public FileDialogTest, public testing::WithParamInterface<ChoiceCase> { };

TEST_P(FileDialogChoice, AcceptsOnlyANameTheSaveCanWriteTo)
{
    const ChoiceCase& c = GetParam();
    // Root may write whatever the mode bits say, so these cases prove something only for an
    // ordinary user.
    if (c.needsPermissions) {
        ASSERT_UNPRIVILEGED();
    }
    WriteFile("old.htm");
    WriteFile("readonly.htm");
    chmod(Path("readonly.htm").c_str(), 0444);
    fs::create_directory(Path("sub"));
    fs::create_directory(Path("locked"));
    WriteFile("locked/old.htm");
    // Comes after old.htm is written, since nothing can be created in the folder from here on.
    // Mode 0555 still lets the dialog enter and list it.
    chmod(Path("locked").c_str(), 0555);
    for (int answer : c.answers)
        boxes.QueueAnswer(answer);
    char fileName[256] = "";
    OPENFILENAME ofn = Request(fileName, sizeof fileName);
    TypeNames(c.typed);

    BOOL chosen = GetOpenFileName(&ofn);

    // Deleting locked/old.htm needs write permission on its folder, so it is given back before any
    // check and before the directory is cleaned up.
    chmod(Path("locked").c_str(), 0755);
    std::vector<std::string> asked;
    for (const auto& box : boxes.Boxes()) {
        std::string text = box.text.str();
        // Cuts only at the first line break, so "<path>\nThis file does not exist.\nCreate the
        // file?" keeps its second break and equals kCreate. With no break at all, npos + 1 wraps
        // to 0 and the whole text is kept.
        asked.push_back(text.substr(text.find('\n') + 1));
        EXPECT_EQ(text.substr(0, text.find('\n')).rfind(dir + "/", 0), 0u) << text;
    }
    EXPECT_THAT(asked, ElementsAreArray(c.asked));
    if (c.chosen) {
        EXPECT_TRUE(chosen);
        EXPECT_EQ(std::string(fileName), Path(*c.chosen));
        EXPECT_EQ(std::string(fileTitle), fs::path(*c.chosen).filename().string());
        // Accepting "sub/new" moves the current directory to "sub", and the title buffer gets just
        // "new".
        EXPECT_EQ(fs::current_path().string(), fs::path(Path(*c.chosen)).parent_path().string());
    } else {
        EXPECT_FALSE(chosen);
        EXPECT_EQ(std::string(fileName), "");
        // Holds even when the dialog was browsed into another folder before it was cancelled, as
        // in the case that types "locked" first.
        EXPECT_EQ(fs::current_path().string(), dir);
    }
}

const char* const kCreate = "This file does not exist.\nCreate the file?";

INSTANTIATE_TEST_SUITE_P(Names, FileDialogChoice, testing::Values(
    ChoiceCase { "existing file", { "old.htm" }, {}, "old.htm", {} },
    ChoiceCase { "new file, created", { "new.htm" }, { IDYES }, "new.htm", { kCreate } },
    ChoiceCase { "new file, not created", { "new.htm" }, { IDNO }, std::nullopt, { kCreate } },
    ChoiceCase { "new file in another folder", { "sub/new" }, { IDYES }, "sub/new", { kCreate } },
    // A folder's name opens the folder; the dialog stays.
    ChoiceCase { "into a folder first", { "sub", "in.htm" }, { IDYES }, "sub/in.htm", { kCreate } },
    ChoiceCase { "missing folder", { "nowhere/new.htm" }, {}, std::nullopt,
        { "The folder does not exist.\nCheck the path and try again." } },
    ChoiceCase { "refused, then another", { "nowhere/x", "old.htm" }, {}, "old.htm",
        { "The folder does not exist.\nCheck the path and try again." } }));

INSTANTIATE_TEST_SUITE_P(Unprivileged, FileDialogChoice, testing::Values(
    ChoiceCase { "read-only file", { "readonly.htm" }, {}, std::nullopt,
        { "This file is read-only.\nChoose another file." }, true },
    ChoiceCase { "new file in a write-protected folder", { "locked/new.htm" }, {}, std::nullopt,
        { "The folder is write-protected.\nChoose another folder." }, true },
    // The file itself could be written to.
    ChoiceCase { "existing file in a write-protected folder", { "locked", "old.htm" }, {}, std::nullopt,
        { "The folder is write-protected.\nChoose another folder." }, true }));

TEST_F(FileDialogTest, ShowsTheFiltersTitleFolderAndNameItIsGiven)
{
    fs::create_directory(Path("start"));
    char fileName[256] = "given.htm";
    OPENFILENAME ofn = Request(fileName, sizeof fileName);
    // "*.htm" reaches Qt as two globs. The second, "*.htm[!.]*", takes in "a.html" but not
    // "a.htm.bak", because the character after ".htm" must not be a dot.
    ofn.lpstrFilter = "Web pages\0*.htm;*.html\0Everything\0*.*\0";
    // The index counts from 1, so 2 selects "Everything".
    ofn.nFilterIndex = 2;
    ofn.lpstrTitle = "Pick a file";
    // Kept in a named string because the request holds only a pointer into it.
    std::string start = Path("start");
    ofn.lpstrInitialDir = start.c_str();
    struct {
        QStringList filters;
        QString selected, title, directory, name;
    } seen;
    WhenTheDialogOpens([&seen](QFileDialog* dialog) {
        seen.filters = dialog->nameFilters();
        seen.selected = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText();
        seen.title = dialog->windowTitle();
        seen.directory = dialog->directory().absolutePath();
        seen.name = NameField(dialog)->text();
        QTest::keyClick(NameField(dialog), Qt::Key_Return);
    });

    EXPECT_TRUE(GetOpenFileName(&ofn));

    // "*.*" is every file here, as where such lists come from.
    EXPECT_THAT(seen.filters, ElementsAre("Web pages (*.htm *.htm[!.]* *.html)", "Everything (*)"));
    // The combo box shows the label alone, while nameFilters() gives label and pattern together.
    EXPECT_EQ(seen.selected, "Everything");
    EXPECT_EQ(seen.title, "Pick a file");
    EXPECT_EQ(seen.directory.toStdString(), start);
    EXPECT_EQ(seen.name, "given.htm");
    EXPECT_EQ(std::string(fileName), Path("start/given.htm"));
    EXPECT_EQ(ofn.nFilterIndex, 2u);
}

// What the dialog lists in its folder, once the listing has come in.
std::vector<std::string> ListedNames(QFileDialog* dialog, size_t atLeast)
{
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (!view)
        return {};
    // Reads the rows afresh on each call, because Qt's file model fills in while events are
    // processed.
    auto names = [view] {
        std::vector<std::string> listed;
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            listed.push_back(view->model()->index(row, 0, view->rootIndex()).data().toString().toStdString());
        // Sorts by byte value, so capitals come first: "B.HTM", "D.HTML", "a.htm". The expected
        // lists must be written in that order.
        std::sort(listed.begin(), listed.end());
        return listed;
    };
    WaitUntil("the dialog to list " + std::to_string(atLeast) + " names", [&] { return names().size() >= atLeast; });
    // The wait ends as soon as enough names are there. Running events a little longer gives names
    // that should have been filtered out a chance to appear and fail the comparison.
    ProcessEvents(100);
    return names();
}

struct FilterCase {
    const char* filters;
    std::vector<std::string> listed;
};

// Printing stops at the first null, so a case shows up under its first label.
std::ostream& operator<<(std::ostream& out, const FilterCase& c) { return out << c.filters; }

class FileDialogFilter : public FileDialogTest, public testing::WithParamInterface<FilterCase> { };

// Matching ignores letter case, and a three-letter extension takes in the
// longer ones it begins: the ".html" files browsers export are shown.
TEST_P(FileDialogFilter, ShowsTheFilesItsFirstFilterMatches)
{
    const FilterCase& c = GetParam();
    // The near misses are "f.ht", one letter short, "g.txt.bak", with ".txt" in the middle, and
    // "h", with no extension.
    for (const char* name : { "a.htm", "B.HTM", "c.html", "D.HTML", "e.txt", "f.ht", "g.txt.bak", "h" })
        WriteFile(name);
    fs::create_directory(Path("sub"));
    char fileName[256] = "";
    OPENFILENAME ofn = Request(fileName, sizeof fileName);
    ofn.lpstrFilter = c.filters;
    std::vector<std::string> listed;
    // The action only reads the list, so the dialog is still open afterwards and gets cancelled.
    // That is why the call below returns FALSE.
    WhenTheDialogOpens([&](QFileDialog* dialog) { listed = ListedNames(dialog, c.listed.size()); });

    EXPECT_FALSE(GetOpenFileName(&ofn));

    EXPECT_EQ(listed, c.listed);
}

// "sub" is expected in every case: the filter applies to files, and folders stay listed so that
// they can be opened.
INSTANTIATE_TEST_SUITE_P(Filters, FileDialogFilter, testing::Values(
    FilterCase { "HTML Files(*.HTM)\0*.htm\0All Files (*.*)\0*.*\0", { "B.HTM", "D.HTML", "a.htm", "c.html", "sub" } },
    FilterCase { "Text Files(*.TXT)\0*.txt\0", { "e.txt", "sub" } },
    FilterCase { "All Files (*.*)\0*.*\0", { "B.HTM", "D.HTML", "a.htm", "c.html", "e.txt", "f.ht", "g.txt.bak", "h", "sub" } }));

struct AnswerCase {
    const char* what;
    DWORD flags;
    size_t pathLength; // of the answer, a path in the test directory
    // Counts the terminating null: a path of 255 bytes fills 256 exactly, and one of 256 no longer
    // fits.
    DWORD bufferSize;
    bool chosen;
    bool directoryMoves;
};

std::ostream& operator<<(std::ostream& out, const AnswerCase& c) { return out << c.what; }

class FileDialogAnswer : public FileDialogTest, public testing::WithParamInterface<AnswerCase> { };

TEST_P(FileDialogAnswer, IsCopiedOutWholeOrNotAtAll)
{
    const AnswerCase& c = GetParam();
    fs::create_directory(Path("far"));
    std::string answer = Path("far/");
    // Pads the name with "n" to the exact length. The subtraction is unsigned, so the path up to
    // "far/" must not be longer than `pathLength`, which is 100 in the shortest case.
    answer += std::string(c.pathLength - answer.size(), 'n');
    std::vector<FileDialogRequest> requests;
    SetFileDialogAnswerer([&](const FileDialogRequest& request) {
        requests.push_back(request);
        return std::optional<std::string>(answer);
    });
    std::vector<char> fileName(c.bufferSize, '\0');
    OPENFILENAME ofn = Request(fileName.data(), c.bufferSize, c.flags);

    BOOL chosen = GetOpenFileName(&ofn);

    // Stops the test here if it fails, since the next lines index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_THAT(requests[0].filters, ElementsAre(Pair("HTML", "*.htm"), Pair("All", "*.*")));
    // No initial directory was given, so the request carries the current one.
    EXPECT_EQ(requests[0].directory, dir);
    EXPECT_EQ(requests[0].flags, c.flags);
    EXPECT_EQ(chosen, c.chosen ? TRUE : FALSE);
    EXPECT_EQ(std::string(fileName.data()), c.chosen ? answer : "");
    // An answer that does not fit must leave the directory alone as well as the buffer;
    // OFN_NOCHANGEDIR keeps it in place even when the answer is accepted.
    EXPECT_EQ(fs::current_path().string(), c.directoryMoves ? Path("far") : dir);
}

INSTANTIATE_TEST_SUITE_P(Answers, FileDialogAnswer, testing::Values(
    AnswerCase { "fits", kBookmarkFlags, 100, 256, true, true },
    AnswerCase { "fits exactly", kBookmarkFlags, 255, 256, true, true },
    // A cut path would name another file.
    AnswerCase { "one byte too long", kBookmarkFlags, 256, 256, false, false },
    AnswerCase { "without moving the directory", kBookmarkFlags | OFN_NOCHANGEDIR, 100, 256, true, false }));

TEST_F(FileDialogTest, AWrongStructureSizeShowsNoDialog)
{
    bool asked = false;
    // Would supply a name if asked. FALSE together with an untouched `asked` shows that the call
    // gave up before making any request.
    SetFileDialogAnswerer([&](const FileDialogRequest&) {
        asked = true;
        return std::optional<std::string>(Path("x"));
    });
    char fileName[256] = "";
    OPENFILENAME ofn = Request(fileName, sizeof fileName);
    ofn.lStructSize = 72;

    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_FALSE(asked);
}

} // namespace
