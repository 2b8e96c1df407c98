// For tests of example images: a run with the character LCD's screen it left, and the value of
// a field in a device's report line ("humidity HDC2080 ... config 0x47 ...").
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/devices/char_lcd.h"
#include "sim/image_run.h"

namespace test_support {

struct ShownRun {
    sim::ImageRun run;
    sim::LcdReport lcd;
};

// The image run for `time`, which is expected to end by using up its time budget.
inline ShownRun run_with_screen(const std::string& image, const std::string& time,
                                const std::vector<std::string>& script = {}) {
    ShownRun shown{sim::run_image(image, {.time = time, .script = script}), {}};
    EXPECT_EQ(shown.run.exit_code, 0) << shown.run.text;
    EXPECT_EQ(shown.run.ended, "time budget") << shown.run.text;
    shown.lcd = sim::LcdReport::from(shown.run.text);
    return shown;
}

// The word after `key` in the one report line of that kind and part.
inline std::string report_field(const sim::ImageRun& run, const std::string& kind, const std::string& part,
                                const std::string& key) {
    const auto lines = run.lines(kind, part);
    if (lines.size() != 1) return "(no line " + kind + " " + part + ")";
    for (std::size_t i = 2; i + 1 < lines[0].size(); ++i)
        if (lines[0][i] == key) return lines[0][i + 1];
    return "(no field " + key + ")";
}

}  // namespace test_support
