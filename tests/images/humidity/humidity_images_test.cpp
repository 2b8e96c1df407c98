// The humidity sensor examples on their boards: the alarm programs' screens, the settings they
// make on the chip, its interrupt pad and its pace; and hdc2080_read_demo's screen and pace on a
// board whose display shares RB8 and RB9 with I2C1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_screen.h"

namespace {

using test::report_field;
using test::run_on_display;
using Shown = test::Screen;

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
            const Shown shown = run_on_display(a.image, "1.5s", {std::string("0ms HDC2080 celsius ") + c.celsius, std::string("0ms HDC2080 humidity ") + c.percent});
            EXPECT_EQ(shown.lcd.line(1), c.line1) << a.image << " " << c.percent;
            EXPECT_EQ(shown.lcd.line(2), c.line2) << a.image << " " << c.celsius;
            EXPECT_EQ(shown.lcd.line(3), a.line3) << a.image;
        }
}

TEST(Hdc2080AlarmDemos, SetTheChipUpOnce) {
    for (const Alarm& a : alarms) {
        const Shown shown = run_on_display(a.image, "1.5s");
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
        const Shown shown = run_on_display(c.image, "1.5s", {std::string("0ms HDC2080 celsius ") + c.celsius, std::string("0ms HDC2080 humidity ") + c.percent});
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
        EXPECT_EQ(report_field(run_on_display(c.image, "7s").run, "humidity", "HDC2080", "measurements"), c.measurements) << c.image;
        EXPECT_EQ(run_on_display(c.image, c.at_before, {"0ms HDC2080 celsius 22.5", "0.5s HDC2080 celsius 30"}).lcd.line(2), c.before) << c.image;
        EXPECT_EQ(run_on_display(c.image, c.at_after, {"0ms HDC2080 celsius 22.5", "0.5s HDC2080 celsius 30"}).lcd.line(2), c.after) << c.image;
    }
}

TEST(Hdc2080AlarmDemos, WithoutTheChipShowZeroAndMinus40) {
    for (const Alarm& a : alarms) {
        const Shown shown = run_on_display(a.image, "1.5s", {"0ms I2C2 absent 0x40"});
        EXPECT_EQ(shown.lcd.line(1), "Humidity:  0%   ") << a.image;
        EXPECT_EQ(shown.lcd.line(2), "Temp. : -40\xC2\xB0" "C   ") << a.image;
        EXPECT_EQ(shown.lcd.line(3), a.line3) << a.image;
    }
}

// ---- hdc2080_read_demo -------------------------------------------------------------------------

// I2C1 is on only while the program talks to the sensor; the display, on the same RB8 and RB9 as
// its R/W and RS, is written with I2C1 off. Whole units, the fraction dropped toward zero (14-bit
// results: 45 %RH reads 44.998).
TEST(Hdc2080ReadDemo, ShowsTheReadingsAndTheIdentityOnTheBoardWhereI2c1SharesTheDisplaysPins) {
    const struct {
        std::vector<std::string> script;
        const char *line1, *line2, *line3;
    } cases[] = {
        {{}, "Humidity: 44 %  ", "Temp. : 22\xC2\xB0" "C    ", "Device : HDC2080"},
        {{"0ms HDC2080 celsius -3.7", "0ms HDC2080 humidity 45.9"}, "Humidity: 45 %  ", "Temp. : -3\xC2\xB0" "C    ",
         "Device : HDC2080"},
        {{"0ms HDC2080 celsius 85", "0ms HDC2080 humidity 95"}, "Humidity: 95 %  ", "Temp. : 85\xC2\xB0" "C    ",
         "Device : HDC2080"},
        // No chip answers: the identity reads 0, another than the HDC2080's.
        {{"0ms I2C1 absent 0x40"}, "Humidity:  0 %  ", "Temp. : -40\xC2\xB0" "C   ", "Device : Unkown "},
        // The chip stops answering after it answered: nothing of its name stays beside "Unkown".
        {{"0.6s I2C1 absent 0x40"}, "Humidity:  0 %  ", "Temp. : -40\xC2\xB0" "C   ", "Device : Unkown "},
    };
    for (const auto& c : cases) {
        const Shown shown = run_on_display("hdc2080_read_demo", "1.5s", c.script);
        EXPECT_EQ(shown.lcd.line(1), c.line1) << shown.run.text;
        EXPECT_EQ(shown.lcd.line(2), c.line2);
        EXPECT_EQ(shown.lcd.line(3), c.line3);
    }
}

// Each pass: I2C1 on, one trigger, 10 ms for the conversion, the humidity, the temperature and
// the identity (eight frames), I2C1 off, the display, 500 ms. A change shows in the next pass.
TEST(Hdc2080ReadDemo, TriggersOneMeasurementAPass) {
    const Shown shown = run_on_display("hdc2080_read_demo", "5s", {"0ms HDC2080 celsius 22.5", "3s HDC2080 celsius 30"});
    const int measurements = std::stoi(report_field(shown.run, "humidity", "HDC2080", "measurements"));
    EXPECT_NEAR(measurements, 5.0 / 0.64, 1.0) << "about 0.64 s a pass";
    EXPECT_EQ(report_field(shown.run, "i2c", "I2C1", "frames"), std::to_string(9 + 8 * measurements))
        << "the set-up's nine frames, then eight a pass";
    EXPECT_EQ(report_field(shown.run, "humidity", "HDC2080", "meas"), "0x00") << "the trigger cleared at each end";
    EXPECT_EQ(shown.lcd.line(2), "Temp. : 30\xC2\xB0" "C    ");
}

}  // namespace
