// Image runs of the touch and motion-sensor examples: a run that must last its whole time, and
// its graphic panel read back from the report.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel_text.h"
#include "sim/image_run.h"

namespace test {

inline sim::ImageRun run_for(const std::string& image, const std::string& time, const std::vector<std::string>& script = {}) {
    sim::ImageRun run = sim::run_image(image, {.time = time, .script = script});
    EXPECT_EQ(run.exit_code, 0) << run.text;
    EXPECT_EQ(run.ended, "time budget") << run.text;
    return run;
}

inline PanelGlass glass_of(const sim::ImageRun& run) {
    PanelGlass g = PanelGlass::from(run, "glcd", "GLCD");
    EXPECT_EQ(g.rows.size(), 64u) << run.text;
    return g;
}

}  // namespace test
