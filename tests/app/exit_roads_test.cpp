// Every road out of the program: the question it asks while caught addresses
// are unsaved, what Yes and No do, and the end of the program after a
// confirmed exit.

#include "app/main_app.h"
#include "platform/clipboard.h"
#include "support/fixtures.h"
#include "window/main_dlg.h"
#include "window/resource_ids.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Compared as a whole, line break included, both with the recorded boxes and with the text of the
// real one.
const char kQuestion[] = "Latest URL's not Saved.\nAre you sure you want to exit?";

// Finds an entry by the texts of its menu and of itself, compared exactly, so the mnemonic marks
// belong to the arguments. Yields null when the frame has no menu bar or no entry matches, which
// the caller must check.
QAction* MenuCommand(QWidget* frame, const QString& menu, const QString& item)
{
    auto* bar = frame->findChild<QMenuBar*>();
    if (!bar)
        return nullptr;
    for (QAction* popup : bar->actions()) {
        // An action without a popup is passed over here, since the loop below goes through its
        // menu.
        if (popup->text() != menu || !popup->menu())
            continue;
        for (QAction* action : popup->menu()->actions()) {
            if (action->text() == item)
                return action;
        }
    }
    return nullptr;
}

void Activate(QWidget* frame)
{
    frame->activateWindow();
    // A failed ASSERT returns from this function only; the calling road still goes on to send its
    // key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
}

// A road is given the recorder as well as the window, so that one whose effect may come late can
// wait for the box.
struct Road {
    const char* name;
    std::function<void(MainWindow&, MessageBoxRecorder&)> take;
};

// Each road as the user takes it; every one returns once the window has
// handled it (and asked, where it asks).
const Road kRoads[] = {
    { "the Exit button",
        [](MainWindow& window, MessageBoxRecorder&) {
            QTest::mouseClick(WidgetOf(window->GetDlgItemHandle(IDCANCEL)), Qt::LeftButton);
        } },
    { "Alt+X",
        [](MainWindow& window, MessageBoxRecorder& boxes) {
            QWidget* frame = WidgetOf(window.Handle());
            Activate(frame);
            QTest::keyClick(frame, Qt::Key_X, Qt::AltModifier);
            // The mnemonic may take effect after keyClick has returned. Two signs end the wait:
            // the window is gone, as when nothing is unsaved, or a box was recorded, as when the
            // answer is No and the window stays.
            WaitUntil([&] { return !window.Alive() || !boxes.Boxes().empty(); });
        } },
    { "Esc",
        [](MainWindow& window, MessageBoxRecorder&) {
            // The key goes to the list rather than to the frame, as it does when the user presses
            // Esc with the focus on an entry.
            QTest::keyClick(WidgetOf(window->GetDlgItemHandle(IDC_URL_LIST)), Qt::Key_Escape);
        } },
    { "the window's Close (system menu, Alt+F4)",
        [](MainWindow& window, MessageBoxRecorder&) { WidgetOf(window.Handle())->close(); } },
    { "File > Exit",
        [](MainWindow& window, MessageBoxRecorder&) {
            QAction* exit = MenuCommand(WidgetOf(window.Handle()), "&File", "E&xit");
            ASSERT_NE(exit, nullptr);
            exit->trigger();
        } },
};

class ExitRoads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetClipboard();
    }
    void TearDown() override
    {
        // The test's MainWindow has been destroyed by now, so a pointer left here would lead the
        // next test to a dead object.
        theApp.m_pMainWnd = nullptr;
        EmptyViewerChain();
    }

    // The main window as the program makes it, known to the application
    // object, with `copied` taken from the clipboard when not empty.
    static void Start(MainWindow& window, const std::string& copied)
    {
        // Set by hand because these windows are not made by InitInstance; ExpectGone later checks
        // that closing the window has cleared it.
        theApp.m_pMainWnd = window.get();
        // CatchUrls marks the list unsaved even for a text without an address, so the case with
        // nothing unsaved must make no copy at all.
        if (!copied.empty())
            SetClipboardText(copied);
    }

    // Being closed is more than being invisible: the window must no longer exist, the application
    // object must have let go of it, and it must no longer head the clipboard viewers.
    static void ExpectGone(MainWindow& window)
    {
        EXPECT_FALSE(window.Alive());
        EXPECT_EQ(theApp.m_pMainWnd, nullptr);
        EXPECT_NE(GetClipboardViewer(), window.Handle()) << "the window stayed in the viewer chain";
    }
};

TEST_F(ExitRoads, NothingUnsavedLeavesWithoutAQuestion)
{
    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.name);
        // Creating a window may already catch what is on the clipboard, so the text of an earlier
        // round has to go before the next window is made.
        ClearClipboard();
        MainWindow window;
        Start(window, "");
        ASSERT_TRUE(window->m_bSaved);
        MessageBoxRecorder boxes;
        road.take(window, boxes);
        EXPECT_THAT(boxes.Boxes(), IsEmpty());
        ExpectGone(window);
    }
}

TEST_F(ExitRoads, UnsavedEntriesAskFirstAndYesLeaves)
{
    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.name);
        ClearClipboard();
        MainWindow window;
        Start(window, "http://caught.example/\n");
        ASSERT_FALSE(window->m_bSaved);
        MessageBoxRecorder boxes;
        // Queued before the road is taken, because the question is asked and answered while the
        // road is still running.
        boxes.QueueAnswer(IDYES);
        road.take(window, boxes);
        // An ASSERT, since the lines after it read the first box and there must be one.
        ASSERT_THAT(boxes.Texts(), ElementsAre(kQuestion));
        EXPECT_EQ(boxes.Boxes()[0].caption, "Linkweir");
        // The exact type also rules out an icon; MB_DEFBUTTON2 makes the second button, No, the
        // default.
        EXPECT_EQ(boxes.Boxes()[0].type, MB_YESNO | MB_DEFBUTTON2);
        EXPECT_EQ(boxes.Boxes()[0].owner, window.Handle());
        ExpectGone(window);
    }
}

TEST_F(ExitRoads, NoKeepsEverythingAsItWas)
{
    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.name);
        ClearClipboard();
        MainWindow window;
        Start(window, "http://caught.example/\nbob@b.example\n");
        MessageBoxRecorder boxes;
        boxes.QueueAnswer(IDNO);
        road.take(window, boxes);
        EXPECT_THAT(boxes.Texts(), ElementsAre(kQuestion));
        if (!window.Alive()) {
            ADD_FAILURE() << "the window is gone";
            // The checks below need a live window. Moving on to the next road, instead of ending
            // the test, still lets the remaining roads be tried.
            continue;
        }
        EXPECT_TRUE(window->IsWindowVisible());
        EXPECT_THAT(ListEntries(*window), ElementsAre("http://caught.example/", "mailto:bob@b.example"));
        EXPECT_FALSE(window->m_bSaved);
        EXPECT_EQ(theApp.m_pMainWnd, window.get());
        // After a No the window must still be in the viewer chain, or it would miss every later
        // copy.
        EXPECT_EQ(GetClipboardViewer(), window.Handle());
    }
}

// The question depends on m_bSaved and not on the number of entries: the list is emptied behind
// the dialog's back here, and the box must come all the same.
TEST_F(ExitRoads, EmptyingTheListIsNotSaving)
{
    MainWindow window;
    Start(window, "http://caught.example/\n");
    window->m_listUrls.ResetContent();
    MessageBoxRecorder boxes;
    boxes.QueueAnswer(IDNO);
    SendMessage(window.Handle(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_THAT(boxes.Texts(), ElementsAre(kQuestion));
    EXPECT_TRUE(window.Alive());
}

TEST_F(ExitRoads, TheEndOfTheSessionAsksButNeverClosesTheWindow)
{
    struct Case {
        const char* copied;
        int answer;
        LRESULT sessionMayEnd;
        size_t questions;
    };
    // With nothing copied the queued Yes stays unused: the session may end and no question is
    // counted. With a copy, the box's answer becomes the message's result.
    const Case cases[] = {
        { "", IDYES, TRUE, 0 },
        { "http://caught.example/\n", IDNO, FALSE, 1 },
        { "http://caught.example/\n", IDYES, TRUE, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.copied) + " answered " + std::to_string(c.answer));
        ClearClipboard();
        MainWindow window;
        Start(window, c.copied);
        // Compared with the state before the message, because the first case starts saved and the
        // others unsaved, and a Yes must not change either.
        BOOL savedBefore = window->m_bSaved;
        std::vector<std::string> entriesBefore = ListEntries(*window);
        MessageBoxRecorder boxes;
        boxes.QueueAnswer(c.answer);
        EXPECT_EQ(SendMessage(window.Handle(), WM_QUERYENDSESSION, 0, 0), c.sessionMayEnd);
        EXPECT_EQ(boxes.Boxes().size(), c.questions);
        // Gives a close that was merely posted the chance to happen before the window is checked.
        ProcessEvents();
        EXPECT_TRUE(window.Alive());
        EXPECT_EQ(window->m_bSaved, savedBefore);
        EXPECT_EQ(ListEntries(*window), entriesBefore);
    }
}

// The question as the user sees it, answered by a real key press or click on
// the real box while a further copy arrives.
TEST_F(ExitRoads, TheRealQuestionDefaultsToNo)
{
    struct Case {
        const char* answeredBy;
        bool leaves;
    };
    for (const Case& c : { Case { "Enter", false }, Case { "a click on Yes", true } }) {
        SCOPED_TRACE(c.answeredBy);
        ClearClipboard();
        MainWindow window;
        Start(window, "http://first.example/\n");
        QString title, text, defaultButton;
        // Starting values that no correct box yields: NoIcon is 0 and two buttons are expected, so
        // a box that never opened fails the checks below.
        int icon = -1;
        int buttons = 0;
        bool closedByTheAnswer = false;
        {
            // Runs while the question is open. What the checks need is copied out here, as the box
            // is not there to be asked afterwards.
            RealBoxAnswerer answerer([&](QMessageBox& box) {
                title = box.windowTitle();
                text = box.text();
                icon = box.icon();
                buttons = static_cast<int>(box.buttons().size());
                // Without a default button the text stays empty, so the comparison with "No" fails
                // instead of a null pointer being followed.
                defaultButton = box.defaultButton() ? box.defaultButton()->text() : QString();
                // The copy arrives while the program waits for its answer; the No case later
                // expects it in the list beside the first.
                SetClipboardText("http://meanwhile.example/\n");
                if (c.leaves)
                    QTest::mouseClick(box.button(QMessageBox::Yes), Qt::LeftButton);
                else
                    QTest::keyClick(&box, Qt::Key_Return);
                // Read straight after the key or click, so it shows that the answer itself closed
                // the box.
                closedByTheAnswer = !box.isVisible();
            });
            QTest::keyClick(WidgetOf(window->GetDlgItemHandle(IDC_URL_LIST)), Qt::Key_Escape);
        }

        EXPECT_EQ(title.toStdString(), "Linkweir");
        EXPECT_EQ(text.toStdString(), kQuestion);
        EXPECT_EQ(icon, QMessageBox::NoIcon);
        EXPECT_EQ(buttons, 2);
        // The mnemonic mark is dropped first, so "&No" and "No" both pass.
        EXPECT_EQ(defaultButton.remove('&').toStdString(), "No");
        EXPECT_TRUE(closedByTheAnswer);
        if (c.leaves) {
            ExpectGone(window);
        } else {
            ASSERT_TRUE(window.Alive());
            EXPECT_THAT(ListEntries(*window), ElementsAre("http://first.example/", "http://meanwhile.example/"));
        }
    }
}

// The whole program: start, run the message loop, leave by the Exit button
// after a first No, and end with exit code 0.
TEST_F(ExitRoads, AConfirmedExitEndsTheProgramWithExitCodeZero)
{
    // Events left over from earlier tests are handled now, so that they cannot disturb the message
    // loop below.
    ProcessEvents();
    theApp.m_hPrevInstance = 0;
    theApp.m_nCmdShow = SW_SHOWNORMAL;
    ASSERT_TRUE(theApp.InitInstance());
    ASSERT_NE(theApp.m_pMainWnd, nullptr);
    // The handle is kept as a value because m_pMainWnd is null by the time the last checks ask
    // about the window.
    HWND main = theApp.m_pMainWnd->m_hWnd;
    SetClipboardText("http://caught.example/\n");

    MessageBoxRecorder boxes;
    boxes.QueueAnswer(IDNO);
    boxes.QueueAnswer(IDYES);
    // A timer of zero length fires only once Run has its loop turning, so both attempts to leave
    // happen inside the loop. The handle is captured by value.
    QTimer::singleShot(0, [main] {
        SendMessage(main, WM_COMMAND, IDCANCEL, 0);
        // SendMessage returns after the first No has been dealt with, so the window can be checked
        // at once. A failure leaves just this lambda: the second click is not made, and the guard
        // ends the loop after ten seconds with 99, where 0 is expected.
        ASSERT_TRUE(IsWindow(main)) << "No must keep the program running";
        QTest::mouseClick(WidgetOf(CWnd::FromHandle(main)->GetDlgItemHandle(IDCANCEL)), Qt::LeftButton);
    });
    // Should the loop not end, this ends it with a code the test rejects.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    EXPECT_EQ(theApp.Run(), 0);
    EXPECT_THAT(boxes.Texts(), ElementsAre(kQuestion, kQuestion));
    EXPECT_FALSE(IsWindow(main));
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
}

}
