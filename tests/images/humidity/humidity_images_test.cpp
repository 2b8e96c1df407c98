// The humidity sensor examples on their boards: the alarm programs' screens, the settings they
// make on the chip, its interrupt pad and its pace; and what hdc2080_read_demo comes to on a
// board whose display shares RB8 and RB9 with I2C1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../support/image_screen.h"

namespace {

using test_support::report_field;
using test_support::run_with_screen;
using Shown = test_support::ShownRun;

// ---- hdc2080_temp_alarm_demo and hdc2080_humidity_alarm_demo ------------------------------------

struct Alarm {
    const char* image;
    const char* line3;
    const char* config;     // DEVICE_CONFIG: rate, pad on, active high, comparator
    const char* enable;     // the one interrupt enabled
    const char* threshold;  // the key of the threshold written, and its byte
    int threshold_index;
    const char* threshold_byte;
};
const Alarm alarms[] = {
    {"hdc2080_temp_alarm_demo", "T. Limit : 24\xC2\xB0" "C ", "0x47", "0x40", "thresholds", 1, "0x63"},
    {"hdc2080_humidity_alarm_demo", "H. Limit : 80%  ", "0x57", "0x10", "thresholds", 3, "0xCC"},
};

// Whole units, the fraction dropped toward zero. The programs write 0xD2 into the humidity
// offset register, which takes 8.98 %RH off every humidity the chip gives: 45 % shows 36.
TEST(Hdc2080AlarmDemos, ShowHumidityTemperatureAndTheirLimit) {
    const struct {
        const char *celsius, *percent, *line1, *line2;
    } cases[] = {
        {"22.5", "45", "Humidity: 36%   ", "Temp. : 22\xC2\xB0" "C    "},
        {"-3.7", "45.9", "Humidity: 36%   ", "Temp. : -3\xC2\xB0" "C    "},
        {"85", "95", "Humidity: 86%   ", "Temp. : 85\xC2\xB0" "C    "},
        {"0.5", "5", "Humidity:  0%   ", "Temp. :  0\xC2\xB0" "C    "},  // the offset cannot go below 0
    };
    for (const Alarm& a : alarms)
        for (auto c : cases) {
            const Shown shown = run_with_screen(a.image, "1.5s", {std::string("0ms HDC2080 celsius ") + c.celsius, std::string("0ms HDC2080 humidity ") + c.percent});
            EXPECT_EQ(shown.lcd.line(1), c.line1) << a.image << " " << c.percent;
            EXPECT_EQ(shown.lcd.line(2), c.line2) << a.image << " " << c.celsius;
            EXPECT_EQ(shown.lcd.line(3), a.line3) << a.image;
            EXPECT_EQ(shown.lcd.field("early"), "0") << a.image;
        }
}

TEST(Hdc2080AlarmDemos, SetTheChipUpOnce) {
    for (const Alarm& a : alarms) {
        const Shown shown = run_with_screen(a.image, "1.5s");
        const auto lines = shown.run.lines("humidity", "HDC2080");
        ASSERT_EQ(lines.size(), 1u) << shown.run.text;
        EXPECT_EQ(report_field(shown.run, "humidity", "HDC2080", "config"), a.config) << a.image;
        EXPECT_EQ(report_field(shown.run, "humidity", "HDC2080", "enable"), a.enable) << a.image;
        EXPECT_EQ(report_field(shown.run, "humidity", "HDC2080", "heater_pulses"), "10") << a.image;
        EXPECT_EQ(report_field(shown.run, "humidity", "HDC2080", "meas"), "0x00") << "14 bits, both quantities";
        // "thresholds <temperature low> <high> <humidity low> <high>", "offsets <temperature> <humidity>"
        std::size_t at = 0;
        while (at < lines[0].size() && lines[0][at] != "thresholds") ++at;
        ASSERT_LT(at + 4, lines[0].size());
        EXPECT_EQ(lines[0][at + 1 + a.threshold_index], a.threshold_byte) << a.image;
        EXPECT_EQ(report_field(shown.run, "humidity", "HDC2080", "offsets"), "0x00");
        EXPECT_EQ(lines[0][at + 7], "0xD2") << "the humidity offset";
    }
}

// The chip raises its pad while the quantity is above the limit (the humidity after its offset:
// 95 % reads 86 %, above 80 %; 85 % reads 76 %).
TEST(Hdc2080AlarmDemos, TheChipsPadShowsTheAlarm) {
    const struct {
        const char *image, *celsius, *percent, *pad;
    } cases[] = {
        {"hdc2080_temp_alarm_demo", "25", "45", "asserted"},  {"hdc2080_temp_alarm_demo", "23.5", "95", "idle"},
        {"hdc2080_humidity_alarm_demo", "22.5", "95", "asserted"}, {"hdc2080_humidity_alarm_demo", "40", "85", "idle"},
    };
    for (auto c : cases) {
        const Shown shown = run_with_screen(c.image, "1.5s", {std::string("0ms HDC2080 celsius ") + c.celsius, std::string("0ms HDC2080 humidity ") + c.percent});
        EXPECT_EQ(report_field(shown.run, "humidity", "HDC2080", "int"), c.pad) << c.image << " " << c.celsius << " " << c.percent;
    }
}

// The temperature alarm's chip measures every 5 s, the humidity alarm's every second, from the
// trigger at the end of the set-up (about 0.3 s); the screen follows the next measurement.
TEST(Hdc2080AlarmDemos, FollowTheChipsRhythm) {
    const struct {
        const char* image;
        const char* measurements;  // in 7 s
        const char *before, *after;  // 1 s before and 0.8 s after the measurement that sees the change
        const char *at_before, *at_after;
    } cases[] = {
        {"hdc2080_temp_alarm_demo", "2", "Temp. : 22\xC2\xB0" "C    ", "Temp. : 30\xC2\xB0" "C    ", "5s", "6.2s"},
        {"hdc2080_humidity_alarm_demo", "7", "Temp. : 22\xC2\xB0" "C    ", "Temp. : 30\xC2\xB0" "C    ", "1.2s", "2.2s"},
    };
    for (auto c : cases) {
        EXPECT_EQ(report_field(run_with_screen(c.image, "7s").run, "humidity", "HDC2080", "measurements"), c.measurements) << c.image;
        EXPECT_EQ(run_with_screen(c.image, c.at_before, {"0ms HDC2080 celsius 22.5", "0.5s HDC2080 celsius 30"}).lcd.line(2), c.before) << c.image;
        EXPECT_EQ(run_with_screen(c.image, c.at_after, {"0ms HDC2080 celsius 22.5", "0.5s HDC2080 celsius 30"}).lcd.line(2), c.after) << c.image;
    }
}

TEST(Hdc2080AlarmDemos, WithoutTheChipShowZeroAndMinus40) {
    for (const Alarm& a : alarms) {
        const Shown shown = run_with_screen(a.image, "1.5s", {"0ms I2C2 absent 0x40"});
        EXPECT_EQ(shown.lcd.line(1), "Humidity:  0%   ") << a.image;
        EXPECT_EQ(shown.lcd.line(2), "Temp. : -40\xC2\xB0" "C   ") << a.image;
        EXPECT_EQ(shown.lcd.line(3), a.line3) << a.image;
    }
}

// ---- hdc2080_read_demo -------------------------------------------------------------------------

// I2C1 holds RB8 and RB9, the display's R/W and RS lines, from HDC2080_initialize on: the first
// display access after it is a read cycle, where the run stops. Up to there the program has
// initialised the display (blank, on) and the HDC2080.
TEST(Hdc2080ReadDemo, StopsAtTheFirstDisplayAccessOnceI2c1HoldsRb8AndRb9) {
    const sim::ImageRun result = sim::run_image("hdc2080_read_demo", {.time = "2s", .script = {}});
    const Shown shown{result, sim::LcdReport::from(result.text)};
    EXPECT_EQ(shown.run.ended, "fault") << shown.run.text;
    EXPECT_NE(shown.run.text.find("read cycle"), std::string::npos) << shown.run.text;
    EXPECT_LT(shown.run.ran_seconds, 0.5);
    for (int row = 1; row <= 3; ++row) EXPECT_EQ(shown.lcd.line(row), std::string(16, ' '));
    EXPECT_EQ(report_field(shown.run, "i2c", "I2C1", "frames"), "9") << "reset, heater, two offsets, two resolutions";
    EXPECT_EQ(report_field(shown.run, "i2c", "I2C1", "refused"), "0");
    EXPECT_EQ(report_field(shown.run, "humidity", "HDC2080", "measurements"), "0") << "stopped before the first trigger";
}

}  // namespace
