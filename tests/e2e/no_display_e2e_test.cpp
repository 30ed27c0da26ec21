// Started where no display can be reached, or where the chosen Qt platform
// cannot start, the program says which and why in one line and ends with a
// failure status instead of crashing.

#include "e2e/e2e_support.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(NoDisplay, TheProgramSaysSoInOneLineAndFails)
{
    e2e::TempDir home;
    const std::string binary = LINKWEIR_BINARY;
    const std::string environment = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME=" + home.Path()
        + " XDG_CONFIG_HOME=" + home.Path() + " XDG_RUNTIME_DIR=" + home.Path() + " ";
    struct Case {
        std::string settings;
        std::vector<std::string> said;   // what the line must name
        std::string notSaid;             // and what it must not blame
    };
    const Case cases[] = {
        { "", { "display" }, "" },
        { "DISPLAY=:4711 ", { "display", ":4711", "X11" }, "" },
        // Whether Qt's Wayland plugin is installed or not, the line names
        // Wayland and leaves X11 alone.
        { "QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=linkweir-no-compositor ", { "\"wayland\"", "linkweir-no-compositor" },
            "X11" },
        { "DISPLAY=:4711 QT_QPA_PLATFORM=nosuch ", { "\"nosuch\"", "plugin" }, "X11" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.empty() ? "DISPLAY unset" : c.settings);
        e2e::CommandResult result = e2e::Run(environment + c.settings + binary);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
        EXPECT_EQ(result.output.rfind("linkweir: ", 0), 0u) << "led by the program's name: " << result.output;
        for (const std::string& word : c.said)
            EXPECT_NE(result.output.find(word), std::string::npos) << result.output;
        if (!c.notSaid.empty()) {
            EXPECT_EQ(result.output.find(c.notSaid), std::string::npos) << result.output;
        }
    }
}
