// The program started on a desktop with a dark colour scheme, given by the
// Qt settings tool (qt6ct) as desktops do, shows a dark window whose texts
// stand out; without a scheme it stays light.

#include "e2e/e2e_support.h"
#include "support/contrast.h"

#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The window as it shows once its first paint is done: the same picture
// twice in a row, and more than one colour in it. Mapped is not yet painted.
QImage PaintedPicture(const std::string& window, const std::string& path)
{
    QImage previous, current;
    WaitUntil([&] {
        if (e2e::Run("import -window " + window + " " + path).exitCode != 0)
            return false;
        previous = current;
        current = QImage(QString::fromStdString(path));
        return !current.isNull() && current == previous && Examine(current, current.rect()).contrast() > 1.0;
    });
    return current;
}

TEST(DesktopTheme, ADarkSchemeGivesADarkWindowWithTextsThatStandOut)
{
    SKIP_WITHOUT_X_SERVER();
    const char* scheme = "/usr/share/qt6ct/colors/darker.conf";
    if (!std::filesystem::exists(scheme))
        GTEST_SKIP() << "qt6ct is not installed";
    for (bool dark : { true, false }) {
        SCOPED_TRACE(dark ? "dark scheme" : "no scheme");
        e2e::TempDir root;
        std::filesystem::create_directories(e2e::Program::ConfigHome(root.Path()) + "/qt6ct");
        std::ofstream(e2e::Program::ConfigHome(root.Path()) + "/qt6ct/qt6ct.conf")
            << "[Appearance]\ncolor_scheme_path=" << scheme << "\ncustom_palette=true\nstyle=Fusion\n";
        e2e::Program program(root.Path(), { { "QT_QPA_PLATFORMTHEME", dark ? "qt6ct" : "" } });
        std::string window = program.WaitForWindow();
        ASSERT_FALSE(window.empty()) << program.Output();
        QImage image = PaintedPicture(window, root / "window.png");
        ASSERT_FALSE(image.isNull());

        RenderedText face = Examine(image, image.rect());
        EXPECT_EQ(Luminance(face.background) < 0.1, dark) << face.background.name().toStdString();
        EXPECT_GE(face.contrast(), 7.0) << "the labels on the window's face";
    }
}

}
