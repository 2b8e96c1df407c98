// The DS1337 driver of the RTCC_ API against the chip's model on I2C2: what each operation puts
// on the bus and returns, the masks of the chip's own bits, alarm 1 with its additive enable,
// the whole-byte control writes, and the results of failed transfers.
#include <gtest/gtest.h>

#include <string>

#include "i2c_board.h"
#include "rtcc_driver_test.h"
#include "ds1337.h"
#include "sim/devices/ds1337.h"

namespace {

using namespace test;

constexpr std::uint8_t RTC = 0xD0;  // the chip's control byte
constexpr std::uint8_t SECONDS = 0x00, MINUTES = 0x01, HOURS = 0x02, DATE = 0x04, MONTH = 0x05, YEAR = 0x06,
                       A1_SECONDS = 0x07, A1_MINUTES = 0x08, A1_HOURS = 0x09, A1_DAY = 0x0A, CONTROL = 0x0E,
                       STATUS = 0x0F;

using Ds1337Driver = RtccDriverTest<sim::Ds1337>;

TEST_F(Ds1337Driver, InitialiseWaitsHalfASecondAndLeavesTheClockAlone) {
    expect_initialise_waits_and_leaves_the_clock(0.5);
}

TEST_F(Ds1337Driver, AtPowerOnTheWaitOutlastsTheCrystalsStartUp) {
    expect_a_clock_set_after_initialise_counts_from_the_start();
}

// Unlike the MCP7940's, the seconds go to the chip as they are.
TEST_F(Ds1337Driver, EachSetterWritesItsRegisterOnceUnchanged) {
    start();
    expect_setters(RTC, {
        {"seconds", RTCC_set_seconds, 0x57, SECONDS, 0x57}, {"minutes", RTCC_set_minutes, 0x20, MINUTES, 0x20},
        {"hours", RTCC_set_hours, 0x16, HOURS, 0x16},       {"days", RTCC_set_days, 0x22, DATE, 0x22},
        {"months", RTCC_set_months, 0x11, MONTH, 0x11},     {"years", RTCC_set_years, 0x15, YEAR, 0x15},
    });
    EXPECT_EQ(rtc.calendar(), "15-11-22 16:20:57");
}

TEST_F(Ds1337Driver, EachGetterReadsItsRegisterOnceAndMasksTheChipsBits) {
    start();
    rtc.set_clock(2015, 11, 22, 16, 20, 57);
    hold(HOURS, 0x40 | 0x12);   // 12-hour count, AM
    hold(MONTH, 0x80 | 0x11);   // century
    expect_getters(RTC, {
        {"seconds", RTCC_get_seconds, SECONDS, 0x57, 0x57}, {"minutes", RTCC_get_minutes, MINUTES, 0x20, 0x20},
        {"hours", RTCC_get_hours, HOURS, 0x52, 0x12},       {"days", RTCC_get_days, DATE, 0x22, 0x22},
        {"months", RTCC_get_months, MONTH, 0x91, 0x11},     {"years", RTCC_get_years, YEAR, 0x15, 0x15},
    });
    hold(HOURS, 0x16);
    EXPECT_EQ(text(RTCC_get_date()), "22/11/15");
    EXPECT_EQ(text(RTCC_get_time_seconds()), "16:20.57");
}

TEST_F(Ds1337Driver, AnAlarmSetterWritesTheValuePlusAlarmEnableToAlarm1) {
    start();
    expect_alarm_setters(RTC, {
        {"seconds, 0", RTCC_set_seconds_alarm, 0x01, 0x00, A1_SECONDS, 0x01},
        {"seconds, 0x80", RTCC_set_seconds_alarm, 0x01, 0x80, A1_SECONDS, 0x81},
        {"seconds, 1", RTCC_set_seconds_alarm, 0x01, 0x01, A1_SECONDS, 0x02},
        {"minutes, 0", RTCC_set_minutes_alarm, 0x21, 0x00, A1_MINUTES, 0x21},
        {"hours, 0", RTCC_set_hours_alarm, 0x16, 0x00, A1_HOURS, 0x16},
        {"days, 0x80", RTCC_set_days_alarm, 0x22, 0x80, A1_DAY, 0xA2},
        {"days, 0x80 on 0xA2: 8 bits", RTCC_set_days_alarm, 0xA2, 0x80, A1_DAY, 0x22},
    });
}

// As ds1337_alarm_demo uses it: hours, minutes and seconds with enable 0, the day alarm as the
// chip holds it (here: a chip that came up with its mask bit set and no flag), polled: the alarm
// goes off at 16:21:01, once.
TEST_F(Ds1337Driver, ThePolledAlarmGoesOffOnceAtItsSecond) {
    hold(A1_DAY, 0x80);
    hold(STATUS, 0x80);
    start();
    set_example_clock(0x55);
    RTCC_set_hours_alarm(0x16, 0);
    RTCC_set_minutes_alarm(0x21, 0);
    RTCC_set_seconds_alarm(0x01, 0);
    const Polled polled = poll_alarm(15);
    EXPECT_EQ(polled.times, 1);
    EXPECT_EQ(polled.went_off, "16:21.01");
}

// Only A1F is cleared: the alarm 2 and oscillator-stop flags go back as read (a 1 keeps them).
TEST_F(Ds1337Driver, TheAlarmTestClearsOnlyTheAlarm1Flag) {
    start();
    hold(STATUS, 0x80 | 0x02);
    EXPECT_EQ(RTCC_is_alarm_ON(), 0);
    EXPECT_EQ(bus.log(), register_read(RTC, STATUS, 0x82)) << "no alarm, nothing written";
    hold(STATUS, 0x80 | 0x02 | 0x01);
    bus.clear_log();
    EXPECT_EQ(RTCC_is_alarm_ON(), 1);
    EXPECT_EQ(bus.log(), register_read(RTC, STATUS, 0x83) + register_write(RTC, STATUS, 0x82));
    EXPECT_EQ(rtc.value(STATUS), 0x82);
    EXPECT_EQ(RTCC_is_alarm_ON(), 0);
}

TEST_F(Ds1337Driver, TheInterruptOperationsWriteTheWholeControlByteAndNeverStopTheClock) {
    start();
    rtc.set_clock(2015, 11, 22, 16, 20, 58);
    hold(CONTROL, 0x80 | 0x18 | 0x04 | 0x02);  // stopped, square wave, routing, alarm 2
    EXPECT_EQ(RTCC_enable_alarm_interrupt(), 0);
    EXPECT_EQ(bus.log(), register_write(RTC, CONTROL, 0x01));
    bus.clear_log();
    EXPECT_EQ(RTCC_disable_alarm_interrupt(), 0);
    EXPECT_EQ(bus.log(), register_write(RTC, CONTROL, 0x00));
    EXPECT_TRUE(rtc.running()) << "EOSC written 0";
    // The flag rises with the interrupt off, so polling still sees the alarm (on a chip that came
    // up with no flag and its day alarm masked).
    hold(STATUS, 0x80);
    hold(A1_DAY, 0x80);
    RTCC_set_seconds_alarm(0x01, 0);
    RTCC_set_minutes_alarm(0x21, 0);
    RTCC_set_hours_alarm(0x16, 0);
    delay_ms(4000);
    EXPECT_EQ(RTCC_is_alarm_ON(), 1);
}

// After a refused read an increment writes nothing (the field counted on from 0 would be 01).
TEST_F(Ds1337Driver, ARefusedReadInAnIncrementLeavesTheField) {
    start();
    rtc.set_clock(2015, 11, 22, 16, 20, 10);  // no carry into the fields below during the test
    expect_a_refused_read_writes_nothing(bus, rtc, {
        {"minutes", RTCC_increment_minutes, MINUTES, 0x20},
        {"hours, 12-hour count", RTCC_increment_hours, HOURS, 0x40 | 0x11},
        {"days", RTCC_increment_days, DATE, 0x22},
        {"months, with the century bit", RTCC_increment_months, MONTH, 0x91},
        {"years", RTCC_increment_years, YEAR, 0x15},
    });
}

TEST_F(Ds1337Driver, WithNoChipAnsweringSettersFailGettersGive0AndTextsShowZeros) {
    start();
    expect_the_common_operations_fail_without_the_chip(0x68);
    EXPECT_EQ(RTCC_set_seconds_alarm(0x12, 0), -3);
}

}  // namespace
