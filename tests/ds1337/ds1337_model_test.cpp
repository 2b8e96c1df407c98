// The DS1337 model on its own, talked to straight on the bus: its register map, EOSC and OSF,
// the countdown reset on a seconds write, the calendar with its century bit, and both alarms'
// mask patterns and flags.
#include <gtest/gtest.h>

#include <string>

#include "clock_model_test.h"
#include "sim/board.h"
#include "sim/devices/ds1337.h"

namespace {

constexpr std::uint8_t SECONDS = 0x00, MINUTES = 0x01, HOURS = 0x02, DAY = 0x03, DATE = 0x04, MONTH = 0x05,
                       YEAR = 0x06, A1_SECONDS = 0x07, A1_DAY = 0x0A, A2_MINUTES = 0x0B, A2_DAY = 0x0D,
                       CONTROL = 0x0E, STATUS = 0x0F;
constexpr std::uint8_t EOSC = 0x80, OSF = 0x80, A2F = 0x02, A1F = 0x01;

using Ds1337Model = test::ClockModelTest<sim::Ds1337>;

TEST_F(Ds1337Model, PowersUpWithOsfSetAndItsResetValues) {
    // Alarm registers and flags, undefined at power-on: every alarm register 0, both flags set.
    test::expect_registers(master, {{SECONDS, 0x00}, {MINUTES, 0x00}, {HOURS, 0x00}, {DAY, 0x01},
                                      {DATE, 0x01}, {MONTH, 0x01}, {YEAR, 0x00}, {A1_SECONDS, 0x00}, {A1_DAY, 0x00},
                                      {A2_MINUTES, 0x00}, {A2_DAY, 0x00}, {CONTROL, 0x18}, {STATUS, 0x83}});
    wait(2.5);
    EXPECT_EQ(rtc.calendar(), "00-01-01 00:00:02");
    master.write(SECONDS, 0xFF);
    EXPECT_EQ(master.read(SECONDS), 0x7F) << "bit 7 reads 0";
    master.write(STATUS, 0xFF);
    EXPECT_EQ(master.read(STATUS), 0x83) << "a 1 written clears no flag";
    master.write(STATUS, 0x80);
    EXPECT_EQ(master.read(STATUS), 0x80);
    master.write(STATUS, 0xFF);
    EXPECT_EQ(master.read(STATUS), 0x80) << "a 1 written sets no flag";
    master.write(STATUS, 0x00);
    EXPECT_EQ(master.read(STATUS), 0x00);
}

// The script gives the power-on contents the data sheet leaves open, at 0 s only, and only those.
TEST_F(Ds1337Model, TakesThePowerOnAlarmRegistersAndFlagsFromTheScript) {
    expect_power_up_actions_refused({
        {"the seconds are defined", "power-on", {"00", "12"}},
        {"the control register is defined", "power-on", {"0E", "00"}},
        {"no value", "power-on", {"0F"}},
        {"not a byte", "power-on", {"0F", "100"}},
        {"not hexadecimal", "power-on", {"0x0F", "00"}},
    });
    board.script("0s RTC power-on 0A 80");
    board.script("0s RTC power-on 0B 45");
    board.script("0s RTC power-on 0F 01");
    wait(0.001);
    test::expect_registers(master, {{A1_DAY, 0x80}, {A2_MINUTES, 0x45}, {STATUS, 0x81}});
    expect_power_up_actions_refused({{"after 0 s", "power-on", {"0F", "00"}}});
}

TEST_F(Ds1337Model, TheOscillatorStartsAfterItsStartUpTime) {
    expect_the_oscillator_to_start_after(1.4, "the default start-up, 0.4 s");
}

TEST_F(Ds1337Model, TakesTheOscillatorsStartUpTimeFromTheScript) {
    expect_power_up_actions_refused({
        {"no time", "oscillator-start", {}},
        {"no unit", "oscillator-start", {"5"}},
        {"negative", "oscillator-start", {"-1s"}},
    });
    board.script("0s RTC oscillator-start 700ms");
    expect_the_oscillator_to_start_after(1.7, "0.7 s");
    expect_power_up_actions_refused({{"after 0 s", "oscillator-start", {"0s"}}});
}

// Cleared, EOSC starts the crystal again: the count resumes after its start-up.
TEST_F(Ds1337Model, EoscStopsTheClockAndSetsOsfASecondsWriteRestartsTheSecond) {
    rtc.set_clock(2015, 11, 22, 16, 20, 55);
    wait(0.5);
    master.write(CONTROL, EOSC);
    EXPECT_EQ(master.read(STATUS) & OSF, OSF);
    wait(10);
    EXPECT_EQ(rtc.calendar(), "15-11-22 16:20:55");
    master.write(CONTROL, 0x00);
    wait(1.35);
    EXPECT_EQ(rtc.calendar(), "15-11-22 16:20:55") << "the crystal is starting";
    wait(0.1);
    EXPECT_EQ(rtc.calendar(), "15-11-22 16:20:56");
    wait(0.7);
    master.write(SECONDS, 0x30);
    wait(0.9);
    EXPECT_EQ(master.read(SECONDS), 0x30) << "the second restarted with the write";
    wait(0.2);
    EXPECT_EQ(master.read(SECONDS), 0x31);
}

TEST_F(Ds1337Model, TheCalendarKnowsMonthLengthsLeapYearsTheCenturyAndBothHourCounts) {
    const struct Case {
        int year, month, day;
        std::uint8_t hour_register;  // 0x40 selects the 12-hour count, 0x20 PM
        const char* after;
        int weekday_after, century_after;
    } cases[] = {
        {2015, 2, 28, 0x23, "15-03-01 00:00:00", 2, 0},    {2016, 2, 28, 0x23, "16-02-29 00:00:00", 2, 0},
        {2016, 2, 29, 0x23, "16-03-01 00:00:00", 2, 0},    {2015, 4, 30, 0x23, "15-05-01 00:00:00", 2, 0},
        {2099, 12, 31, 0x23, "00-01-01 00:00:00", 2, 1},   {2015, 11, 22, 0x40 | 0x11, "15-11-22 12:00:00 PM", 1, 0},
        {2015, 11, 30, 0x40 | 0x20 | 0x11, "15-12-01 12:00:00 AM", 2, 0},
    };
    for (const Case& c : cases) {
        rtc.set_clock(c.year, c.month, c.day, 0, 59, 59, 1);
        master.write(HOURS, c.hour_register);
        master.write(SECONDS, 0x59);  // restarts the second
        wait(1);
        EXPECT_EQ(rtc.calendar(), c.after);
        EXPECT_EQ(master.read(DAY), c.weekday_after) << c.after;
        EXPECT_EQ(master.read(MONTH) >> 7, c.century_after) << c.after;
    }
    rtc.set_clock(2015, 11, 22, 23, 59, 59, 7);
    wait(1);
    EXPECT_EQ(master.read(DAY), 1) << "the day of the week counts 1 to 7";
}

class Ds1337Alarms : public Ds1337Model {
protected:
    // The seconds of the run (from 16:20:55 on Sunday 22nd, weekday 7) at which the flag is first
    // seen, -1 for never.
    int first_flag(std::uint8_t flag, int seconds) { return Ds1337Model::first_flag(STATUS, flag, seconds); }
    // A chip that came up with no flag set and alarm 1's day masked.
    void SetUp() override {
        rtc.set_clock(2015, 11, 22, 16, 20, 55, 7);
        master.write(STATUS, 0x00);
        master.write(A1_DAY, 0x80);
    }
};

// Alarm 1's mask bits A1M4..A1M1 choose the fields: seconds, minutes, hours, then the date or
// the day of the week (DY/DT).
TEST_F(Ds1337Alarms, Alarm1MatchesTheFieldsItsMaskBitsLeaveIn) {
    // Bit 7 of a byte masks its field, so 0x81 ignores the seconds and 0xA1 the minutes. In the
    // day byte 0x40 chooses the weekday: 0x22 is the 22nd, 0x47 is weekday 7. From 16:20:55 to
    // 16:21:01 is 6 s.
    const struct {
        const char* what;
        std::uint8_t seconds, minutes, hours, day;
        int seconds_to_flag;
    } cases[] = {
        {"every second", 0x81, 0xA1, 0x96, 0x80, 1},
        {"seconds 01", 0x01, 0xA1, 0x96, 0x80, 6},
        {"minutes and seconds 21:01", 0x01, 0x21, 0x96, 0x80, 6},
        {"16:21:01", 0x01, 0x21, 0x16, 0x80, 6},
        {"17:21:01", 0x01, 0x21, 0x17, 0x80, -1},
        {"16:21:01 on the 22nd", 0x01, 0x21, 0x16, 0x22, 6},
        {"16:21:01 on the 23rd", 0x01, 0x21, 0x16, 0x23, -1},
        {"16:21:01 on day 7", 0x01, 0x21, 0x16, 0x47, 6},
        {"16:21:01 on day 6", 0x01, 0x21, 0x16, 0x46, -1},
    };
    for (auto c : cases) {
        // The clock is rewound and the flag cleared before the new alarm is written, so a match
        // from the previous case cannot count for this one.
        SetUp();
        master.write(STATUS, 0x00);
        master.write(A1_SECONDS, {c.seconds, c.minutes, c.hours, c.day});
        EXPECT_EQ(first_flag(A1F, 10), c.seconds_to_flag) << c.what;
        EXPECT_EQ(master.read(STATUS) & A2F, 0) << c.what;
    }
}

TEST_F(Ds1337Alarms, Alarm2MatchesAtSecond00AndTheFlagsAreIndependent) {
    // Alarm 2 has no seconds field, so its match falls at second 00, five seconds after the start.
    master.write(A2_MINUTES, {0x21, 0x96, 0x80});  // minutes 21, any hour and day
    EXPECT_EQ(first_flag(A2F, 10), 5) << "16:21:00";
    EXPECT_EQ(master.read(STATUS) & A1F, 0);
    // first_flag stops at the match, so the clock still stands at 16:21:00 here. Clearing the flag
    // within the matched second must not raise it again, and the next 70 s pass only 16:22:00.
    master.write(STATUS, 0x00);
    EXPECT_EQ(first_flag(A2F, 70), -1) << "to 16:22:10: minute 21 only";
    master.write(A2_MINUTES, 0x80);
    master.write(A2_DAY, 0x00);  // a date of 0 never comes
    EXPECT_EQ(first_flag(A2F, 70), -1) << "to 16:23:20";
    // The time is now 16:23:20, and minutes and hours are already masked; masking the day as well
    // leaves only second 00 to wait for, 40 s away.
    master.write(A2_DAY, 0x80);
    EXPECT_EQ(first_flag(A2F, 61), 40) << "every field masked: each minute, at 16:24:00";
}

TEST_F(Ds1337Alarms, TheFlagStaysUntilWritten0AndRisesWhateverTheInterruptEnable) {
    master.write(CONTROL, 0x00);  // A1IE off
    master.write(A1_SECONDS, {0x01, 0x21, 0x16});
    EXPECT_EQ(first_flag(A1F, 10), 6);
    wait(5);
    master.write(STATUS, A1F | A2F);
    EXPECT_EQ(master.read(STATUS) & A1F, A1F) << "a 1 written keeps it";
    master.write(STATUS, 0x00);
    EXPECT_EQ(first_flag(A1F, 30), -1) << "no match until 16:21:01 of the next day";
}

}  // namespace
