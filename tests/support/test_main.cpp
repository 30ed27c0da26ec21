// Brings up the platform once for a whole test program: Qt's application
// object (on the offscreen backend unless told otherwise) and the program's
// resources.

#include "platform/resources.h"
#include "support/session_bus.h"
#include "window/resource_script.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// A window a test leaves without a clean end keeps its list's record, as
// after a crash; the next test's window must not find that list.
class ListRecordSweeper : public ::testing::EmptyTestEventListener {
public:
    explicit ListRecordSweeper(std::filesystem::path config) : m_config(std::move(config)) { }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(m_config, ignored))
            if (entry.path().filename().string().rfind("linkweir.list", 0) == 0)
                std::filesystem::remove_all(entry.path(), ignored);
    }

private:
    std::filesystem::path m_config;
};

}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as the build does) needs no windowing system.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    // Settings written by any test land in a directory of this run's own,
    // never in the user's real configuration.
    std::string config = (std::filesystem::temp_directory_path() / ("linkweir-tests-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ListRecordSweeper(config));

    NameSessionBusOrNone();
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    if (!platform || (std::strcmp(platform, "xcb") == 0 && (!display || !*display)))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    UseResources(ProgramResources());
    int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(config, ignored);
    return result;
}
