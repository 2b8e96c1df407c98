// The graphic panel of an image run (the touch and motion-sensor examples), read back from the
// report and compared with the reviewed pictures.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "image_screen.h"
#include "panel_text.h"
#include "screen_png.h"

namespace test {

// The panel at the end of the run; with a `screen` name also compared with its reviewed picture.
inline PanelGlass glass_of(const sim::ImageRun& run, const std::string& screen = "") {
    PanelGlass g = PanelGlass::from(run, "glcd", "GLCD");
    EXPECT_EQ(g.rows.size(), 64u) << run.text;
    if (!screen.empty()) expect_screen(g, screen, true);
    return g;
}

}  // namespace test
