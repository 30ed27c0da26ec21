// The main window on the real X11 backend, fed by copies that other
// processes make on the X server's CLIPBOARD selection.

#include "e2e/e2e_support.h"
#include "support/fixtures.h"
#include "window/main_dlg.h"

#include <QGuiApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

using ::testing::ElementsAre;

namespace {

bool OnRealX11() { return QGuiApplication::platformName() == QLatin1String("xcb") && e2e::DisplayAvailable(); }

// Lets the window handle the X events of a copy until the list holds
// `count` entries.
bool ListReaches(CMainDlg& window, int count)
{
    return e2e::WaitUntil([&] {
        ProcessEvents(20);
        return window.m_listUrls.GetCount() >= count;
    });
}

}

TEST(ClipboardEndToEnd, CopiesFromAnotherProcessAreCaught)
{
    if (!OnRealX11())
        GTEST_SKIP() << "needs an X server";
    e2e::CopyText("an address is already on the clipboard: https://start.example/\n");
    MainWindow window;
    // The text on the clipboard at start-up is caught while the window is made.
    EXPECT_THAT(ListEntries(*window), ElementsAre("https://start.example/"));
    EXPECT_FALSE(window->m_bSaved);

    e2e::CopyText("Read http://b.example/page then\r\nwrite to \"carol@c.example\"\n\nplain line\n");
    ASSERT_TRUE(ListReaches(*window, 3));
    EXPECT_THAT(ListEntries(*window),
        ElementsAre("http://b.example/page then", "https://start.example/", "mailto:write to \"carol@c.example"));

    // A picture carries no text: nothing is added.
    e2e::TempDir dir;
    ASSERT_EQ(e2e::Run("convert -size 8x8 xc:red " + dir / "red.png").exitCode, 0);
    e2e::CopyImage(dir / "red.png");
    ProcessEvents(300);
    EXPECT_EQ(window->m_listUrls.GetCount(), 3);

    // The same text copied twice is caught twice.
    e2e::CopyText("ftp://twice.example/file\n");
    ASSERT_TRUE(ListReaches(*window, 4));
    e2e::CopyText("ftp://twice.example/file\n");
    ASSERT_TRUE(ListReaches(*window, 5));
    EXPECT_THAT(ListEntries(*window), ElementsAre("ftp://twice.example/file", "ftp://twice.example/file",
        "http://b.example/page then", "https://start.example/", "mailto:write to \"carol@c.example"));
}

TEST(ClipboardEndToEnd, EntriesKeepTheirBytes)
{
    if (!OnRealX11())
        GTEST_SKIP() << "needs an X server";
    e2e::CopyText("nothing to catch\n");
    MainWindow window;
    std::string address = "https://b\xc3\xbc" "cher.example/\xe2\x82\xac?q=\"a&b\"&x=1";
    e2e::CopyText(address + "\n");
    ASSERT_TRUE(ListReaches(*window, 1));
    EXPECT_THAT(ListEntries(*window), ElementsAre(address));
}

TEST(ClipboardEndToEnd, AClipboardManagerKeepingTheTextIsNoNewCopy)
{
    if (!OnRealX11())
        GTEST_SKIP() << "needs an X server";
    e2e::CopyText("nothing to catch\n");
    MainWindow window;
    e2e::CopyText("http://kept.example/\n");
    ASSERT_TRUE(ListReaches(*window, 1));

    // The program copied from quits; a manager takes the clipboard over at
    // once with the same text.
    ASSERT_EQ(e2e::Run("pkill -x xclip").exitCode, 0);
    e2e::CopyText("http://kept.example/\n");
    ProcessEvents(500);
    EXPECT_EQ(window->m_listUrls.GetCount(), 1);

    // Copying it again is a copy like any other.
    e2e::CopyText("http://kept.example/\n");
    ASSERT_TRUE(ListReaches(*window, 2));
}
