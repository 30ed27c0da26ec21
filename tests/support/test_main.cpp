// Brings up the platform once for a whole test program: Qt's application
// object (on the offscreen backend unless told otherwise) and the program's
// resources.

#include "platform/resources.h"
#include "window/resource_script.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    UseResources(ProgramResources());
    return RUN_ALL_TESTS();
}
