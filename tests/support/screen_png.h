// Screens of the graphic examples as pictures: the glass at a moment a test checks is written as
// a PNG and compared pixel for pixel with the reviewed picture of that moment kept beside the
// test (SCREENS_REVIEWED). A changed screen fails with the path of the new picture
// (SCREENS_WRITTEN), so that a person can look at both; once the new one is right, it is copied
// over the reviewed one.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "panel_text.h"
#include "sim/devices/graphic_panel.h"
#include "sim/process.h"

#if !defined(SCREENS_REVIEWED) || !defined(SCREENS_WRITTEN)
#error "a test with screens defines SCREENS_REVIEWED and SCREENS_WRITTEN (folders)"
#endif

namespace test {

// `dark_dots`: an LCD (dark dots on a light glass) rather than an OLED.
// The pictures of the chip backend's runs go into a folder of their own, since both backends'
// runs of a test may write the same screen at once.
inline void expect_screen(const PanelGlass& glass, const std::string& name, bool dark_dots) {
    const std::string folder = std::string(SCREENS_WRITTEN) + (sim::on_chip() ? "/chip" : "");
    std::filesystem::create_directories(folder);
    const std::string written = folder + "/" + name + ".png";
    const std::string reviewed = std::string(SCREENS_REVIEWED) + "/" + name + ".png";
    ASSERT_FALSE(glass.rows.empty()) << name << ": no glass in the report";
    sim::write_dots_png(written, glass.rows, dark_dots);
    const sim::GreyPicture now = sim::read_grey_png(written);
    const sim::GreyPicture before = sim::read_grey_png(reviewed);
    ASSERT_FALSE(before.pixels.empty()) << "no reviewed picture " << reviewed << "; the screen is in " << written;
    EXPECT_TRUE(now == before) << "screen " << name << " differs from " << reviewed << ": the new picture is " << written;
}

}  // namespace test
