// The PCF8563 model on its own, talked to straight on the bus: its register map and unused bits,
// VL, the crystal's start-up, STOP, the calendar with its weekday and century bit, the alarm's
// fields and flag, and the state a script gives it at power-up.
#include <gtest/gtest.h>

#include <string>

#include "clock_model_test.h"
#include "sim/board.h"
#include "sim/devices/pcf8563.h"

namespace {

constexpr std::uint8_t CONTROL_1 = 0x00, CONTROL_2 = 0x01, SECONDS = 0x02, MINUTES = 0x03, HOURS = 0x04, DAYS = 0x05,
                       WEEKDAYS = 0x06, MONTHS = 0x07, YEARS = 0x08, MINUTE_ALARM = 0x09, HOUR_ALARM = 0x0A,
                       DAY_ALARM = 0x0B, WEEKDAY_ALARM = 0x0C, CLKOUT = 0x0D, TIMER_CONTROL = 0x0E;
constexpr std::uint8_t STOP = 0x20, AF = 0x08, TF = 0x04, AIE = 0x02;

using Pcf8563Model = test::ClockModelTest<sim::Pcf8563>;

// The unused bits of the time and alarm registers read as 1; VL is set, the alarms all off.
TEST_F(Pcf8563Model, PowersUpWithVlSetAndItsResetValues) {
    test::expect_registers(master, {{CONTROL_1, 0x08}, {CONTROL_2, 0x00}, {SECONDS, 0x80}, {MINUTES, 0x80},
                                      {HOURS, 0xC0}, {DAYS, 0xC1}, {WEEKDAYS, 0xF8}, {MONTHS, 0x61}, {YEARS, 0x00},
                                      {MINUTE_ALARM, 0x80}, {HOUR_ALARM, 0xC0}, {DAY_ALARM, 0xC0},
                                      {WEEKDAY_ALARM, 0xF8}, {CLKOUT, 0x80}, {TIMER_CONTROL, 0x03}});
    wait(2.5);
    EXPECT_EQ(rtc.calendar(), "00-01-01 00:00:02");
    EXPECT_EQ(master.read(SECONDS), 0x82) << "VL stays until it is written 0";
    master.write(SECONDS, 0x30);
    EXPECT_EQ(master.read(SECONDS), 0x30);
}

TEST_F(Pcf8563Model, TheOscillatorStartsAfterItsStartUpTime) {
    expect_the_oscillator_to_start_after(1.4, "the default start-up, 0.4 s");
}

// STOP set during the start-up holds the count once the crystal runs; cleared, the count resumes
// a full second later.
TEST_F(Pcf8563Model, StopSetWhileTheCrystalStartsHoldsTheCount) {
    master.write(CONTROL_1, STOP);
    wait(3);
    EXPECT_EQ(rtc.calendar(), "00-01-01 00:00:00");
    master.write(CONTROL_1, 0x00);
    wait(1.05);
    EXPECT_EQ(rtc.calendar(), "00-01-01 00:00:01");
}

// What the chip kept on its battery: any register, at 0 s; and a crystal that kept running.
TEST_F(Pcf8563Model, TakesItsPowerUpStateFromTheScript) {
    expect_power_up_actions_refused({
        {"no such register", "power-on", {"10", "00"}},
        {"no value", "power-on", {"01"}},
        {"not hexadecimal", "power-on", {"01", "xx"}},
        {"no time", "oscillator-start", {}},
    });
    for (const char* line : {"0s RTC oscillator-start 0s", "0s RTC power-on 01 0A", "0s RTC power-on 02 30",
                             "0s RTC power-on 03 21", "0s RTC power-on 04 16", "0s RTC power-on 09 21"})
        board.script(line);
    wait(1.05);
    test::expect_registers(master, {{CONTROL_2, AF | AIE}, {SECONDS, 0x31}, {MINUTES, 0xA1}, {HOURS, 0xD6},
                                           {MINUTE_ALARM, 0x21}});
    EXPECT_TRUE(rtc.running()) << "counting from power-up";
    expect_power_up_actions_refused({{"after 0 s", "power-on", {"01", "00"}}, {"after 0 s", "oscillator-start", {"0s"}}});
}

TEST_F(Pcf8563Model, TakesTheOscillatorsStartUpTimeFromTheScript) {
    board.script("0s RTC oscillator-start 700ms");
    expect_the_oscillator_to_start_after(1.7, "0.7 s");
}

TEST_F(Pcf8563Model, StopFreezesTheCountAndRestartsItsSecond) {
    rtc.set_clock(2015, 11, 22, 16, 20, 55);
    wait(0.5);
    master.write(CONTROL_1, STOP);
    wait(10);
    EXPECT_EQ(rtc.calendar(), "15-11-22 16:20:55");
    EXPECT_FALSE(rtc.running());
    master.write(CONTROL_1, 0x00);
    wait(0.9);
    EXPECT_EQ(rtc.calendar(), "15-11-22 16:20:55");
    wait(0.2);
    EXPECT_EQ(rtc.calendar(), "15-11-22 16:20:56") << "a full second after STOP cleared";
}

// A clock set just before the end of a minute, hour, day, month, year or century, run a second.
TEST_F(Pcf8563Model, TheCalendarKnowsMonthLengthsLeapYearsWeekdaysAndTheCentury) {
    const struct Case {
        int year, month, day, hours, weekday;
        const char* after;
        int weekday_after, century_after;
    } cases[] = {
        {2015, 11, 22, 16, 0, "15-11-22 17:00:00", 0, 0}, {2015, 2, 28, 23, 6, "15-03-01 00:00:00", 0, 0},
        {2016, 2, 28, 23, 1, "16-02-29 00:00:00", 2, 0},  {2016, 2, 29, 23, 2, "16-03-01 00:00:00", 3, 0},
        {2000, 2, 28, 23, 1, "00-02-29 00:00:00", 2, 0},  {2015, 4, 30, 23, 4, "15-05-01 00:00:00", 5, 0},
        {2015, 12, 31, 23, 4, "16-01-01 00:00:00", 5, 0}, {2099, 12, 31, 23, 4, "00-01-01 00:00:00", 5, 1},
    };
    for (const Case& c : cases) {
        rtc.set_clock(c.year, c.month, c.day, c.hours, 59, 59, c.weekday);
        wait(1);
        EXPECT_EQ(rtc.calendar(), c.after);
        EXPECT_EQ(master.read(WEEKDAYS) & 0x07, c.weekday_after) << c.after;
        EXPECT_EQ(master.read(MONTHS) >> 7, c.century_after) << c.after;
    }
    master.write(YEARS, 0x99);  // the century bit toggles at each turn of the century
    master.write(MONTHS, 0x92);
    master.write(DAYS, 0x31);
    master.write(HOURS, 0x23);
    master.write(MINUTES, 0x59);
    master.write(SECONDS, 0x59);
    wait(1);
    EXPECT_EQ(master.read(MONTHS), 0x61) << "December ends the year, C toggles back to 0";
}

class Pcf8563Alarm : public Pcf8563Model {
protected:
    // The seconds of the run at which AF is first seen, -1 for never.
    int first_flag(int seconds) { return Pcf8563Model::first_flag(CONTROL_2, AF, seconds); }
    void SetUp() override { rtc.set_clock(2015, 11, 22, 16, 20, 55, 3); }
};

// Each set of enabled fields (AE 0) from 16:20:55 on the 22nd, a Wednesday (3).
TEST_F(Pcf8563Alarm, TheFlagRisesWhenEveryEnabledFieldBeginsToMatch) {
    const struct {
        const char* what;
        std::uint8_t minute, hour, day, weekday;
        int seconds_to_flag;
    } cases[] = {
        {"hour 16, minute 21", 0x21, 0x16, 0x80, 0x80, 5},
        {"minute 21", 0x21, 0x80, 0x80, 0x80, 5},
        {"minute 21 on the 23rd", 0x21, 0x80, 0x23, 0x80, -1},
        {"minute 21 on day 3", 0x21, 0x80, 0x80, 0x03, 5},
        {"minute 21 on day 4", 0x21, 0x80, 0x80, 0x04, -1},
        {"hour 16: already on", 0x80, 0x16, 0x80, 0x80, 1},
        {"every field off", 0xA1, 0x96, 0xA2, 0x83, -1},
    };
    for (auto c : cases) {
        SetUp();
        master.write(CONTROL_2, 0x00);
        master.write(MINUTE_ALARM, {c.minute, c.hour, c.day, c.weekday});
        EXPECT_EQ(first_flag(10), c.seconds_to_flag) << c.what;
    }
}

TEST_F(Pcf8563Alarm, TheFlagComesOncePerMatchAndClearsOnlyWhenWritten0) {
    master.write(MINUTE_ALARM, {0x21, 0x16});
    EXPECT_EQ(first_flag(6), 5);
    master.write(CONTROL_2, AF | TF | AIE);
    EXPECT_EQ(master.read(CONTROL_2), AF | AIE) << "a 1 keeps AF and does not set TF";
    master.write(CONTROL_2, 0x00);
    EXPECT_EQ(first_flag(58), -1) << "the minute still matches, but the match began before";
    rtc.set_clock(2015, 11, 23, 16, 20, 58);
    EXPECT_EQ(first_flag(3), 2) << "the next day at 16:21";
}

}  // namespace
