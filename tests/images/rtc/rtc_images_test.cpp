// The real-time clock examples on their boards: the instant they set and its count on the
// display, the alarm output at the alarm's second whatever state the chip came up in, a missing
// chip, and the pace of a pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "image_screen.h"

namespace {

using Shown = test::Screen;

Shown run(const std::string& image, double seconds, const std::vector<std::string>& script = {}) {
    return test::run_on_display(image, std::to_string(seconds) + "s", script);
}

std::string time_row(const char* hh_mm_ss) { return std::string("Time : ") + hh_mm_ss + " "; }
const std::string date_row = "Date : 22/11/15 ";

// The MCP7940 driver's start waits 1.5 s for the crystal, the others 0.5 s: the first pass
// shows the time set a little after 1.5 s or 0.5 s from the start.
struct Example {
    const char* image;
    double first_shown;  // seconds from the start by which the first pass has shown the set time
    const char* set_time;
    std::vector<const char*> next_seconds;  // one and two seconds later
};
const Example examples[] = {
    {"mcp7940_clock_demo", 2.0, "16:20.22", {"16:20.23", "16:20.24"}},
    {"pcf8563_clock_demo", 1.0, "16:20.22", {"16:20.23", "16:20.24"}},
    {"ds1337_clock_demo", 1.0, "16:20.22", {"16:20.23", "16:20.24"}},
    {"mcp7940_alarm_demo", 2.0, "16:20.57", {"16:20.58", "16:20.59"}},
    {"pcf8563_alarm_demo", 1.0, "16:20.55", {"16:20.56", "16:20.57"}},
    {"ds1337_alarm_demo", 1.0, "16:20.55", {"16:20.56", "16:20.57"}},
};

TEST(ClockDemos, ShowTheInstantTheySetAndCountOnceASecond) {
    for (const Example& e : examples) {
        Shown shown = run(e.image, e.first_shown);
        EXPECT_EQ(shown.lcd.line(1), date_row) << e.image;
        EXPECT_EQ(shown.lcd.line(2), time_row(e.set_time)) << e.image;
        for (std::size_t s = 0; s < e.next_seconds.size(); ++s)
            EXPECT_EQ(run(e.image, e.first_shown + 1.0 + s).lcd.line(2), time_row(e.next_seconds[s])) << e.image;
    }
}

// Every field reads 0 when the chip does not answer; no alarm is seen.
TEST(ClockDemos, WithoutTheChipShowZeros) {
    const struct {
        const char *image, *address;
        std::vector<const char*> leds;
    } cases[] = {
        {"mcp7940_clock_demo", "0x6F", {}},      {"pcf8563_clock_demo", "0x51", {}},
        {"ds1337_clock_demo", "0x68", {}},       {"mcp7940_alarm_demo", "0x6F", {"ALARM"}},
        {"pcf8563_alarm_demo", "0x51", {"RB0", "RB4"}}, {"ds1337_alarm_demo", "0x68", {"ALARM"}},
    };
    for (const auto& c : cases) {
        const Shown shown = run(c.image, 3.0, {std::string("0ms I2C2 absent ") + c.address});
        EXPECT_EQ(shown.lcd.line(1), "Date : 00/00/00 ") << c.image;
        EXPECT_EQ(shown.lcd.line(2), time_row("00:00.00")) << c.image;
        for (const char* led : c.leds) EXPECT_FALSE(shown.run.led(led).back().lit) << c.image << " " << led;
    }
}

// The state a clock chip comes up in: what its data sheet leaves undefined, what it kept on its
// battery from an earlier program, a crystal slow to start.
struct PowerUp {
    const char* what;
    std::vector<std::string> script;
};
struct AlarmExample {
    const char* image;
    std::vector<const char*> leds;
    const char *second_before, *alarm;  // the times shown just before the alarm and at it
    std::vector<PowerUp> power_ups;
};
const AlarmExample alarm_examples[] = {
    {"mcp7940_alarm_demo", {"ALARM"}, "16:20.59", "16:21.00", {
        {"first power: reset values, the oscillator stopped", {}},
        {"kept on the battery: running, alarm 0 on at minute 21 with its flag set",
         {"0s RTC power-on 00 80", "0s RTC power-on 07 90", "0s RTC power-on 0B 21", "0s RTC power-on 0D 18"}},
        {"both alarms' flags set, alarm 1 and the square wave on",
         {"0s RTC power-on 00 80", "0s RTC power-on 07 E3", "0s RTC power-on 0D 08", "0s RTC power-on 14 18"}},
        {"the flag set with ALMPOL and a weekday, the clock stopped", {"0s RTC power-on 0D 8F"}},
        // The alarm goes off again while the program waits for the crystal and sets the clock.
        {"running at 16:21:10 with alarm 0 on at minute 21",
         {"0s RTC power-on 00 90", "0s RTC power-on 01 21", "0s RTC power-on 02 16", "0s RTC power-on 07 90",
          "0s RTC power-on 0B 21", "0s RTC power-on 0D 10"}},
    }},
    {"pcf8563_alarm_demo", {"RB0", "RB1", "RB4", "RB5"}, "16:20.59", "16:21.00", {
        {"first power: reset values, every alarm off, the crystal starting", {}},
        {"kept on the battery: running with the alarm flag set", {"0s RTC oscillator-start 0s", "0s RTC power-on 01 08"}},
        {"the alarm and timer flags and interrupts set", {"0s RTC oscillator-start 0s", "0s RTC power-on 01 1F"}},
        {"kept on the battery just after its alarm: 16:21:30, the alarm at 16:21 on, AF set",
         {"0s RTC oscillator-start 0s", "0s RTC power-on 01 08", "0s RTC power-on 02 30", "0s RTC power-on 03 21",
          "0s RTC power-on 04 16", "0s RTC power-on 09 21", "0s RTC power-on 0A 16"}},
        {"a crystal slow to start (0.45 s)", {"0s RTC oscillator-start 450ms"}},
    }},
    {"ds1337_alarm_demo", {"ALARM"}, "16:21.00", "16:21.01", {
        {"the model's power-on: both flags set, every alarm register 0", {}},
        {"A1F set, the day alarm masked", {"0s RTC power-on 0A 80"}},
        {"no flag, the day alarm 0", {"0s RTC power-on 0F 00"}},
        {"no flag, the day alarm on another date", {"0s RTC power-on 0F 00", "0s RTC power-on 0A 23"}},
        {"the day alarm on a day of the week", {"0s RTC power-on 0A 45"}},
        // Alarm 1 goes off every second until the program writes its registers.
        {"every alarm register FF, no flag",
         {"0s RTC power-on 0F 00", "0s RTC power-on 07 FF", "0s RTC power-on 08 FF", "0s RTC power-on 09 FF",
          "0s RTC power-on 0A FF"}},
        {"a crystal slow to start (0.45 s)", {"0s RTC oscillator-start 450ms"}},
    }},
};

// Whatever state the chip came up in, the alarm output stays low until the alarm's second and
// goes high within a pass (about 0.23 s) of it, once, and stays high; the chip's flag has been
// cleared by the program. Just before, the display shows the second before the alarm. Writing
// the whole latch also drives the LCD's lines, which the LCD driver sets again at its next byte:
// the display goes on counting.
void expect_the_alarm_at_its_time(const AlarmExample& e, const PowerUp& p) {
    SCOPED_TRACE(std::string(e.image) + ", " + p.what);
    const Shown shown = run(e.image, 10.0, p.script);
    EXPECT_EQ(shown.lcd.line(1), date_row);
    EXPECT_GT(shown.lcd.line(2), time_row(e.alarm)) << "counting on after the alarm";
    const std::vector<sim::LedChange> first = shown.run.led(e.leds[0]);
    ASSERT_EQ(first.size(), 2u) << "off from the start, then on once\n" << shown.run.text;
    EXPECT_FALSE(first[0].lit);
    EXPECT_TRUE(first[1].lit);
    for (const char* led : e.leds) {
        const std::vector<sim::LedChange> trace = shown.run.led(led);
        ASSERT_EQ(trace.size(), 2u) << led;
        EXPECT_EQ(trace[1].at, first[1].at) << led << ": one latch write";
    }
    const auto rtc = shown.run.lines("rtc", "RTC");
    ASSERT_EQ(rtc.size(), 1u);
    const auto flag = std::find(rtc[0].begin(), rtc[0].end(), "flag");  // the alarm's (alarm 0, alarm 1)
    ASSERT_NE(flag, rtc[0].end());
    EXPECT_EQ(*(flag + 1), "0") << "the flag was cleared\n" << shown.run.text;

    const Shown before = run(e.image, first[1].seconds - 0.3, p.script);
    EXPECT_EQ(before.lcd.line(2), time_row(e.second_before));
    EXPECT_FALSE(before.run.led(e.leds[0]).back().lit);
    EXPECT_EQ(run(e.image, first[1].seconds + 0.01, p.script).lcd.line(2), time_row(e.alarm))
        << "raised at the alarm's second";
}

TEST(AlarmDemos, RaiseTheirOutputAtTheAlarmWhateverStateTheChipCameUpIn) {
    for (const AlarmExample& e : alarm_examples)
        for (const PowerUp& p : e.power_ups) expect_the_alarm_at_its_time(e, p);
}

// A pass: 30 characters and two positioning commands (4 ms each), 100 ms of delay and the bus
// transfers; the display bytes between 3 s and 9 s count the passes.
TEST(ClockDemos, APassTakesAboutAQuarterOfASecond) {
    for (const char* image : {"pcf8563_clock_demo", "ds1337_clock_demo", "mcp7940_clock_demo", "ds1337_alarm_demo"}) {
        const int from = std::stoi(run(image, 3.0).lcd.field("writes"));
        const int to = std::stoi(run(image, 9.0).lcd.field("writes"));
        const double pass_ms = 6000.0 / ((to - from) / 32.0);
        std::printf("%s: a pass takes %.1f ms\n", image, pass_ms);
        std::fflush(stdout);  // before the next image's process starts with a copy of the buffer
        EXPECT_GT(pass_ms, 225.0) << image;
        EXPECT_LT(pass_ms, 240.0) << image;
    }
}

}  // namespace
