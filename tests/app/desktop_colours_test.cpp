// The 3-D look keeps the desktop's colours: under a dark desktop palette the
// main window is dark and its texts stay readable, as they do under a light
// one. Checked on the rendered pixels, not on the palette the widgets hold.

#include "app/three_d_look.h"
#include "support/contrast.h"
#include "support/fixtures.h"
#include "window/main_dlg.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <gtest/gtest.h>

namespace {

// The two-colour constructor comes first because it derives the remaining roles, such as the bevel
// shades, from the button and window colours; the calls after it then replace the roles a test
// wants exact. Without a colour group, setColor sets the role for active, inactive and disabled
// widgets alike.
QPalette DesktopPalette(QColor window, QColor windowText, QColor base, QColor text, QColor button, QColor highlight,
    QColor highlightedText)
{
    QPalette palette(button, window);
    palette.setColor(QPalette::WindowText, windowText);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, windowText);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, highlightedText);
    return palette;
}

// The palette belongs to the whole application, so it is saved before each test and put back after
// it. The look is switched off here as well because a failed ASSERT leaves the test before its own
// Disable3d.
class DesktopColours : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetClipboard();
        m_original = QApplication::palette();
    }
    void TearDown() override
    {
        Disable3d();
        QApplication::setPalette(m_original);
    }

private:
    QPalette m_original;
};

TEST_F(DesktopColours, TheWindowTakesTheDesktopsPaletteAndItsTextsStayReadable)
{
    struct Case {
        const char* name;
        QPalette palette;
        bool dark;
    };
    // The flag is the expected answer of the luminance checks, so the same two lines demand a dark
    // face and field in one case and light ones in the other.
    const Case cases[] = {
        // The colours of a common dark scheme of the Qt settings tool.
        { "dark", DesktopPalette(QColor(0x22, 0x20, 0x20), Qt::white, QColor(0x3d, 0x3d, 0x3d), Qt::white,
                      QColor(0x42, 0x42, 0x45), QColor(0x12, 0x60, 0x8a), QColor(0xf9, 0xf9, 0xf9)),
            true },
        { "light", DesktopPalette(QColor(0xef, 0xef, 0xef), Qt::black, Qt::white, Qt::black, QColor(0xef, 0xef, 0xef),
                       QColor(0x1d, 0x5f, 0xa5), Qt::white),
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::setPalette(c.palette);
        // Palette and look are both in place before the window is built, and the inner block
        // destroys the window before the look is switched off.
        Enable3d();
        {
            MainWindow window;
            window->m_listUrls.AddString("http://WWW.EXAMPLE.COM/MANY/WIDE/LETTERS/");
            window->m_listUrls.AddString("mailto:SOMEONE@EXAMPLE.COM");
            // The list sorts its entries and "http" comes before "mailto", so row 0 is the plain
            // entry and row 1 the selected one.
            window->m_listUrls.SetCurSel(1);
            auto* list = WidgetOf<QListView>(window->m_listUrls.m_hWnd);
            ProcessEvents();

            QWidget* frameWidget = WidgetOf(window.Handle());
            QImage frame = frameWidget->grab().toImage();
            // visualRect answers in the viewport's coordinates, so the picture is taken of the
            // viewport and not of the list with its border.
            QImage items = list->viewport()->grab().toImage();
            const QRect plainRow = list->visualRect(list->model()->index(0, 0));
            const QRect selectedRow = list->visualRect(list->model()->index(1, 0));
            RenderedText plain = Examine(items, plainRow);
            RenderedText selected = Examine(items, selectedRow);
            // The template gives its labels the id -1, so this one can only be found by its text,
            // mnemonic mark included.
            QLabel* label = nullptr;
            for (QLabel* each : frameWidget->findChildren<QLabel*>()) {
                if (each->text() == "&Caught URLS")
                    label = each;
            }
            ASSERT_NE(label, nullptr);
            RenderedText caption = Examine(frame, QRect(label->mapTo(frameWidget, QPoint()), label->size()));

            EXPECT_EQ(Luminance(Examine(frame, frame.rect()).background) < 0.1, c.dark) << "the window's face";
            EXPECT_EQ(Luminance(plain.background) < 0.1, c.dark) << "the list's field";
            EXPECT_GE(plain.contrast(), 4.5) << "an entry";
            EXPECT_GE(selected.contrast(), 4.5) << "the selected entry";
            EXPECT_GE(caption.contrast(), 4.5) << "a label";
            // Two readable rows could still look alike; this makes sure the selected one stands
            // out.
            EXPECT_NE(selected.background, plain.background) << "the selection shows";
        }
        Disable3d();
    }
}

}
