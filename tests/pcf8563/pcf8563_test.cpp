// The PCF8563 driver of the RTCC_ API against the chip's model on I2C2: what each operation puts
// on the bus and returns, the masks of the chip's own bits, the day of the week, the alarm with
// its additive enable, and the results of failed transfers.
#include <gtest/gtest.h>

#include <string>

#include "i2c_board.h"
#include "rtcc_driver_test.h"
#include "pcf8563.h"
#include "sim/devices/pcf8563.h"

namespace {

using namespace test;

constexpr std::uint8_t RTC = 0xA2;  // the chip's control byte
constexpr std::uint8_t CONTROL_2 = 0x01, SECONDS = 0x02, MINUTES = 0x03, HOURS = 0x04, DAYS = 0x05, WEEKDAYS = 0x06,
                       MONTHS = 0x07, YEARS = 0x08, MINUTE_ALARM = 0x09, HOUR_ALARM = 0x0A, DAY_ALARM = 0x0B,
                       WEEKDAY_ALARM = 0x0C;

using Pcf8563Driver = RtccDriverTest<sim::Pcf8563>;

TEST_F(Pcf8563Driver, InitialiseWaitsHalfASecondAndLeavesTheClockAlone) {
    expect_initialise_waits_and_leaves_the_clock(0.5);
}

TEST_F(Pcf8563Driver, AtFirstPowerTheWaitOutlastsTheCrystalsStartUp) {
    expect_a_clock_set_after_initialise_counts_from_the_start();
}

TEST_F(Pcf8563Driver, EachSetterWritesItsRegisterOnceUnchanged) {
    start();
    expect_setters(RTC, {
        {"seconds", RTCC_set_seconds, 0x57, SECONDS, 0x57},        {"minutes", RTCC_set_minutes, 0x20, MINUTES, 0x20},
        {"hours", RTCC_set_hours, 0x16, HOURS, 0x16},              {"days", RTCC_set_days, 0x22, DAYS, 0x22},
        {"weekday", RTCC_set_day_of_the_week, 0x0D, WEEKDAYS, 0x0D}, {"months", RTCC_set_months, 0x11, MONTHS, 0x11},
        {"years", RTCC_set_years, 0x15, YEARS, 0x15},
    });
    EXPECT_EQ(rtc.calendar(), "15-11-22 16:20:57");
    EXPECT_EQ(rtc.value(SECONDS) & 0x80, 0) << "the seconds write cleared VL";
}

// Each getter is one read and keeps the field's bits only: VL, the century bit and the bits
// the chip leaves unused (which its model reads as 1) are masked off.
TEST_F(Pcf8563Driver, EachGetterReadsItsRegisterOnceAndMasksTheChipsBits) {
    start();
    rtc.set_clock(2015, 11, 22, 16, 20, 57, 5);
    hold(SECONDS, 0x80 | 0x57);  // VL
    hold(MONTHS, 0x80 | 0x11);   // century
    expect_getters(RTC, {
        {"seconds", RTCC_get_seconds, SECONDS, 0xD7, 0x57}, {"minutes", RTCC_get_minutes, MINUTES, 0xA0, 0x20},
        {"hours", RTCC_get_hours, HOURS, 0xD6, 0x16},       {"days", RTCC_get_days, DAYS, 0xE2, 0x22},
        {"weekday", RTCC_get_day_of_the_week, WEEKDAYS, 0xFD, 0x05},
        {"months", RTCC_get_months, MONTHS, 0xF1, 0x11},    {"years", RTCC_get_years, YEARS, 0x15, 0x15},
    });
    EXPECT_EQ(text(RTCC_get_date()), "22/11/15");
    EXPECT_EQ(text(RTCC_get_time_seconds()), "16:20.57");
    EXPECT_EQ(text(RTCC_get_time()), "16:20");
}

TEST_F(Pcf8563Driver, AWeekdayWrittenAs0DReadsBackAs5) {
    start();
    RTCC_set_day_of_the_week(0x0D);
    EXPECT_EQ(RTCC_get_day_of_the_week(), 5);
}

// The value plus alarm_enable, in 8 bits: an addition, so 1 adds a minute and 0x80 sets AE.
TEST_F(Pcf8563Driver, AnAlarmSetterWritesTheValuePlusAlarmEnable) {
    start();
    expect_alarm_setters(RTC, {
        {"minutes, 0", RTCC_set_minutes_alarm, 0x21, 0x00, MINUTE_ALARM, 0x21},
        {"minutes, 0x80", RTCC_set_minutes_alarm, 0x21, 0x80, MINUTE_ALARM, 0xA1},
        {"minutes, 1", RTCC_set_minutes_alarm, 0x21, 0x01, MINUTE_ALARM, 0x22},
        {"hours, 0", RTCC_set_hours_alarm, 0x16, 0x00, HOUR_ALARM, 0x16},
        {"days, 0x80", RTCC_set_days_alarm, 0x22, 0x80, DAY_ALARM, 0xA2},
        {"weekday, 0", RTCC_set_day_of_the_week_alarm, 0x03, 0x00, WEEKDAY_ALARM, 0x03},
        {"weekday, 0x80 on 0x85: 8 bits", RTCC_set_day_of_the_week_alarm, 0x85, 0x80, WEEKDAY_ALARM, 0x05},
    });
}

// As pcf8563_alarm_demo uses it: hours and minutes with enable 0, the day and weekday alarms as
// the chip holds them (off from power-on), polled: the alarm goes off at 16:21:00, once.
TEST_F(Pcf8563Driver, ThePolledAlarmGoesOffOnceAtItsMinute) {
    start();
    set_example_clock(0x55);
    RTCC_set_hours_alarm(0x16, 0);
    RTCC_set_minutes_alarm(0x21, 0);
    const Polled polled = poll_alarm(15);
    EXPECT_EQ(polled.times, 1);
    EXPECT_EQ(polled.went_off, "16:21.00");
}

TEST_F(Pcf8563Driver, TheAlarmTestClearsAfAndWritesTheOtherBitsBack) {
    start();
    hold(CONTROL_2, 0x02 | 0x04);  // AIE, TF
    EXPECT_EQ(RTCC_is_alarm_ON(), 0);
    EXPECT_EQ(bus.log(), register_read(RTC, CONTROL_2, 0x06)) << "no alarm, nothing written";
    hold(CONTROL_2, 0x08 | 0x04 | 0x02 | 0x10);
    bus.clear_log();
    EXPECT_EQ(RTCC_is_alarm_ON(), 1);
    EXPECT_EQ(bus.log(), register_read(RTC, CONTROL_2, 0x1E) + register_write(RTC, CONTROL_2, 0x16));
    EXPECT_EQ(rtc.value(CONTROL_2), 0x16) << "TF written 1 stays";
    EXPECT_EQ(RTCC_is_alarm_ON(), 0);
}

TEST_F(Pcf8563Driver, TheInterruptOperationsWriteTheWholeRegisterWithoutReading) {
    start();
    hold(CONTROL_2, 0x08 | 0x04 | 0x01);  // a pending alarm, the timer flag and its interrupt
    EXPECT_EQ(RTCC_enable_alarm_interrupt(), 0);
    EXPECT_EQ(bus.log(), register_write(RTC, CONTROL_2, 0x02));
    EXPECT_EQ(rtc.value(CONTROL_2), 0x02) << "both flags cleared, the timer's interrupt off";
    bus.clear_log();
    EXPECT_EQ(RTCC_disable_alarm_interrupt(), 0);
    EXPECT_EQ(bus.log(), register_write(RTC, CONTROL_2, 0x00));
    // The flag rises with the interrupt off, so polling still sees the alarm.
    rtc.set_clock(2015, 11, 22, 16, 20, 58);
    RTCC_set_minutes_alarm(0x21, 0);
    delay_ms(3000);
    EXPECT_EQ(RTCC_is_alarm_ON(), 1);
}

TEST_F(Pcf8563Driver, WithNoChipAnsweringSettersFailGettersGive0AndTextsShowZeros) {
    start();
    expect_the_common_operations_fail_without_the_chip(0x51);
    EXPECT_EQ(RTCC_set_day_of_the_week(0x03), -3);
    EXPECT_EQ(RTCC_set_day_of_the_week_alarm(0x03, 0), -3);
    EXPECT_EQ(RTCC_get_day_of_the_week(), 0x00);
}

// After a refused read an increment writes nothing (the field counted on from 0 would be 01).
TEST_F(Pcf8563Driver, ARefusedReadInAnIncrementLeavesTheField) {
    start();
    rtc.set_clock(2015, 11, 22, 16, 20, 10);  // no carry into the fields below during the test
    expect_a_refused_read_writes_nothing(bus, rtc, {
        {"minutes", RTCC_increment_minutes, MINUTES, 0x20},
        {"hours", RTCC_increment_hours, HOURS, 0x16},
        {"days", RTCC_increment_days, DAYS, 0x22},
        {"months, with the century bit", RTCC_increment_months, MONTHS, 0x91},
        {"years", RTCC_increment_years, YEARS, 0x15},
    });
}

// An increment reads the field through its mask and writes the next count unchanged: the
// century bit is not written back (the API's months are 0x01-0x12).
TEST_F(Pcf8563Driver, AnIncrementReadsTheMaskedFieldAndWritesTheNextCount) {
    start();
    hold(MONTHS, 0x80 | 0x12);
    EXPECT_EQ(RTCC_increment_months(), 0);
    EXPECT_EQ(bus.log(), register_read(RTC, MONTHS, 0xF2) + register_write(RTC, MONTHS, 0x01));
    bus.clear_log();
    hold(MINUTES, 0x59);
    EXPECT_EQ(RTCC_increment_minutes(), 0);
    EXPECT_EQ(bus.log(), register_read(RTC, MINUTES, 0xD9) + register_write(RTC, MINUTES, 0x00));
}

}  // namespace
