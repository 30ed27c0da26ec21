// The main window carries the program's own icon from its first appearance,
// at every size the icon theme has, where task bars and title bars read it
// (_NET_WM_ICON).

#include "e2e/e2e_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>

namespace {

// _NET_WM_ICON holds, one after another: width, height, then that many
// ARGB pixels, row by row.
std::map<int, std::vector<std::uint32_t>> IconsOf(const std::string& windowId)
{
    std::string output = e2e::Run("xprop -id " + windowId + " -notype 32c _NET_WM_ICON").output;
    std::map<int, std::vector<std::uint32_t>> icons;
    size_t equals = output.find('=');
    if (equals == std::string::npos)
        return icons;
    std::istringstream numbers(output.substr(equals + 1));
    std::vector<std::uint32_t> values;
    for (std::string number; std::getline(numbers, number, ',');)
        values.push_back(static_cast<std::uint32_t>(std::stoul(number)));
    for (size_t at = 0; at + 2 <= values.size();) {
        size_t width = values[at], height = values[at + 1];
        if (width != height || at + 2 + width * height > values.size())
            break;
        icons[static_cast<int>(width)].assign(values.begin() + static_cast<long>(at) + 2,
            values.begin() + static_cast<long>(at + 2 + width * height));
        at += 2 + width * height;
    }
    return icons;
}

TEST(WindowIcon, TheMainWindowCarriesTheProgramsIconAtEverySizeFromTheStart)
{
    SKIP_WITHOUT_X_SERVER();
    e2e::TempDir root;
    e2e::Program program(root.Path());
    std::string window = program.WaitForWindow();
    ASSERT_FALSE(window.empty()) << program.Output();

    // Read as soon as the window is on screen, before anything minimised it.
    std::map<int, std::vector<std::uint32_t>> icons = IconsOf(window);
    std::vector<int> sizes;
    for (const auto& [size, pixels] : icons)
        sizes.push_back(size);
    EXPECT_THAT(sizes, ::testing::ElementsAre(16, 32, 48, 64, 128));

    // The 32 pixel one is the program's picture in sixteen colours: a clear
    // corner, the page's black edge and its white inside.
    ASSERT_EQ(icons[32].size(), 32u * 32u);
    auto at = [&](int x, int y) { return icons[32][static_cast<size_t>(y * 32 + x)]; };
    EXPECT_EQ(at(0, 0) >> 24, 0u);
    EXPECT_EQ(at(4, 2), 0xFF000000u);
    EXPECT_EQ(at(5, 3), 0xFFFFFFFFu);
    for (int size : { 16, 48, 64, 128 }) {
        SCOPED_TRACE(size);
        int opaque = 0;
        for (std::uint32_t pixel : icons[size])
            opaque += (pixel >> 24) == 0xFF;
        EXPECT_GT(opaque, size * size / 2) << "a page covers most of the icon";
    }
}

}
