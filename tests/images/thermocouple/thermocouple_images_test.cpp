// The thermocouple example on its board, whose converter takes the data sheet's longest
// conversion time (0.22 s): the temperature or the error text, a fresh conversion in every pass,
// and three reads of the converter in every pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_screen.h"

namespace {

sim::ImageRun run(const std::string& time, const std::vector<std::string>& script) {
    return test::run_on_display("thermocouple_demo", time, script).run;
}
constexpr auto field = test::report_field;

TEST(ThermocoupleDemo, ShowsWholeDegreesOrAnErrorText) {
    const struct {
        std::vector<std::string> script;
        const char* line1;
    } cases[] = {
        {{"0ms THERMO celsius 300"}, "Temp.:  300°C   "},
        {{"0ms THERMO celsius 21.75"}, "Temp.:   21°C   "},
        {{"0ms THERMO celsius 1023.75"}, "Temp.: 1023°C   "},
        {{"0ms THERMO open"}, "Temp.: ERROR    "},
        // No converter: the board's pull-up makes the identification bit read 1.
        {{"0ms THERMO unplug"}, "Temp.: ERROR    "},
        // Back to a temperature: the error text is overwritten place for place.
        {{"0ms THERMO open", "1500ms THERMO attach", "1500ms THERMO celsius 40"}, "Temp.:   40°C   "},
    };
    for (const auto& c : cases) {
        const sim::ImageRun r = run("3s", c.script);
        const sim::LcdReport lcd = sim::LcdReport::from(r.text);
        EXPECT_EQ(lcd.line(1), c.line1) << c.script.back();
        EXPECT_EQ(lcd.line(2), std::string(16, ' ')) << c.script.back();
    }
}

// Each pass begins 0.22 s after the last chip-select rise, so its first read finds a finished
// conversion: a new temperature shows in the next pass, on a slowest part as on a typical one.
// (A pass that read again 0.15 s after the last chip-select rise would cut every conversion short
// and show the power-up word, 0 degrees, for ever.)
TEST(ThermocoupleDemo, EveryPassShowsAFreshConversion) {
    for (const char* part : {"0ms THERMO celsius 25", "0ms THERMO typical"}) {
        const sim::ImageRun first = run("0.8s", {part, "0ms THERMO celsius 300"});
        ASSERT_EQ(field(first, "thermocouple", "THERMO", "reads"), "3") << "the first pass";
        EXPECT_EQ(sim::LcdReport::from(first.text).line(1), "Temp.:  300°C   ") << part << ": the first pass";
        const sim::ImageRun r = run("3s", {part, "0ms THERMO celsius 25", "2.2s THERMO celsius 40"});
        EXPECT_EQ(sim::LcdReport::from(r.text).line(1), "Temp.:   40°C   ") << part << ": 0.8 s after the change";
        const int reads = std::stoi(field(r, "thermocouple", "THERMO", "reads"));
        EXPECT_GE(std::stoi(field(r, "thermocouple", "THERMO", "conversions")), reads / 3) << part << ": one a pass";
    }
}

TEST(ThermocoupleDemo, ReadsTheConverterThreeTimesAPassAndTwiceWhenItDoesNotAnswer) {
    // Each pass writes 14 bytes to the display, whichever text it shows; each read is a frame of
    // two bytes on SPI1. A pass: the 170 ms delay, 50 ms after each read, 4 ms a display byte.
    const sim::ImageRun start = run("0.3s", {});
    const int start_writes = std::stoi(field(start, "lcd", "LCD", "writes"));
    const struct {
        const char* action;
        int reads_per_pass;
        double seconds_per_pass;
    } cases[] = {{"attach", 3, 0.376}, {"unplug", 2, 0.326}};
    for (auto c : cases) {
        const sim::ImageRun r = run("10.3s", {std::string("0ms THERMO ") + c.action});
        const int passes = (std::stoi(field(r, "lcd", "LCD", "writes")) - start_writes) / 14;
        const int frames = std::stoi(field(r, "spi", "SPI1", "bytes")) / 2;
        EXPECT_NEAR(frames, c.reads_per_pass * passes, c.reads_per_pass) << c.action;
        EXPECT_NEAR(passes, 10.0 / c.seconds_per_pass, 1.0) << c.action << ": passes in 10 s";
    }
}

}  // namespace
