#include "support/fixtures.h"
#include "window/main_dlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

TEST(ClipboardCapture, CopiedTextIsCaughtIntoTheSortedList)
{
    ClearClipboard();
    MainWindow window;
    EXPECT_TRUE(window->m_bSaved);
    SetClipboardText("see http://b.example/x for more\r\nnothing here\nalice@a.example\n");
    EXPECT_THAT(ListEntries(*window), ElementsAre("http://b.example/x for more", "mailto:alice@a.example"));
    EXPECT_FALSE(window->m_bSaved);
}
