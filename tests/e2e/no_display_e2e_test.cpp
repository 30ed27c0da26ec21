// Started where no display can be reached, the program says so in one line
// and ends with a failure status instead of crashing.

#include "e2e/e2e_support.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(NoDisplay, TheProgramSaysSoInOneLineAndFails)
{
    e2e::TempDir home;
    const std::string binary = LINKWEIR_BINARY;
    const std::string environment = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME=" + home.Path()
        + " XDG_CONFIG_HOME=" + home.Path() + " XDG_RUNTIME_DIR=" + home.Path() + " ";
    for (const std::string& display : { std::string(), std::string("DISPLAY=:4711 ") }) {
        SCOPED_TRACE(display.empty() ? "DISPLAY unset" : display);
        e2e::CommandResult result = e2e::Run(environment + display + binary);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
        EXPECT_NE(result.output.find("display"), std::string::npos) << result.output;
    }
}
