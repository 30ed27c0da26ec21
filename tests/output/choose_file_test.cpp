/*
 * Drives the main window's browse and save buttons with simulated clicks and checks what the file
 * chooser is asked for and what its answer changes. Most tests call Answer before pressing a
 * button, so that prepared replies stand in for the dialog and each request is kept for
 * inspection; the last one works the real Qt dialog through a timer. The file box, the process's
 * current directory and the recorded message boxes are the state compared afterwards. The current
 * directory matters because a choice moves it, and both the next chooser and a bare file name
 * depend on it.
 */
#include "output/output_support.h"
#include "platform/file_dialog.h"
#include "platform/resources.h"
#include "support/fixtures.h"
#include "window/main_dlg.h"
#include "window/resource_ids.h"
#include "window/resource_script.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace output_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

class ChooseFileTest : public OnScreenMainWindow {
protected:
    std::string FileBox() const { return FileField()->text().toStdString(); }
    void PressBrowse() const
    {
        QTest::mouseClick(WidgetOf<QPushButton>(Dlg().GetDlgItemHandle(IDC_BROWSE)), Qt::LeftButton);
    }
    void PressSave() const { QTest::mouseClick(WidgetOf<QPushButton>(Dlg().GetDlgItemHandle(IDOK)), Qt::LeftButton); }

    // Answers every file dialog with the next of `answers`, recording what it showed.
    void Answer(std::vector<std::optional<std::string>> answers)
    {
        // The request is stored first, so the count of requests is one ahead of the answer's
        // index: the first dialog makes it 1 and gets answers[0]. Once the answers run out, every
        // further dialog is cancelled with nullopt.
        SetFileDialogAnswerer([this, answers = std::move(answers)](const FileDialogRequest& request) {
            requests.push_back(request);
            return requests.size() <= answers.size() ? answers[requests.size() - 1] : std::nullopt;
        });
    }

    CurrentDirectory cwd;
    SettingsHome settings;
    TempDir dir;
    MessageBoxRecorder boxes;
    std::vector<FileDialogRequest> requests;
};

TEST_F(ChooseFileTest, OffersTheBookmarkFiltersInTheCurrentDirectoryWithAnEmptyName)
{
    CurrentDirectory here(dir.Path());
    QTest::keyClicks(FileField(), "typed.htm");
    Answer({ std::nullopt });

    PressBrowse();

    ASSERT_EQ(requests.size(), 1u);
    const FileDialogRequest& shown = requests[0];
    EXPECT_EQ(shown.owner, window->Handle());
    EXPECT_THAT(shown.filters, ElementsAre(Pair("HTML Files(*.HTM)", "*.htm"), Pair("Text Files(*.TXT)", "*.txt"),
        Pair("All Files (*.*)", "*.*")));
    // The index counts from one, so 1 selects the HTML filter.
    EXPECT_EQ(shown.filterIndex, 1);
    // The name already typed in the file box is not handed on to the dialog.
    EXPECT_EQ(shown.fileName, "");
    EXPECT_EQ(shown.directory, dir.Path());
    EXPECT_EQ(shown.flags, OFN_CREATEPROMPT | OFN_NOREADONLYRETURN);
    // Cancelled: everything as it was.
    EXPECT_EQ(FileBox(), "typed.htm");
    EXPECT_EQ(CurrentPath(), dir.Path());
    EXPECT_THAT(boxes.Texts(), IsEmpty());
}

TEST_F(ChooseFileTest, TheChosenPathFillsTheFileBoxAndTheNextChooserOpensThere)
{
    std::filesystem::create_directory(dir / "sub");
    const std::string chosen = dir / "sub/new.htm";
    Answer({ chosen, std::nullopt });
    QTest::keyClicks(FileField(), "typed.htm");

    PressBrowse();

    EXPECT_EQ(FileBox(), chosen);
    EXPECT_EQ(Dlg().m_strFile, chosen.c_str());
    EXPECT_EQ(CurrentPath(), dir / "sub");
    // Choosing saves nothing and remembers nothing.
    EXPECT_FALSE(std::filesystem::exists(chosen));
    EXPECT_EQ(Dlg().m_comboFile.GetCount(), 0);
    EXPECT_FALSE(ReadBytes(settings.IniPath()));

    PressBrowse();

    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].directory, dir / "sub");
    EXPECT_EQ(requests[1].fileName, "");
    EXPECT_EQ(FileBox(), chosen);

    // A bare name typed later is taken in the directory the chooser ended in.
    FileField()->clear();
    QTest::keyClicks(FileField(), "rel.htm");
    PressSave();
    // No entry was added to the list, so the save writes the rule line alone; finding it under
    // "sub" shows which directory the bare name was resolved against.
    EXPECT_EQ(ReadBytes(dir / "sub/rel.htm"), "<HR>\r\n");
}

// A copy of the program's resources without the filter string.
class ResourcesWithoutFilter {
public:
    ResourcesWithoutFilter() : m_script(ProgramResources())
    {
        for (int i = 0; i < m_script.stringCount; ++i) {
            if (m_script.strings[i].id != static_cast<int>(IDS_FILE_FILTER))
                m_strings.push_back(m_script.strings[i]);
        }
        // Set only after the loop, since push_back may move the vector's storage. The script then
        // points into m_strings, which must stay unchanged while these resources are in use.
        m_script.strings = m_strings.data();
        m_script.stringCount = static_cast<int>(m_strings.size());
        UseResources(m_script);
    }
    // The program's own resources go back in before m_strings is destroyed.
    ~ResourcesWithoutFilter() { UseResources(ProgramResources()); }

private:
    ResourceScript m_script;
    std::vector<StringResource> m_strings;
};

TEST_F(ChooseFileTest, WithoutTheFilterStringNoDialogIsShownAndSaveSaysSoToo)
{
    ResourcesWithoutFilter missing;
    // An answer is ready, so an empty request list proves that no dialog was asked for, not that
    // one was cancelled.
    Answer({ dir / "never.htm" });
    Dlg().m_listUrls.AddString("s://h/1");

    PressSave();

    EXPECT_THAT(requests, IsEmpty());
    // The file box is empty, so saving first tries the chooser, which fails with the first
    // message; the save then reports the second and keeps the list.
    EXPECT_THAT(boxes.Texts(), ElementsAre("Memory error", "No File Selected.\nPlease select one."));
    EXPECT_THAT(ListEntries(Dlg()), ElementsAre("s://h/1"));
}

// The toolkit's own dialog, worked with the keyboard: a new name typed and
// Enter pressed, the create question answered yes.
TEST_F(ChooseFileTest, TheRealDialogReturnsANewFileAfterTheCreateQuestion)
{
    CurrentDirectory here(dir.Path());
    WriteBytes(dir / "old.htm", "");
    struct Seen {
        bool found = false;
        QStringList filters;
        QString selectedFilter;
        QString name;
        QString directory;
    } seen;
    // Queued before the click, because PressBrowse does not return until the modal dialog closes;
    // the timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&seen] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!types || !name) {
            // Closes the dialog so that PressBrowse can return; found stays false and the test
            // fails instead of hanging.
            dialog->reject();
            return;
        }
        seen.found = true;
        for (int i = 0; i < types->count(); ++i)
            seen.filters << types->itemText(i);
        seen.selectedFilter = types->currentText();
        // Read before the typing below, which would change it.
        seen.name = name->text();
        seen.directory = dialog->directory().absolutePath();
        QTest::keyClicks(name, QStringLiteral("new"));
        QTest::keyClick(name, Qt::Key_Return);
    });

    PressBrowse();

    ASSERT_TRUE(seen.found);
    EXPECT_THAT(seen.filters, ElementsAre("HTML Files(*.HTM)", "Text Files(*.TXT)", "All Files (*.*)"));
    EXPECT_EQ(seen.selectedFilter, "HTML Files(*.HTM)");
    EXPECT_EQ(seen.name, "");
    EXPECT_EQ(seen.directory.toStdString(), dir.Path());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, (dir / "new" + "\nThis file does not exist.\nCreate the file?").c_str());
    // The mask keeps only the button set, so icon or default button flags do not affect the
    // comparison.
    EXPECT_EQ(boxes.Boxes()[0].type & MB_TYPEMASK, MB_YESNO);
    // No extension is added, and the file is left for the save to create.
    EXPECT_EQ(FileBox(), dir / "new");
    EXPECT_FALSE(std::filesystem::exists(dir / "new"));
}

} // namespace
