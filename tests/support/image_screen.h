// Runs of example images for image tests: a run with the checks every run must pass (a clean
// exit, and the end it is meant to have), a run of a character-LCD example with its display's
// screen and report (no byte reached the display while it was busy), fields of the devices'
// report lines, and the text the board's terminal received.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/devices/char_lcd.h"
#include "sim/image_run.h"
#include "sim/serial_peer.h"

namespace test {

// The run of `image`, which must exit cleanly and end as `ended` says ("time budget": it ran the
// whole time it was given; "idle": the program finished and idles).
inline sim::ImageRun run_for(const std::string& image, const sim::RunOptions& options,
                             const std::string& ended = "time budget") {
    sim::ImageRun run = sim::run_image(image, options);
    EXPECT_EQ(run.exit_code, 0) << run.text;
    EXPECT_EQ(run.ended, ended) << run.text;
    return run;
}
inline sim::ImageRun run_for(const std::string& image, const std::string& time,
                             const std::vector<std::string>& script = {}) {
    return run_for(image, {.time = time, .script = script});
}

struct Screen {
    sim::ImageRun run;
    sim::LcdReport lcd;
};

// A run of a character-LCD example, as run_for, with the screen it left; the display must have
// taken every byte it was sent.
inline Screen run_on_display(const std::string& image, const sim::RunOptions& options,
                             const std::string& ended = "time budget") {
    Screen s{run_for(image, options, ended), {}};
    s.lcd = sim::LcdReport::from(s.run.text);
    EXPECT_EQ(s.lcd.field("early"), "0") << image << ": a byte came while the controller was busy\n" << s.run.text;
    return s;
}
inline Screen run_on_display(const std::string& image, const std::string& time,
                             const std::vector<std::string>& script = {}) {
    return run_on_display(image, {.time = time, .script = script});
}

// The word after `key` in the report line of that kind and part that has it ("rate" -> "100"); a
// text in parentheses that says what is wrong when no such line, or more than one, has the key.
inline std::string report_field(const sim::ImageRun& run, const std::string& kind, const std::string& part,
                                const std::string& key) {
    std::vector<std::string> values;
    for (const auto& line : run.lines(kind, part))
        for (std::size_t i = 2; i + 1 < line.size(); ++i)
            if (line[i] == key) {
                values.push_back(line[i + 1]);
                break;
            }
    if (values.size() == 1) return values[0];
    if (values.empty()) return "(no field " + key + " in a line " + kind + " " + part + ")";
    return "(field " + key + " in " + std::to_string(values.size()) + " lines " + kind + " " + part + ")";
}

// What the terminal on the board's serial port ("PC") received, each byte framed right.
inline std::string terminal_text(const sim::ImageRun& run) {
    std::string text;
    for (const sim::SerialByte& b : sim::SerialPeer::from_report(run.records, "PC", "rx")) {
        EXPECT_FALSE(b.framing_error) << "a byte the terminal received without its stop bit";
        text += static_cast<char>(b.value);
    }
    return text;
}

}  // namespace test
