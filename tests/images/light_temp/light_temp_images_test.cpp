// The light and temperature examples on their boards: readings as the display shows them, the
// identity line with the chip present and absent, the limits that reach the chip, and the pace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_screen.h"

namespace {

using Shown = test::Screen;
using test::run_on_display;
constexpr auto field = test::report_field;

const std::string blank_row(16, ' ');

// A reading and the first line of the display once the sensor has given it.
struct Shows {
    const char* quantity;
    const char* line1;
};

// Each quantity set on the sensor from the start ("<part> <action> <quantity>"), and the screen a
// few passes later: the reading on line 1, line 2 empty, the identity on line 3.
void expect_screens(const std::string& image, const std::string& time, const std::string& sensor_action,
                    const std::vector<Shows>& cases, const std::string& line3) {
    for (const Shows& c : cases) {
        const Shown shown = run_on_display(image, time, {"0ms " + sensor_action + " " + c.quantity});
        EXPECT_EQ(shown.lcd.line(1), c.line1) << sensor_action << " " << c.quantity;
        EXPECT_EQ(shown.lcd.line(2), blank_row);
        EXPECT_EQ(shown.lcd.line(3), line3);
    }
}

// ---- opt3001_lux_demo --------------------------------------------------------------------------

// Whole lux, the fraction dropped, in five places with the leading zeros blanked (the last digit
// stays: this LCD module keeps it in every edition). Readings from 32768 lux on, which a signed
// 16-bit number cannot hold, are shown whole too.
TEST(Opt3001LuxDemo, ShowsTheLightInWholeLux) {
    expect_screens("opt3001_lux_demo", "2s", "OPT3001 lux",
                   {
                       {"1000", "Light:  1000 lux"},  {"40.95", "Light:    40 lux"},  {"0.5", "Light:     0 lux"},
                       {"0", "Light:     0 lux"},     {"400", "Light:   400 lux"},   {"32757.76", "Light: 32757 lux"},
                       {"32768", "Light: 32768 lux"}, {"40960", "Light: 40960 lux"}, {"83865.6", "Light: 83865 lux"},
                       {"200000", "Light: 83865 lux"},  // beyond the full scale: the chip's largest reading
                   },
                   "Device: OPT3001 ");
}

TEST(Opt3001LuxDemo, SetsContinuousConversionsAndItsLimitsOnTheChip) {
    const Shown shown = run_on_display("opt3001_lux_demo", "2s");
    EXPECT_EQ(field(shown.run, "light", "OPT3001", "low"), "0x19C4") << "50 lux";
    EXPECT_EQ(field(shown.run, "light", "OPT3001", "high"), "0x5C35") << "1000 lux";
    // Automatic range, 100 ms, continuous; bit 8 of the word written is a read-only flag.
    const unsigned config = std::stoul(field(shown.run, "light", "OPT3001", "config"), nullptr, 16);
    EXPECT_EQ(config & 0xFE1F, 0xC400u) << shown.run.text;
    EXPECT_GE(std::stoul(field(shown.run, "light", "OPT3001", "conversions")), 15u) << "every 100 ms";
}

// ---- tmp1075_read_demo -------------------------------------------------------------------------

// Whole degrees, the fraction dropped toward minus infinity, in three places with the leading
// zeros blanked (the last digit stays), and no unit.
TEST(Tmp1075ReadDemo, ShowsTheTemperatureInWholeDegrees) {
    expect_screens("tmp1075_read_demo", "1.5s", "TMP1075 celsius",
                   {
                       {"25", "Temp. :  25     "},   {"25.9375", "Temp. :  25     "}, {"-1", "Temp. :  -1     "},
                       {"-0.5", "Temp. :  -1     "}, {"0", "Temp. :   0     "},       {"-25", "Temp. : -25     "},
                       {"125", "Temp. : 125     "},  {"-55", "Temp. : -55     "},
                   },
                   "Device : TMP1075");
}

TEST(Tmp1075ReadDemo, WritesItsConfigurationAndLimitsToTheChip) {
    const Shown shown = run_on_display("tmp1075_read_demo", "1.5s");
    EXPECT_EQ(field(shown.run, "temperature", "TMP1075", "config"), "0x00FF") << "continuous at 27.5 ms";
    EXPECT_EQ(field(shown.run, "temperature", "TMP1075", "high"), "0x1900") << "25 °C";
    EXPECT_EQ(field(shown.run, "temperature", "TMP1075", "low"), "0x1600") << "22 °C";
}

// ---- Both examples -----------------------------------------------------------------------------

TEST(LightTempDemos, WithoutTheChipShowZeroAndUnknown) {
    const struct {
        const char *image, *absent, *line1, *line3;
    } cases[] = {
        {"opt3001_lux_demo", "0ms I2C2 absent 0x44", "Light:     0 lux", "Device: Unkown  "},
        {"tmp1075_read_demo", "0ms I2C2 absent 0x48", "Temp. :   0     ", "Device : Unkown "},
    };
    for (auto c : cases) {
        const Shown shown = run_on_display(c.image, "2s", {c.absent});
        EXPECT_EQ(shown.lcd.line(1), c.line1) << c.image;
        EXPECT_EQ(shown.lcd.line(3), c.line3) << c.image;
    }
}

// A pass of opt3001_lux_demo takes about 630 ms (33 display bytes of 4 ms each, three register
// reads and 500 ms of delay); its first pass, before the first 100 ms conversion has ended, shows
// 0 lux. A pass of tmp1075_read_demo takes about 615 ms (29 display bytes, two reads).
TEST(LightTempDemos, FollowTheSensorWithinAPass) {
    const struct {
        const char* image;
        std::vector<std::string> script;  // one value from the start, another from 2 s on
        const char *first_pass, *before, *after;
    } cases[] = {
        {"opt3001_lux_demo", {"0ms OPT3001 lux 50", "2s OPT3001 lux 1000"}, "Light:     0 lux", "Light:    50 lux",
         "Light:  1000 lux"},
        {"tmp1075_read_demo", {"0ms TMP1075 celsius 22", "2s TMP1075 celsius -5"}, "Temp. :  22     ",
         "Temp. :  22     ", "Temp. :  -5     "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run_on_display(c.image, "0.9s", c.script).lcd.line(1), c.first_pass) << c.image;
        EXPECT_EQ(run_on_display(c.image, "2s", c.script).lcd.line(1), c.before) << c.image;
        EXPECT_EQ(run_on_display(c.image, "2.8s", c.script).lcd.line(1), c.after) << c.image;
    }
}

}  // namespace
