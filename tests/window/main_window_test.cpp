#include "support/fixtures.h"
#include "window/main_dlg.h"
#include "window/resource_ids.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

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
    window->UpdateData(FALSE);
    EXPECT_EQ(window->m_comboFile.GetWindowText(), "");
}

TEST(MainWindow, TheMinimisedIconIsCentredInSigned16BitArithmetic)
{
    struct Case {
        int width, height, x, y;
    };
    for (Case c : { Case { 36, 36, 2, 2 }, Case { 30, 36, 0, 2 }, Case { 20, 10, -5, -10 }, Case { 32, 32, 0, 0 } }) {
        IconOrigin origin = IconOriginFor(c.width, c.height, 32, 32);
        EXPECT_EQ(origin.x, c.x) << c.width;
        EXPECT_EQ(origin.y, c.y) << c.height;
    }
}

}
