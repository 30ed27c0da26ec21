// The About box: opened by Help > About over the main window, laid out as
// its template says, and closed by OK, Enter, Esc or Close.

#include "app/main_app.h"
#include "platform/resources.h"
#include "support/fixtures.h"
#include "support/widgets.h"
#include "window/about_dlg.h"
#include "window/main_dlg.h"
#include "window/resource_ids.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

namespace {

// Runs `inspect` on the About box once it is on screen, from inside its
// modal loop; `inspect` must close it.
class WhileTheBoxIsOpen {
public:
    // Polling starts here, so the object must exist before the call that opens the box: that call
    // stays in its modal loop until the box closes, and the timer fires from inside it.
    explicit WhileTheBoxIsOpen(std::function<void(QWidget* box)> inspect)
        : m_inspect(std::move(inspect))
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !box->isVisible() || box->windowTitle() != "About Linkweir")
                return;
            // The keyboard focus follows once the window system has made the
            // box active; keys sent before that go to the main window. A box
            // that never takes the focus is looked at after a second.
            QWidget* focus = QApplication::focusWidget();
            // Counts the ticks on which the box is visible without holding the focus. At 10 ms a
            // tick, 99 of them return and the hundredth goes on to the inspection.
            if (!(focus && box->isAncestorOf(focus)) && ++m_unfocusedPolls < 100)
                return;
            // Stopped before the inspection, so that events handled during it cannot start a
            // second one.
            m_poll.stop();
            seen = true;
            m_inspect(box);
            // A box left open would keep the modal loop running and the test hanging, so it is
            // hidden once the failure is recorded.
            if (box->isVisible()) {
                ADD_FAILURE() << "the box stayed open";
                box->hide();
            }
        });
        m_poll.start();
    }
    // Tests must check this afterwards: if the box never opened, nothing inside `inspect` ran and
    // its expectations would be missed in silence.
    bool seen = false;

private:
    std::function<void(QWidget*)> m_inspect;
    QTimer m_poll;
    int m_unfocusedPolls = 0;
};

// The program's icon as drawn for `size` pixels: its own 32 by 32 picture or
// one of its renderings.
QImage IconDrawnAt(int size)
{
    if (size == 32)
        return IconPicture(IDR_MAINFRAME).toImage();
    // A rendering's size is read from its decoded picture, so each one is decoded until the width
    // matches.
    for (const IconRendering* rendering : FindIconRenderings(IDR_MAINFRAME)) {
        QImage image = QImage::fromData(rendering->png, rendering->length);
        if (image.width() == size)
            return image;
    }
    // A null image, which compares unequal to a real picture, so a missing size fails the caller's
    // check.
    return {};
}

// Puts a live main window behind each test and registers it as the application's main window for
// the box to open over.
class AboutBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetClipboard();
        m_main.emplace();
        theApp.m_pMainWnd = m_main->get();
    }
    void TearDown() override
    {
        // Cleared before the window is destroyed, so that nothing can reach a dead window through
        // theApp.
        theApp.m_pMainWnd = nullptr;
        m_main.reset();
        EmptyViewerChain();
    }

    // Gives the first entry of the "&Help" popup, or null when there is no such popup or it is
    // empty.
    QAction* HelpAbout() const
    {
        for (QAction* popup : WidgetOf(Main().Handle())->findChild<QMenuBar*>()->actions()) {
            if (popup->text() == "&Help")
                return popup->menu()->actions().value(0);
        }
        return nullptr;
    }

    // Casts const away so that const helpers such as HelpAbout can use the window. Valid between
    // SetUp and TearDown, while m_main holds one.
    MainWindow& Main() const { return const_cast<MainWindow&>(*m_main); }

    // Optional, so that the window is built after the clipboard is reset and destroyed before the
    // viewer chain is emptied.
    std::optional<MainWindow> m_main;
};

// An unsaved address is pending throughout, so the end of the test can show that no message box
// came up and that the list and the saved flag were left alone.
TEST_F(AboutBox, HelpAboutOpensItOverTheMainWindowWithoutAskingAnything)
{
    SetClipboardText("http://pending.example/\n");
    ASSERT_FALSE(Main()->m_bSaved);
    MessageBoxRecorder boxes;
    QRect main, box;
    QWidget* client = nullptr;
    int focused = 0;
    QLabel* label = nullptr;
    QLabel* icon = nullptr;
    WhileTheBoxIsOpen open([&](QWidget* frame) {
        RECT r {};
        Main()->GetWindowRect(&r);
        // RECT's right and bottom lie one past the last pixel, while QRect's corner constructor
        // takes the last pixel itself. A window from 100 to 420 becomes 100 to 419, still 320
        // wide.
        main = QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
        CWnd::FromHandle(HandleOf(frame))->GetWindowRect(&r);
        box = QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
        focused = ControlIdOf(GetFocus());
        for (QLabel* each : frame->findChildren<QLabel*>())
            (each->pixmap().isNull() ? label : icon) = each;
        client = label ? label->parentWidget() : nullptr;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    ASSERT_NE(HelpAbout(), nullptr);
    // Returns after the box has closed, so what the callback stored can be read from here on.
    HelpAbout()->trigger();
    ASSERT_TRUE(open.seen);

    // Centred before the desktop adds the box's frame, so within its size.
    EXPECT_NEAR(box.center().x(), main.center().x(), 4);
    EXPECT_NEAR(box.center().y(), main.center().y(), 4);
    EXPECT_EQ(focused, IDOK);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(label->text().toStdString(), "Linkweir 1.2");
    EXPECT_EQ(icon->pixmap().deviceIndependentSize().toSize(), QSize(32, 32));
    // Drawn for the screen's density (the tests also run at twice the scale),
    // not a smaller picture enlarged.
    EXPECT_EQ(icon->pixmap().devicePixelRatio(), icon->devicePixelRatioF());
    // At a scale of 2 the picture must hold 64 by 64 pixels while still measuring 32 by 32 in
    // device-independent units.
    EXPECT_EQ(icon->pixmap().size(), QSize(32, 32) * icon->devicePixelRatioF());
    // Both sides are converted to one format, so that the comparison is about the pixels and not
    // about how each image stores them.
    EXPECT_EQ(icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
        IconDrawnAt(icon->pixmap().width()).convertToFormat(QImage::Format_ARGB32));

    EXPECT_EQ(client->width(), PixelsOfDialogUnits(client, 0, 0, 230, 0).width());
    EXPECT_GE(client->height(), PixelsOfDialogUnits(client, 0, 0, 0, 37).height());
    EXPECT_EQ(label->geometry(), PixelsOfDialogUnits(client, 40, 10, 119, 8));
    // The icon's position follows the dialog font but its size stays at 32 by 32, unlike the
    // label, whose whole rectangle is in dialog units.
    EXPECT_EQ(icon->geometry(), QRect(PixelsOfDialogUnits(client, 11, 17, 0, 0).topLeft(), QSize(32, 32)));

    EXPECT_THAT(boxes.Boxes(), IsEmpty());
    EXPECT_THAT(ListEntries(*Main()), ElementsAre("http://pending.example/"));
    EXPECT_FALSE(Main()->m_bSaved);
    EXPECT_TRUE(Main().Alive());
}

TEST_F(AboutBox, ScreenReadersHearTheButtonAsOKAndTheVersionAsText)
{
    std::vector<std::pair<QAccessible::Role, std::string>> heard;
    std::vector<QAccessible::Role> nameless;
    WhileTheBoxIsOpen open([&](QWidget* box) {
        // Walks the accessibility tree with a stack of its own. Children come off in reverse, so
        // the expectation below ignores the order.
        std::vector<QAccessibleInterface*> pending { QAccessible::queryAccessibleInterface(box) };
        while (!pending.empty()) {
            QAccessibleInterface* each = pending.back();
            pending.pop_back();
            if (!each)
                continue;
            QAccessible::Role role = each->role();
            std::string name = each->text(QAccessible::Name).toStdString();
            if (role == QAccessible::Button || role == QAccessible::StaticText)
                heard.emplace_back(role, name);
            if (each->state().focusable && name.empty())
                nameless.push_back(role);
            for (int i = 0; i < each->childCount(); ++i)
                pending.push_back(each->child(i));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    CAboutDlg about;
    about.DoModal();
    ASSERT_TRUE(open.seen);
    EXPECT_THAT(heard, UnorderedElementsAre(Pair(QAccessible::Button, "OK"), Pair(QAccessible::StaticText, "Linkweir 1.2")));
    EXPECT_THAT(nameless, IsEmpty());
}

TEST_F(AboutBox, ClosesWithOKOrCancelAndNothingElseHappens)
{
    struct Case {
        const char* how;
        std::function<void(QWidget* box)> close;
        int result;
    };
    const Case cases[] = {
        { "OK clicked", [](QWidget* box) { QTest::mouseClick(box->findChild<QPushButton*>(), Qt::LeftButton); }, IDOK },
        { "Enter", [](QWidget*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }, IDOK },
        { "Esc", [](QWidget*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }, IDCANCEL },
        { "Close", [](QWidget* box) { box->close(); }, IDCANCEL },
    };
    // A fresh box is opened for each way of closing it. The DoModal result tells OK and Enter,
    // which press the default button, from Esc and Close, which cancel.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        bool defaultIsOK = false;
        WhileTheBoxIsOpen open([&](QWidget* box) {
            auto* ok = box->findChild<QPushButton*>();
            defaultIsOK = ok && ok->isDefault() && ok->text() == "OK";
            c.close(box);
        });
        CAboutDlg about;
        EXPECT_EQ(about.DoModal(), c.result);
        EXPECT_TRUE(open.seen);
        EXPECT_TRUE(defaultIsOK);
        EXPECT_TRUE(Main().Alive());
        EXPECT_TRUE(Main()->m_bSaved);
    }
}

}

namespace {

// Joins the product name and version with a space and looks for that text among the template's
// items, so changing the version in one of the two resources alone fails here.
TEST(AboutBoxText, NamesTheVersionTheProgramReportsOnItsCommandLine)
{
    const VersionResource* version = FindVersion();
    ASSERT_NE(version, nullptr);
    const DialogTemplate* about = FindDialogTemplate(IDD_ABOUTBOX);
    ASSERT_NE(about, nullptr);
    std::vector<std::string> texts;
    for (int i = 0; i < about->itemCount; ++i)
        texts.emplace_back(about->items[i].text);
    EXPECT_THAT(texts, ::testing::Contains(std::string(version->productName) + " " + version->productVersion));
}

}
