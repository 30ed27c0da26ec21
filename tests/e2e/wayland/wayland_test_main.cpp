// Brings up a headless sway of the test's own before Qt's application
// object, which connects to it. LINKWEIR_TEST_SWAY says where the window
// goes: "wayland" puts it on Qt's wayland platform with no X server at all,
// "xwayland" on X11 through the compositor's XWayland. Either way the
// clipboard is watched through the compositor.

#include "e2e/wayland/wayland_support.h"
#include "platform/resources.h"
#include "support/session_bus.h"
#include "window/resource_script.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace e2e {

static HeadlessSway* g_sway = nullptr;

HeadlessSway* Sway() { return g_sway && g_sway->Running() ? g_sway : nullptr; }

std::string SwayProblem() { return g_sway ? g_sway->Problem() : "no compositor was started"; }

}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    e2e::TempDir config;
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    NameSessionBusOrNone(); // before the compositor, which the tests' programs run under

    const char* kind = std::getenv("LINKWEIR_TEST_SWAY");
    bool xwayland = kind && std::strcmp(kind, "xwayland") == 0;
    e2e::HeadlessSway sway(xwayland ? e2e::HeadlessSway::Kind::WithXWayland : e2e::HeadlessSway::Kind::PureWayland);
    e2e::g_sway = &sway;
    if (sway.Running()) {
        // Read by Qt, and by the programs the tests start.
        setenv("WAYLAND_DISPLAY", sway.WaylandDisplay().c_str(), 1);
        if (xwayland)
            setenv("DISPLAY", sway.XDisplay().c_str(), 1);
        else
            unsetenv("DISPLAY");
        setenv("QT_QPA_PLATFORM", xwayland ? "xcb" : "wayland", 1);
    } else {
        // The tests skip or fail, saying why; the application object still
        // needs some platform.
        unsetenv("WAYLAND_DISPLAY");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    int result;
    {
        QApplication application(argc, argv);
        application.setQuitOnLastWindowClosed(false);
        UseResources(ProgramResources());
        result = RUN_ALL_TESTS();
        if (QGuiApplication::platformName() == QLatin1String("wayland")) {
            // Qt 6.4's Wayland platform can deadlock while the application
            // object tears it down (as the program itself knows), so the
            // tests end before that, leak check included.
#if defined(__SANITIZE_ADDRESS__)
            __lsan_do_leak_check();
#endif
            std::error_code ignored;
            std::filesystem::remove_all(config.Path(), ignored);
            sway.RemoveFilesNow();
            std::fflush(nullptr);
            std::_Exit(result);
        }
    }
    return result;
}
