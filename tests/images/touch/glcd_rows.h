// Image runs of the touch and motion-sensor examples: a run that must last its whole time, and
// its graphic panel read back from the report and compared with the reviewed pictures.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel_text.h"
#include "screen_png.h"
#include "sim/image_run.h"

namespace test {

inline sim::ImageRun run_for(const std::string& image, const std::string& time, const std::vector<std::string>& script = {}) {
    sim::ImageRun run = sim::run_image(image, {.time = time, .script = script});
    EXPECT_EQ(run.exit_code, 0) << run.text;
    EXPECT_EQ(run.ended, "time budget") << run.text;
    return run;
}

// The panel at the end of the run; with a `screen` name also compared with its reviewed picture.
inline PanelGlass glass_of(const sim::ImageRun& run, const std::string& screen = "") {
    PanelGlass g = PanelGlass::from(run, "glcd", "GLCD");
    EXPECT_EQ(g.rows.size(), 64u) << run.text;
    if (!screen.empty()) expect_screen(g, screen, true);
    return g;
}

}  // namespace test
