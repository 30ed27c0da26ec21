// Start-up: the second copy, the first copy's window, the roads that end the
// start early, the start-up message box, the 3-D look, and what the start
// tells about the list it put back from the record a run left behind.

#include "app/main_app.h"
#include "app/show_message.h"
#include "app/three_d_look.h"
#include "entries/list_record.h"
#include "entries/list_record_support.h"
#include "output/output_support.h"
#include "platform/file.h"
#include "platform/ctl3d.h"
#include "platform/test_hooks.h"
#include "support/fixtures.h"
#include "support/widgets.h"
#include "window/main_dlg.h"
#include "window/resource_script.h"

#include <QApplication>
#include <QMessageBox>
#include <QStyle>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <ostream>
#include <utility>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The one allocation that start-up makes with nothrow new can be made to
// fail: the next one of exactly this size yields nothing.
static std::size_t g_failNothrowNewOfSize = 0;

// Replaces the nothrow form for the whole test program, which is why it stands outside the unnamed
// namespace. The ordinary form is left alone, so other allocations of the same size do not use up
// the failure.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (size == g_failNothrowNewOfSize) {
        // Disarmed at the first hit, so a single allocation fails and the message box that follows
        // can be built normally.
        g_failNothrowNewOfSize = 0;
        return nullptr;
    }
    // From the ordinary operator new, since the window is freed with the
    // ordinary delete.
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        // The function is noexcept: a bad_alloc leaving it would end the program, so running out
        // of memory becomes the null that nothrow callers test for.
        return nullptr;
    }
}

// The language calls this form only when a constructor throws after a nothrow new. It hands the
// memory to the ordinary delete, to match where it came from.
void operator delete(void* pointer, const std::nothrow_t&) noexcept { ::operator delete(pointer); }

namespace {

// The caption must match exactly, so "About Linkweir" is not found when "Linkweir" is asked for.
// Handles without a CWnd are passed over.
std::vector<HWND> WindowsCaptioned(const char* caption)
{
    std::vector<HWND> found;
    for (HWND handle : TopLevelWindows()) {
        if (CWnd::FromHandle(handle) && CWnd::FromHandle(handle)->GetWindowText() == caption)
            found.push_back(handle);
    }
    return found;
}

// Records the names of the look's calls in order, for as long as it lives. The listener holds a
// pointer to this object, so the destructor has to take it out before the vector goes.
class CallsOfTheLook {
public:
    CallsOfTheLook()
    {
        SetCtl3dCallListener([this](LPCSTR call) { m_calls.emplace_back(call); });
    }
    ~CallsOfTheLook() { SetCtl3dCallListener(nullptr); }
    // Empties the record as it returns it, so each Take shows only the calls made since the one
    // before and a test can check start and end apart.
    std::vector<std::string> Take() { return std::exchange(m_calls, {}); }

private:
    std::vector<std::string> m_calls;
};

class StartUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetClipboard();
        // theApp is one object shared by all tests, so what InitInstance reads is set afresh here.
        // A zero previous instance makes the start a first copy's.
        theApp.m_hPrevInstance = 0;
        theApp.m_nCmdShow = SW_SHOWNORMAL;
        theApp.m_pMainWnd = nullptr;
    }
    void TearDown() override
    {
        // Only a test that stopped early or left its window open still has one here; the handler
        // for a destroyed window clears the pointer otherwise.
        if (theApp.m_pMainWnd)
            DestroyWindow(theApp.m_pMainWnd->m_hWnd);
        theApp.m_hPrevInstance = 0;
        theApp.m_pMainWnd = nullptr;
        // The version a test reported would otherwise decide whether the look is used in the next
        // test's start.
        ResetCtl3dReportedVersion();
        ProcessEvents();
    }
};

// Two full lives of the program in one process: the second round also shows that ExitInstance
// leaves things fit for another start.
TEST_F(StartUp, TheFirstCopyShowsItsWindowWithTheStartShowCommand)
{
    for (int showCommand : { SW_SHOWNORMAL, SW_SHOWMINIMIZED }) {
        SCOPED_TRACE(showCommand);
        theApp.m_nCmdShow = showCommand;
        CallsOfTheLook look;
        ASSERT_TRUE(theApp.InitInstance());
        ASSERT_NE(theApp.m_pMainWnd, nullptr);
        EXPECT_THAT(WindowsCaptioned("Linkweir"), ElementsAre(theApp.m_pMainWnd->m_hWnd));
        EXPECT_TRUE(theApp.m_pMainWnd->IsWindowVisible());
        // IsIconic gives a BOOL, which may be any nonzero value; comparing it with FALSE first
        // makes it a bool that can be set against the other side.
        EXPECT_EQ(theApp.m_pMainWnd->IsIconic() != FALSE, showCommand == SW_SHOWMINIMIZED);
        EXPECT_THAT(look.Take(), ElementsAre("Ctl3dGetVer", "Ctl3dRegister", "Ctl3dAutoSubclass"));

        DestroyWindow(theApp.m_pMainWnd->m_hWnd);
        // Destroying the window must clear the pointer by itself, before ExitInstance, or the
        // program would go on holding a dead window.
        EXPECT_EQ(theApp.m_pMainWnd, nullptr);
        EXPECT_EQ(theApp.ExitInstance(), 0);
        EXPECT_THAT(look.Take(), ElementsAre("Ctl3dGetVer", "Ctl3dUnregister"));
    }
}

TEST_F(StartUp, ASecondCopyBringsTheRunningWindowForwardAndEnds)
{
    // Plays the first copy's window within the same process; theApp does not own it, so m_pMainWnd
    // stays null throughout.
    MainWindow running;
    CaptionedWindow other("Another program");
    ASSERT_TRUE(other.m_hWnd);
    other.ShowWindow(SW_SHOWNORMAL);
    running->ShowWindow(SW_SHOWMINIMIZED);
    // Another window must really be active and the running one minimised first, or the checks
    // after the start would pass without anything having been brought forward. Activation arrives
    // later, hence the wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(WidgetOf(other.m_hWnd)));
    ASSERT_TRUE(running->IsIconic());

    theApp.m_hPrevInstance = 1;
    CallsOfTheLook look;
    MessageBoxRecorder boxes;
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_THAT(boxes.Boxes(), IsEmpty());
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    EXPECT_THAT(WindowsCaptioned("Linkweir"), ElementsAre(running.Handle())) << "the second copy made a window";
    EXPECT_FALSE(running->IsIconic());
    EXPECT_TRUE(QTest::qWaitForWindowActive(WidgetOf(running.Handle())));
    EXPECT_THAT(look.Take(), IsEmpty()) << "the look is switched on only for a copy that runs";
    EXPECT_EQ(theApp.ExitInstance(), 0);
    other.DestroyWindow();
}

// With a previous instance reported but no window to bring forward, the start still gives up: it
// shows one box and makes no window of its own.
TEST_F(StartUp, ASecondCopyThatFindsNoWindowSaysSo)
{
    // The About box is not the main window, whatever its caption holds.
    CaptionedWindow about("About Linkweir");
    ASSERT_TRUE(about.m_hWnd);
    theApp.m_hPrevInstance = 1;
    MessageBoxRecorder boxes;
    EXPECT_FALSE(theApp.InitInstance());
    // An ASSERT, since the lines below index the first box, which would not exist if none had been
    // shown.
    ASSERT_THAT(boxes.Texts(), ElementsAre("Cannot run more than one instance of Linkweir"));
    EXPECT_EQ(boxes.Boxes()[0].caption, "Linkweir Initialization");
    EXPECT_EQ(boxes.Boxes()[0].type, MB_OK);
    EXPECT_THAT(WindowsCaptioned("Linkweir"), IsEmpty());
    EXPECT_EQ(theApp.ExitInstance(), 0);
    about.DestroyWindow();
}

// Both ways of failing, a null window object and an object whose window is not created, must end
// in the same message and leave no pointer behind.
TEST_F(StartUp, WithoutItsWindowTheProgramEndsWithAMessage)
{
    // Every table is null with a count of zero, so the main window's template cannot be found and
    // its creation fails.
    static const ResourceScript kNoTemplates = { nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0 };
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> undo;
    };
    const Case cases[] = {
        { "no memory for the window object", [] { g_failNothrowNewOfSize = sizeof(CMainDlg); }, [] { g_failNothrowNewOfSize = 0; } },
        { "the platform refuses the window", [] { UseResources(kNoTemplates); }, [] { UseResources(ProgramResources()); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBoxRecorder boxes;
        c.arrange();
        BOOL started = theApp.InitInstance();
        // Undone before any check, because a failing ASSERT leaves the function at once and would
        // pass the empty resources on to later tests.
        c.undo();
        EXPECT_FALSE(started);
        ASSERT_THAT(boxes.Texts(), ElementsAre("Can't create Linkweir - out of memory?"));
        EXPECT_EQ(boxes.Boxes()[0].caption, "Linkweir");
        EXPECT_EQ(boxes.Boxes()[0].type, MB_OK);
        EXPECT_EQ(theApp.m_pMainWnd, nullptr);
        EXPECT_THAT(WindowsCaptioned("Linkweir"), IsEmpty());
        EXPECT_EQ(theApp.ExitInstance(), 0);
    }
}

// The limit lies between 0x0200 and 0x0201. The values 0x8000 and 0xFFFF show that the comparison
// is unsigned: as signed 16-bit numbers they would be negative and fall below it.
TEST_F(StartUp, TheLookIsUsedOnlyAboveVersionTwoPointZero)
{
    struct Case {
        WORD version;
        bool used;
    };
    const Case cases[] = {
        { 0x0000, false }, { 0x0100, false }, { 0x0200, false },
        { 0x0201, true }, { 0x0231, true }, { 0x0300, true }, { 0x8000, true }, { 0xFFFF, true },
    };
    // The look is a style of its own; the colours stay the desktop's.
    const QString ownStyle = QApplication::style()->name();
    // Starts from a style that is not fusion, so that switching the look on and off can both be
    // seen by name.
    QApplication::setStyle(QStringLiteral("Windows"));
    const QColor ownButton = QApplication::palette().color(QPalette::Button);
    for (const Case& c : cases) {
        // The trace prints the version in decimal: 0x0231 appears as 561.
        SCOPED_TRACE(c.version);
        SetCtl3dReportedVersion(c.version);
        CallsOfTheLook look;
        Enable3d();
        EXPECT_EQ(QApplication::style()->name(), c.used ? "fusion" : "windows");
        EXPECT_EQ(QApplication::palette().color(QPalette::Button), ownButton);
        Disable3d();
        EXPECT_EQ(QApplication::style()->name(), "windows");
        EXPECT_EQ(QApplication::palette().color(QPalette::Button), ownButton);
        // Disable3d asks for the version again instead of remembering, so Ctl3dGetVer appears
        // twice either way; Ctl3dUnregister follows only where the look was registered.
        if (c.used) {
            EXPECT_THAT(look.Take(), ElementsAre("Ctl3dGetVer", "Ctl3dRegister", "Ctl3dAutoSubclass", "Ctl3dGetVer", "Ctl3dUnregister"));
        } else {
            EXPECT_THAT(look.Take(), ElementsAre("Ctl3dGetVer", "Ctl3dGetVer"));
        }
    }
    // The checks in the loop are all EXPECT, so this line is reached, and the style given back,
    // even when some of them fail.
    QApplication::setStyle(ownStyle);
}

TEST_F(StartUp, TheStartUpMessageIsFormattedAndOwnedByTheActiveWindow)
{
    CaptionedWindow active("Some window");
    ASSERT_TRUE(active.m_hWnd);
    active.ShowWindow(SW_SHOWNORMAL);
    // The box takes the active window as its owner, so the test has to wait until activation has
    // happened before it asks for one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(WidgetOf(active.m_hWnd)));

    MessageBoxRecorder boxes;
    EXPECT_EQ(ShowMessage("A caption", "%s %d%%", "copy", 2), IDOK);
    // Of the 400 characters 255 remain, since the terminating null takes the last of the 256
    // bytes.
    ShowMessage("Long", "%s", std::string(400, 'x').c_str());
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "copy 2%");
    EXPECT_EQ(boxes.Boxes()[0].caption, "A caption");
    EXPECT_EQ(boxes.Boxes()[0].type, MB_OK);
    EXPECT_EQ(boxes.Boxes()[0].owner, active.m_hWnd);
    EXPECT_EQ(boxes.Boxes()[1].text, std::string(255, 'x')) << "the text is cut to its 256-byte buffer";
    active.DestroyWindow();
}

TEST_F(StartUp, TheRealStartUpBoxHasOnlyOKAndNoIcon)
{
    MainWindow window;
    // Creating the main window puts the focus on the list. Moving it to the description box lets
    // the last check tell a focus given back from a focus merely set anew.
    window->m_editDesc.SetFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(WidgetOf(window.Handle())));
    HWND focus = GetFocus();
    ASSERT_EQ(focus, window->m_editDesc.m_hWnd);

    // NoIcon is 0, so a start value of 0 would pass even if the box had never been seen; -1 is no
    // icon at all.
    int icon = -1;
    int buttons = 0;
    QString title;
    // Has to exist before ShowMessage, which does not return until the box is closed. No recorder
    // is set here, so a real QMessageBox opens and Return presses its button.
    RealBoxAnswerer answerer([&](QMessageBox& box) {
        icon = box.icon();
        buttons = static_cast<int>(box.buttons().size());
        title = box.windowTitle();
        QTest::keyClick(&box, Qt::Key_Return);
    });
    EXPECT_EQ(ShowMessage("Linkweir Initialization", "Cannot run more than one instance of Linkweir"), IDOK);
    EXPECT_EQ(title.toStdString(), "Linkweir Initialization");
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(QTest::qWaitForWindowActive(WidgetOf(window.Handle())));
    EXPECT_EQ(GetFocus(), focus);
}

// What the start tells about the list it put back: a line each, in order,
// in boxes owned by the main window, once the window shows.
struct Left {
    const char* what;
    // Makes what the run left: the record at `record`, a bookmark file in `folder`.
    std::function<void(const std::string& record, const std::string& folder)> make;
    // What the start says, `R` standing for the record's name, `F` for the folder.
    std::vector<std::string> said;
    // The count after a cut-off Save is lower than what the record lists, as entries already whole
    // in the file are taken out.
    size_t back;
};

// Makes a failing case print its description; without it GoogleTest would show the raw bytes of
// the struct.
std::ostream& operator<<(std::ostream& out, const Left& c) { return out << c.what; }

std::string Entries(int count)
{
    std::string payload;
    for (int i = 0; i < count; ++i)
        payload += "+ " + std::to_string(i) + " 11\nhttps://e/" + std::to_string(i) + "\n";
    return payload;
}

std::string Filled(std::string text, const std::string& record, const std::string& folder)
{
    // The type is spelt out on the first pair so that the list's element type can be deduced; the
    // second pair then converts to it.
    for (auto [mark, by] : { std::pair<std::string, std::string> { "R", record }, { "F", folder } })
        for (size_t at = text.find("<" + mark + ">"); at != std::string::npos; at = text.find("<" + mark + ">"))
            text.replace(at, 3, by);
    return text;
}

namespace fs = std::filesystem;

// Adds the parameter through WithParamInterface because StartUp already derives from Test;
// TestWithParam would bring in a second Test base.
class StartUpRecovery : public StartUp, public testing::WithParamInterface<Left> {
protected:
    output_test::SettingsHome settings;
    TempDir folder;
};

TEST_P(StartUpRecovery, SaysWhatCameBackALineABoxOnceTheWindowShows)
{
    // The path turns into a std::string by itself only where native paths are made of char, as on
    // Linux.
    const std::string record = fs::path(settings.IniPath()).parent_path() / "linkweir.list";
    GetParam().make(record, folder.Path());
    // Set up before the start, so that it catches the boxes shown from within InitInstance.
    MessageBoxRecorder boxes;
    ASSERT_TRUE(theApp.InitInstance());
    ASSERT_NE(theApp.m_pMainWnd, nullptr);
    std::vector<std::string> said;
    for (const std::string& line : GetParam().said)
        said.push_back(Filled(line, record, folder.Path()));
    EXPECT_EQ(boxes.Texts(), said);
    for (const MessageBoxRequest& box : boxes.Boxes()) {
        EXPECT_EQ(box.owner, theApp.m_pMainWnd->m_hWnd);
        EXPECT_EQ(box.type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    }
    EXPECT_EQ(static_cast<size_t>(static_cast<CMainDlg*>(theApp.m_pMainWnd)->m_listUrls.GetCount()), GetParam().back);
    // StartUp's TearDown does not call ExitInstance, so the test ends the program itself, here
    // with the window still open.
    EXPECT_EQ(theApp.ExitInstance(), 0);
}

INSTANTIATE_TEST_SUITE_P(Records, StartUpRecovery, testing::Values(
    Left { "none", [](const std::string&, const std::string&) { }, {}, 0 },
    Left { "one entry", [](const std::string& r, const std::string&) { WriteBytes(r, "Linkweir list 1\n" + record_test::Change(Entries(1))); },
        { "1 unsaved URL came back." }, 1 },
    Left { "three entries and a change cut short", [](const std::string& r, const std::string&) {
              // A change that stops at its tenth byte looks like a run killed while writing: the
              // start ignores it and reports no damage, unlike the next row.
              WriteBytes(r, "Linkweir list 1\n" + record_test::Change(Entries(3)) + record_test::Change("- 0\n").substr(0, 10));
          }, { "3 unsaved URL's came back." }, 3 },
    Left { "two entries and then damage", [](const std::string& r, const std::string&) {
              // Here bytes that are no change stand in the middle. What came before them is kept,
              // what follows is not applied, and the whole record is set aside.
              WriteBytes(r, "Linkweir list 1\n" + record_test::Change(Entries(2)) + "junk\n" + record_test::Change("- 0\n"));
          }, { "2 unsaved URL's came back; the rest of the list's record could not be read, and the whole record was set aside as <R>.unreadable." }, 2 },
    Left { "no record at all", [](const std::string& r, const std::string&) { WriteBytes(r, "<html>"); },
        { "The list's record could not be read; it was set aside as <R>.unreadable." }, 0 },
    // Killed in the middle of a Save's block, another program then wrote after it.
    Left { "a Save cut short, and another program's bytes after it", [](const std::string& r, const std::string& f) {
              std::string file = f + "/b.htm";
              std::string block = "<HR>\r\n<DT><A HREF=\"https://e/0\">https://e/0</A>\r\n<DT><A HREF=\"https://e/1\">https://e/1</A>\r\n";
              // The file gets 6 bytes of its own, 60 of the block's 92, then 7 of another
              // program's. The cut falls within the second DT line, after its first 11 characters,
              // so only the first address is whole.
              WriteBytes(file, "<DL>\r\n" + block.substr(0, 60) + "<p>more");
              CListChange begun;
              // Must follow the writing of the file, whose identity it reads. The 6 is where the
              // block began, and the size is that of the whole block, from which the start can
              // tell that the Save did not finish.
              begun.SaveBegun({ file, false, record_test::IdentityOf(file).value_or(FileIdentity()), 6, block.size() });
              WriteBytes(r, "Linkweir list 1\n" + record_test::Change(Entries(2)) + begun.Bytes());
          },
        { "1 unsaved URL came back.", "<F>/b.htm keeps part of a Save that did not finish, and after it what another program wrote there; "
                                      "the 1 URL whose line is whole in it is no longer in the list." },
        1 }),
    record_test::CaseName());

}
