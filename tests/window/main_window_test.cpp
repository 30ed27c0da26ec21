/*
 * Checks the main window's starting state, the file box for an empty name and the place of the
 * minimised icon. Each test clears the clipboard and then creates its own window. For the icon, a
 * recorder listens to DrawIcon while the test forces sizes on the minimised frame and sends
 * WM_PAINT itself.
 */
#include "support/fixtures.h"
#include "window/main_dlg.h"
#include "window/resource_ids.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(MainWindow, StartsCentredWithTheFocusOnTheList)
{
    ClearClipboard();
    MainWindow window;
    QWidget* frame = WidgetOf(window.Handle());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QApplication::setActiveWindow(frame);
    EXPECT_EQ(GetFocus(), window->m_listUrls.m_hWnd);

    QRect screen = QGuiApplication::primaryScreen()->geometry();
    RECT rect;
    window->GetWindowRect(&rect);
    // Centred before the desktop adds its frame, so within the frame's size.
    EXPECT_NEAR((rect.left + rect.right) / 2, screen.width() / 2, 8);
    EXPECT_NEAR((rect.top + rect.bottom) / 2, screen.height() / 2, 20);
    EXPECT_TRUE(window->m_bSaved);
    EXPECT_FALSE(window->m_bBeep);
}

TEST(MainWindow, AnEmptyFileNameLeavesTheFileBoxEmpty)
{
    ClearClipboard();
    MainWindow window;
    window->m_comboFile.AddString("/home/me/links.htm");
    window->m_strFile = "";
    // Carries m_strFile into the box. The listed name must not be picked as a match for the empty
    // one.
    window->UpdateData(FALSE);
    EXPECT_EQ(window->m_comboFile.GetWindowText(), "");
}

// Where the window paints its icon while minimised, as DrawIcon is told.
class IconsDrawn {
public:
    IconsDrawn()
    {
        SetDrawIconListener([this](HDC, int x, int y, HICON icon) { m_drawn.push_back({ x, y, icon }); });
    }
    // The listener holds a pointer to this object, so it must be removed before the object goes.
    ~IconsDrawn() { SetDrawIconListener(nullptr); }
    struct Drawn {
        int x, y;
        HICON icon;
    };
    std::vector<Drawn> Take() { return std::exchange(m_drawn, {}); }

private:
    std::vector<Drawn> m_drawn;
};

TEST(MainWindow, TheMinimisedIconIsCentredInSigned16BitArithmetic)
{
    struct Case {
        int width, height, x, y;
    };
    ClearClipboard();
    MainWindow window;
    QWidget* frame = WidgetOf(window.Handle());
    window->ShowWindow(SW_SHOWMINIMIZED);
    ASSERT_TRUE(window->IsIconic());
    IconsDrawn icons;
    // The expected values follow (size - 32 + 1) / 2, rounded towards zero: 36 gives 5 / 2 = 2, 30
    // gives -1 / 2 = 0 and 10 gives -21 / 2 = -10.
    for (Case c : { Case { 36, 36, 2, 2 }, Case { 30, 36, 0, 2 }, Case { 20, 10, -5, -10 }, Case { 32, 32, 0, 0 } }) {
        SCOPED_TRACE(std::to_string(c.width) + " by " + std::to_string(c.height));
        frame->setFixedSize(c.width, c.height);
        // Drops what the resize itself may have painted, so that the WM_PAINT below accounts for
        // the one icon checked.
        icons.Take();
        SendMessage(window.Handle(), WM_PAINT, 0, 0);
        std::vector<IconsDrawn::Drawn> drawn = icons.Take();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].x, c.x);
        EXPECT_EQ(drawn[0].y, c.y);
        EXPECT_EQ(drawn[0].icon, window->m_hIcon);
    }
}

}
