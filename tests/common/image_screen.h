// Runs of the character-LCD examples for image tests: the run with its display, the checks every
// such run must pass (it ran its time, no byte reached the display too early), and fields of
// the chips' report lines.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/devices/char_lcd.h"
#include "sim/image_run.h"

namespace test {

struct Screen {
    sim::ImageRun run;
    sim::LcdReport lcd;
};

inline Screen run_on_display(const std::string& image, const std::string& time,
                             const std::vector<std::string>& script = {}) {
    Screen s{sim::run_image(image, {.time = time, .script = script}), {}};
    EXPECT_EQ(s.run.exit_code, 0) << s.run.text;
    EXPECT_EQ(s.run.ended, "time budget") << s.run.text;
    s.lcd = sim::LcdReport::from(s.run.text);
    EXPECT_EQ(s.lcd.field("early"), "0") << "a byte came while the controller was busy\n" << s.run.text;
    return s;
}

// The value after `key` in a report line of a part ("rate" -> "100"), or "" if there is none.
inline std::string report_field(const sim::ImageRun& run, const std::string& kind, const std::string& part,
                                const std::string& key) {
    for (const auto& line : run.lines(kind, part))
        for (std::size_t i = 2; i + 1 < line.size(); ++i)
            if (line[i] == key) return line[i + 1];
    return "";
}

}  // namespace test
