// The graphic panel of an image run as rows of '#' (dark dot) and '.', from its report lines,
// and the buzzer's bursts.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sim/image_run.h"

namespace test {

struct Glass {
    std::vector<std::string> rows;
    bool dot(int x, int y) const { return rows.at(static_cast<std::size_t>(y)).at(static_cast<std::size_t>(x)) == '#'; }
    int count(int x, int y, int w, int h) const {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) n += dot(i, j) ? 1 : 0;
        return n;
    }
    std::vector<std::pair<int, int>> dots() const {
        std::vector<std::pair<int, int>> all;
        for (int y = 0; y < static_cast<int>(rows.size()); ++y)
            for (int x = 0; x < static_cast<int>(rows[static_cast<std::size_t>(y)].size()); ++x)
                if (dot(x, y)) all.emplace_back(x, y);
        return all;
    }
};

inline Glass glass_of(const sim::ImageRun& run, const std::string& panel = "GLCD") {
    Glass g;
    for (const auto& line : run.lines("glcd", panel))
        if (line.size() == 5 && line[2] == "row") g.rows.push_back(line[4]);
    EXPECT_EQ(g.rows.size(), 64u) << run.text;
    return g;
}

// A run that must last its whole time.
inline sim::ImageRun run_for(const std::string& image, const std::string& time, const std::vector<std::string>& script = {}) {
    sim::ImageRun run = sim::run_image(image, {.time = time, .script = script});
    EXPECT_EQ(run.exit_code, 0) << run.text;
    EXPECT_EQ(run.ended, "time budget") << run.text;
    return run;
}

}  // namespace test
