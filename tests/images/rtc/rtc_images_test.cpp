// The real-time clock examples on their boards: the instant they set and its count on the
// display, the alarm output at the alarm's second, a missing chip, and the pace of a pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/devices/char_lcd.h"
#include "sim/image_run.h"

namespace {

struct Shown {
    sim::ImageRun run;
    sim::LcdReport lcd;
};

Shown run(const std::string& image, double seconds, const std::vector<std::string>& script = {}) {
    Shown shown{sim::run_image(image, {.time = std::to_string(seconds) + "s", .script = script}), {}};
    EXPECT_EQ(shown.run.exit_code, 0) << shown.run.text;
    EXPECT_EQ(shown.run.ended, "time budget") << shown.run.text;
    shown.lcd = sim::LcdReport::from(shown.run.text);
    EXPECT_EQ(shown.lcd.field("early"), "0") << "a byte came while the controller was busy\n" << shown.run.text;
    return shown;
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

// The DS1337 powers up with its alarm registers and flags undefined; these are the contents that
// suit ds1337_alarm_demo: no flag set, and the day alarm, which the program leaves as it is, masked.
const std::vector<std::string> DS1337_KIND_POWER_ON = {"0s RTC power-on 0F 00", "0s RTC power-on 0A 80"};

// The alarm output goes high within a pass (about 0.23 s) of the alarm's second and stays high;
// the chip's flag has been cleared by the program. Just before, the display shows the second
// before the alarm. Writing the whole latch also drives the LCD's lines, which the LCD driver
// sets again at its next byte: the display goes on counting.
TEST(AlarmDemos, RaiseTheirOutputAtTheAlarmAndKeepIt) {
    const struct {
        const char* image;
        std::vector<const char*> leds;
        const char *second_before, *after;
        std::vector<std::string> script;
    } cases[] = {
        {"mcp7940_alarm_demo", {"ALARM"}, "16:20.59", "16:21.05", {}},
        {"pcf8563_alarm_demo", {"RB0", "RB1", "RB4", "RB5"}, "16:20.59", "16:21.04", {}},
        // A DS1337 that came up with no alarm flag set and its day alarm masked.
        {"ds1337_alarm_demo", {"ALARM"}, "16:21.00", "16:21.04", DS1337_KIND_POWER_ON},
    };
    for (const auto& c : cases) {
        const Shown shown = run(c.image, 10.0, c.script);
        EXPECT_EQ(shown.lcd.line(1), date_row) << c.image;
        EXPECT_EQ(shown.lcd.line(2), time_row(c.after)) << c.image;
        const std::vector<sim::LedChange> first = shown.run.led(c.leds[0]);
        ASSERT_EQ(first.size(), 2u) << c.image << ": off from the start, then on once\n" << shown.run.text;
        EXPECT_FALSE(first[0].lit);
        EXPECT_TRUE(first[1].lit);
        for (const char* led : c.leds) {
            const std::vector<sim::LedChange> trace = shown.run.led(led);
            ASSERT_EQ(trace.size(), 2u) << c.image << " " << led;
            EXPECT_EQ(trace[1].at, first[1].at) << c.image << " " << led << ": one latch write";
        }
        const auto rtc = shown.run.lines("rtc", "RTC");
        ASSERT_EQ(rtc.size(), 1u);
        const auto flag = std::find(rtc[0].begin(), rtc[0].end(), "flag");  // the alarm's (alarm 0, alarm 1)
        ASSERT_NE(flag, rtc[0].end());
        EXPECT_EQ(*(flag + 1), "0") << c.image << ": the flag was cleared\n" << shown.run.text;

        const Shown before = run(c.image, first[1].seconds - 0.3, c.script);
        EXPECT_EQ(before.lcd.line(2), time_row(c.second_before)) << c.image;
        EXPECT_FALSE(before.run.led(c.leds[0]).back().lit) << c.image;
    }
}

// What ds1337_alarm_demo shows with the power-on contents it leaves alone. A flag still set at
// power-up is taken for the alarm at the first pass, at 16:20.55, five seconds early, and the
// output then stays high. A day alarm that is not masked (the board's chip comes up with 0, a date
// that never comes) makes the alarm at 16:21:01 never go off: with no stale flag the output then
// never goes high.
TEST(AlarmDemos, Ds1337ShowsAStaleAlarmFlagAtPowerUpAsAnAlarmAtItsFirstPass) {
    const struct {
        const char* what;
        std::vector<std::string> script;
        double raised_by;  // 0: never
        const char* shown_when_raised;
    } cases[] = {
        {"the board's chip: both flags set, alarm registers 0", {}, 1.0, "16:20.55"},
        {"A1F set, day alarm masked", {"0s RTC power-on 0A 80"}, 1.0, "16:20.55"},
        {"no flag, day alarm 0", {"0s RTC power-on 0F 00"}, 0, ""},
        {"no flag, day alarm masked", DS1337_KIND_POWER_ON, 7.0, "16:21.01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Shown shown = run("ds1337_alarm_demo", 10.0, c.script);
        const std::vector<sim::LedChange> alarm = shown.run.led("ALARM");
        ASSERT_FALSE(alarm.empty());
        EXPECT_FALSE(alarm[0].lit);
        if (c.raised_by == 0) {
            EXPECT_EQ(alarm.size(), 1u) << "the output never goes high";
            continue;
        }
        ASSERT_EQ(alarm.size(), 2u) << "raised once, and kept";
        EXPECT_LT(alarm[1].seconds, c.raised_by);
        EXPECT_EQ(run("ds1337_alarm_demo", alarm[1].seconds + 0.01, c.script).lcd.line(2), time_row(c.shown_when_raised));
        // The program clears A1F whenever it sees it, also after a real match at 16:21:01, which
        // therefore shows nothing more once the output is high.
        const auto rtc = shown.run.lines("rtc", "RTC");
        ASSERT_EQ(rtc.size(), 1u);
        const auto flag = std::find(rtc[0].begin(), rtc[0].end(), "flag");
        ASSERT_NE(flag, rtc[0].end());
        EXPECT_EQ(*(flag + 1), "0") << shown.run.text;
    }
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
