// The program started on a desktop with a dark colour scheme, given by the
// Qt settings tool (qt6ct) as desktops do, shows a dark window whose texts
// stand out; without a scheme it stays light.

#include "e2e/e2e_support.h"

#include <QHash>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

double Luminance(QColor colour)
{
    auto channel = [](int value) {
        double v = value / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}

double Contrast(QColor a, QColor b)
{
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(DesktopTheme, ADarkSchemeGivesADarkWindowWithTextsThatStandOut)
{
    if (!e2e::DisplayAvailable())
        GTEST_SKIP() << "no X server";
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
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // its first paint
        const std::string picture = root / "window.png";
        ASSERT_EQ(e2e::Run("import -window " + window + " " + picture).exitCode, 0);
        QImage image(QString::fromStdString(picture));
        ASSERT_FALSE(image.isNull());

        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y)];
        }
        QRgb face = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > counts.value(face))
                face = it.key();
        }
        double strongest = 1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            strongest = std::max(strongest, Contrast(QColor(it.key()), QColor(face)));
        EXPECT_EQ(Luminance(QColor(face)) < 0.1, dark) << QColor(face).name().toStdString();
        EXPECT_GE(strongest, 7.0) << "the labels on the window's face";
    }
}

}
