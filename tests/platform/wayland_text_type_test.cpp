// Which of the types a Wayland clipboard owner announces the text is read
// as: UTF-8 first, then the X11 names XWayland's programs use, and nothing
// for an owner that offers no text.

#include "platform/wayland/data_control_clipboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using wayland::DataControlClipboard;

TEST(WaylandTextType, TheBestTextTypeOnOfferIsChosen)
{
    struct Case {
        std::vector<std::string> offered;
        std::optional<std::string> chosen;
    };
    const Case cases[] = {
        // wl-copy's and GTK's order puts plain text first; UTF-8 wins anyway.
        { { "text/plain", "text/plain;charset=utf-8", "TEXT", "STRING", "UTF8_STRING" }, "text/plain;charset=utf-8" },
        { { "STRING", "UTF8_STRING" }, "UTF8_STRING" },
        { { "STRING", "TEXT", "text/plain" }, "text/plain" },
        { { "STRING" }, "STRING" },
        // Asked for exactly as the owner spelt it.
        { { "text/plain;charset=UTF-8" }, "text/plain;charset=UTF-8" },
        { { "image/png", "text/html" }, std::nullopt },
        { { "text/plain;charset=iso-8859-1" }, std::nullopt },
        { {}, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered.empty() ? "nothing" : c.offered.front());
        EXPECT_EQ(DataControlClipboard::TextType(c.offered), c.chosen);
    }
}
