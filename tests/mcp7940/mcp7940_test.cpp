// The MCP7940 driver of the RTCC_ API against the chip's model on I2C2: what each operation puts
// on the bus and returns, the text getters and increments across the calendar's ends, the
// alarm, and the documented results of failed transfers.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "i2c_board.h"
#include "rtcc_driver_test.h"
#include "mcp7940.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"
#include "sim/board.h"
#include "sim/devices/mcp7940.h"

namespace {

using namespace test;
using sim::I2cCondition;

constexpr std::uint8_t RTC = 0xDE;  // the chip's control byte
constexpr std::uint8_t RTCSEC = 0x00, RTCMIN = 0x01, RTCHOUR = 0x02, RTCDATE = 0x04, RTCMTH = 0x05,
                       RTCYEAR = 0x06, CONTROL = 0x07, ALM0SEC = 0x0A, ALM0MIN = 0x0B, ALM0HOUR = 0x0C, ALM0WKDAY = 0x0D,
                       ALM0DATE = 0x0E, ALM1WKDAY = 0x14;

template <sim::Mcp7940::Timebase timebase>
class Mcp7940DriverOn : public RtccDriverTest<sim::Mcp7940> {
protected:
    Mcp7940DriverOn() : RtccDriverTest({.part = sim::part_named(TEST_PART), .crystal_hz = TEST_CRYSTAL_HZ}, "RTC", timebase) {}
    void SetUp() override {
        RtccDriverTest::SetUp();
        delay_set_quartz(TEST_CRYSTAL_HZ / 1'000'000);
    }
};
using Mcp7940Driver = Mcp7940DriverOn<sim::Mcp7940::Timebase::crystal>;
// A board that clocks the chip from an external 32.768 kHz source on X1: it counts only with
// EXTOSC set.
using Mcp7940DriverOnAnExternalClock = Mcp7940DriverOn<sim::Mcp7940::Timebase::external_clock>;

// ---- Start-up --------------------------------------------------------------------------------

TEST_F(Mcp7940Driver, InitialiseStartsTheOscillatorWithOneWriteAndWaitsForTheCrystal) {
    ASSERT_FALSE(rtc.oscillator_running());
    const sim::Cycles before = chip.now();
    RTCC_initialize(100);
    const double took = seconds_since(before);
    EXPECT_EQ(bus.log(), register_write(RTC, RTCSEC, 0x80));
    EXPECT_GE(took, 1.5);
    EXPECT_LT(took, 1.51);
    EXPECT_TRUE(rtc.oscillator_running()) << "the crystal started within the wait";
    EXPECT_EQ(RTCC_get_seconds(), 0x01) << "1.2 s counted after the crystal's 0.3 s start-up";
}

// Every start restarts the seconds at 00; the minutes and the rest keep counting.
TEST_F(Mcp7940Driver, InitialiseRestartsTheSecondsOnly) {
    rtc.set_clock(2015, 11, 22, 16, 20, 45);
    RTCC_initialize(400);
    EXPECT_EQ(rtc.calendar(), "15-11-22 16:20:01");
}

// ---- Fields ------------------------------------------------------------------------------------

TEST_F(Mcp7940Driver, EachSetterWritesItsRegisterOnceAndTheSecondsKeepSt) {
    start();
    expect_setters(RTC, {
        {"seconds", RTCC_set_seconds, 0x30, RTCSEC, 0xB0}, {"minutes", RTCC_set_minutes, 0x52, RTCMIN, 0x52},
        {"hours", RTCC_set_hours, 0x16, RTCHOUR, 0x16},    {"days", RTCC_set_days, 0x22, RTCDATE, 0x22},
        {"months", RTCC_set_months, 0x11, RTCMTH, 0x11},   {"years", RTCC_set_years, 0x15, RTCYEAR, 0x15},
    });
    EXPECT_EQ(rtc.calendar(), "15-11-22 16:52:30");
    EXPECT_TRUE(rtc.oscillator_running());
}

// Each getter is one read and masks the chip's own bits: ST, the 12-hour selector, the leap-year flag.
TEST_F(Mcp7940Driver, EachGetterReadsItsRegisterOnceAndMasksTheChipsFlags) {
    start();
    rtc.set_clock(2016, 11, 22, 16, 20, 57);  // running: ST set; 2016: LPYR set
    hold(RTCHOUR, 0x40 | 0x12);               // 12-hour count
    expect_getters(RTC, {
        {"seconds", RTCC_get_seconds, RTCSEC, 0xD7, 0x57}, {"minutes", RTCC_get_minutes, RTCMIN, 0x20, 0x20},
        {"hours", RTCC_get_hours, RTCHOUR, 0x52, 0x12},    {"days", RTCC_get_days, RTCDATE, 0x22, 0x22},
        {"months", RTCC_get_months, RTCMTH, 0x31, 0x11},   {"years", RTCC_get_years, RTCYEAR, 0x16, 0x16},
    });
}

TEST_F(Mcp7940Driver, TheSecondsReadBackAsWrittenPlusTheTimeSince) {
    start();
    RTCC_set_seconds(0x30);
    EXPECT_EQ(RTCC_get_seconds(), 0x30);
    delay_ms(2000);
    EXPECT_EQ(RTCC_get_seconds(), 0x32);
}

// ---- Texts -------------------------------------------------------------------------------------

TEST_F(Mcp7940Driver, TheTextGettersReadTheirFieldsInOrderIntoTheirOwnBuffers) {
    start();
    rtc.set_clock(2015, 11, 22, 16, 20, 57, false);
    __u_int8* with_seconds = RTCC_get_time_seconds();
    EXPECT_EQ(text(with_seconds), "16:20.57");
    EXPECT_EQ(with_seconds[8], 0);
    EXPECT_EQ(bus.log(), register_read(RTC, RTCHOUR, 0x16) + register_read(RTC, RTCMIN, 0x20) +
                             register_read(RTC, RTCSEC, 0x57));
    bus.clear_log();
    __u_int8* date = RTCC_get_date();
    EXPECT_EQ(text(date), "22/11/15");
    EXPECT_EQ(bus.log(), register_read(RTC, RTCDATE, 0x22) + register_read(RTC, RTCMTH, 0x11) +
                             register_read(RTC, RTCYEAR, 0x15));
    bus.clear_log();
    __u_int8* time = RTCC_get_time();
    EXPECT_EQ(text(time), "16:20");
    EXPECT_EQ(bus.log(), register_read(RTC, RTCHOUR, 0x16) + register_read(RTC, RTCMIN, 0x20));

    // Each buffer stays until its own getter runs again.
    rtc.set_clock(2016, 2, 29, 9, 5, 3, false);
    EXPECT_EQ(RTCC_get_time_seconds(), with_seconds);
    EXPECT_EQ(text(with_seconds), "09:05.03");
    EXPECT_EQ(text(date), "22/11/15");
    EXPECT_EQ(text(time), "16:20");
    EXPECT_EQ(RTCC_get_date(), date);
    EXPECT_EQ(text(date), "29/02/16");
    EXPECT_EQ(text(with_seconds), "09:05.03");

    hold(RTCYEAR, 0xA5);  // not BCD: the nibble shows as the character after '9'
    EXPECT_EQ(text(RTCC_get_date()), "29/02/:5");
}

// The fields are read one by one, so a text read across a rollover mixes two times.
TEST_F(Mcp7940Driver, ATextReadAcrossARolloverMixesTwoReadings) {
    start();
    sim::Cycles from = chip.now();
    RTCC_get_hours();
    const sim::Cycles frame = chip.now() - from;
    rtc.set_clock(2015, 11, 22, 10, 59, 59);  // the next second ends one second from now
    const sim::Cycles rollover = chip.now() + chip.cycles(1.0);
    chip.clock().advance_to(rollover - frame * 3 / 2);  // the hours are read before it, the rest after
    EXPECT_EQ(text(RTCC_get_time_seconds()), "10:00.00");
    EXPECT_EQ(text(RTCC_get_time_seconds()), "11:00.00");
}

// The clock as the programs set it through the driver, across the ends of months and years.
TEST_F(Mcp7940Driver, TheTextsFollowTheCalendarAcrossMonthYearAndLeapDay) {
    start();
    const struct Case {
        __u_int8 years, months, days;
        const char* date_after;
    } cases[] = {
        {0x15, 0x02, 0x28, "01/03/15"}, {0x16, 0x02, 0x28, "29/02/16"}, {0x16, 0x02, 0x29, "01/03/16"},
        {0x15, 0x04, 0x30, "01/05/15"}, {0x15, 0x12, 0x31, "01/01/16"}, {0x99, 0x12, 0x31, "01/01/00"},
    };
    for (const Case& c : cases) {
        RTCC_set_years(c.years);
        RTCC_set_months(c.months);
        RTCC_set_days(c.days);
        RTCC_set_hours(0x23);
        RTCC_set_minutes(0x59);
        RTCC_set_seconds(0x59);
        delay_ms(1000);  // exactly one second tick, whatever the phase
        EXPECT_EQ(text(RTCC_get_date()), c.date_after) << "after " << text(RTCC_get_date());
        EXPECT_EQ(text(RTCC_get_time_seconds()), "00:00.00");
    }
}

// ---- Increments --------------------------------------------------------------------------------

// One field: its getter's read (with the read mask), then its setter's write; nothing carries.
TEST_F(Mcp7940Driver, EachIncrementReadsAndWritesItsFieldOnly) {
    start();
    rtc.set_clock(2016, 1, 1, 0, 0, 0, false);  // stopped; 2016 sets the leap-year flag
    const struct Case {
        const char* what;
        __s_int8 (*increment)();
        std::uint8_t reg, held, written;
    } cases[] = {
        {"minutes 09", RTCC_increment_minutes, RTCMIN, 0x09, 0x10},
        {"minutes 59: no carry", RTCC_increment_minutes, RTCMIN, 0x59, 0x00},
        {"minutes 60: past the wrap", RTCC_increment_minutes, RTCMIN, 0x60, 0x61},
        {"hours 19", RTCC_increment_hours, RTCHOUR, 0x19, 0x20},
        {"hours 23", RTCC_increment_hours, RTCHOUR, 0x23, 0x00},
        {"days 28", RTCC_increment_days, RTCDATE, 0x28, 0x29},
        {"days 29: the month is not asked", RTCC_increment_days, RTCDATE, 0x29, 0x30},
        {"days 31", RTCC_increment_days, RTCDATE, 0x31, 0x01},
        {"months 09", RTCC_increment_months, RTCMTH, 0x09 | 0x20, 0x10},
        {"months 12 of a leap year", RTCC_increment_months, RTCMTH, 0x12 | 0x20, 0x01},
        {"years 15", RTCC_increment_years, RTCYEAR, 0x15, 0x16},
        {"years 99", RTCC_increment_years, RTCYEAR, 0x99, 0x00},
        {"years 00", RTCC_increment_years, RTCYEAR, 0x00, 0x01},
    };
    for (const Case& c : cases) {
        hold(RTCYEAR, 0x16);
        hold(c.reg, c.held);
        bus.clear_log();
        EXPECT_EQ(c.increment(), 0) << c.what;
        EXPECT_EQ(bus.log(), register_read(RTC, c.reg, c.held) + register_write(RTC, c.reg, c.written))
            << c.what << ": ";
        const std::uint8_t lpyr = c.reg == RTCMTH ? 0x20 : 0x00;  // the chip's leap-year flag
        EXPECT_EQ(rtc.value(c.reg) & ~lpyr, c.written) << c.what << ": the chip's count";
    }
}

// A day counted up past the month's end is a date the chip does not have: it goes on to the
// 1st of the next month at midnight. On a leap year's 28 February the 29th is real.
TEST_F(Mcp7940Driver, IncrementsAcrossTheLeapDayLeaveTheMonthToTheChip) {
    start();
    for (auto [years, date_at_midnight] : {std::pair{0x15, "01/03/15"}, std::pair{0x16, "01/03/16"}}) {
        RTCC_set_years(static_cast<__u_int8>(years));
        RTCC_set_months(0x02);
        RTCC_set_days(0x28);
        RTCC_set_hours(0x23);
        RTCC_set_minutes(0x59);
        RTCC_set_seconds(0x58);
        EXPECT_EQ(RTCC_increment_days(), 0);
        EXPECT_EQ(text(RTCC_get_date()), std::string("29/02/") + (years == 0x15 ? "15" : "16"));
        EXPECT_EQ(RTCC_increment_months(), 0);
        EXPECT_EQ(RTCC_increment_months(), 0);
        EXPECT_EQ(RTCC_increment_years(), 0);
        EXPECT_EQ(text(RTCC_get_date()), std::string("29/04/") + (years == 0x15 ? "16" : "17")) << "no carry, no check";
        RTCC_set_months(0x02);
        RTCC_set_years(static_cast<__u_int8>(years));
        delay_ms(2000);
        EXPECT_EQ(text(RTCC_get_date()), date_at_midnight);
    }
}

// ---- Alarm -------------------------------------------------------------------------------------

TEST_F(Mcp7940Driver, AnAlarmSetterWithEnable0AddsItsFieldAndSwitchesAlarm0On) {
    start();
    const struct Case {
        const char* what;
        __s_int8 (*set)(__u_int8, __u_int8);
        std::uint8_t reg;
    } cases[] = {{"seconds", RTCC_set_seconds_alarm, ALM0SEC},
                 {"minutes", RTCC_set_minutes_alarm, ALM0MIN},
                 {"hours", RTCC_set_hours_alarm, ALM0HOUR},
                 {"days", RTCC_set_days_alarm, ALM0DATE}};
    for (const Case& c : cases) {
        hold(ALM0WKDAY, 0x87);  // polarity and weekday stay
        hold(CONTROL, 0x80);
        bus.clear_log();
        EXPECT_EQ(c.set(0x21, 0), 0) << c.what;
        EXPECT_EQ(bus.log(), register_read(RTC, ALM0WKDAY, 0x87) + register_write(RTC, ALM0WKDAY, 0x97) +
                                 register_write(RTC, c.reg, 0x21) + register_read(RTC, CONTROL, 0x80) +
                                 register_write(RTC, CONTROL, 0x90))
            << c.what << ": ";
        expect_registers(rtc, {{ALM0WKDAY, 0x97}, {c.reg, 0x21}, {CONTROL, 0x90}}, c.what);
        bus.clear_log();
        EXPECT_EQ(c.set(0x15, 1), 0) << c.what;
        EXPECT_EQ(bus.log(), register_write(RTC, c.reg, 0x15)) << c.what << ", alarm_enable 1: the value alone";
        expect_registers(rtc, {{ALM0WKDAY, 0x97}, {c.reg, 0x15}, {CONTROL, 0x90}}, c.what);
    }
}

// As the alarm examples use it: hours and minutes with enable 0, then polled; from power-on the
// match condition becomes minutes, so the alarm goes off at 16:21:00 and once only.
TEST_F(Mcp7940Driver, ThePolledAlarmGoesOffOnceAtItsMinute) {
    start();
    set_example_clock(0x57);
    RTCC_set_hours_alarm(0x16, 0);
    RTCC_set_minutes_alarm(0x21, 0);
    const Polled polled = poll_alarm(10);
    EXPECT_EQ(polled.times, 1);
    EXPECT_EQ(polled.went_off, "16:21.00");
    EXPECT_EQ(rtc.value(ALM0WKDAY) & 0x08, 0) << "the flag was cleared";
}

TEST_F(Mcp7940Driver, TheAlarmTestClearsBothFlagsWhenAlarm0HasMatched) {
    start();
    hold(ALM0WKDAY, 0x17);
    hold(ALM1WKDAY, 0x0B);
    bus.clear_log();
    EXPECT_EQ(RTCC_is_alarm_ON(), 0);
    EXPECT_EQ(bus.log(), register_read(RTC, ALM0WKDAY, 0x17)) << "no alarm, nothing written";
    hold(ALM0WKDAY, 0x1F);
    bus.clear_log();
    EXPECT_EQ(RTCC_is_alarm_ON(), 1);
    EXPECT_EQ(bus.log(), register_read(RTC, ALM0WKDAY, 0x1F) + register_write(RTC, ALM0WKDAY, 0x17) +
                             register_read(RTC, ALM1WKDAY, 0x0B) + register_write(RTC, ALM1WKDAY, 0x03));
    expect_registers(rtc, {{ALM0WKDAY, 0x17}, {ALM1WKDAY, 0x03}}, "both flags cleared, the rest kept");
    EXPECT_EQ(RTCC_is_alarm_ON(), 0);
}

TEST_F(Mcp7940Driver, TheInterruptOperationsSwitchAlarm0AndKeepTheOtherControlBits) {
    start();
    hold(CONTROL, 0xA3);
    EXPECT_EQ(RTCC_enable_alarm_interrupt(), 0);
    EXPECT_EQ(bus.log(), register_read(RTC, CONTROL, 0xA3) + register_write(RTC, CONTROL, 0xB3));
    EXPECT_EQ(rtc.value(CONTROL), 0xB3);
    bus.clear_log();
    EXPECT_EQ(RTCC_disable_alarm_interrupt(), 0);
    EXPECT_EQ(bus.log(), register_read(RTC, CONTROL, 0xB3) + register_write(RTC, CONTROL, 0xA3));
    EXPECT_EQ(rtc.value(CONTROL), 0xA3);

    // Disabled, the alarm does not go off.
    rtc.set_clock(2015, 11, 22, 16, 20, 58);
    RTCC_set_minutes_alarm(0x21, 0);
    RTCC_disable_alarm_interrupt();
    delay_ms(3000);
    EXPECT_EQ(RTCC_is_alarm_ON(), 0);
}

// ---- Failed transfers ------------------------------------------------------------------------

TEST_F(Mcp7940Driver, WithNoChipAnsweringSettersFailGettersGive0AndTextsShowZeros) {
    start();
    expect_the_common_operations_fail_without_the_chip(0x6F);
    EXPECT_EQ(RTCC_set_seconds_alarm(0x12, 0), -3);
    for (auto set : {RTCC_set_seconds_alarm, RTCC_set_minutes_alarm, RTCC_set_hours_alarm, RTCC_set_days_alarm})
        EXPECT_EQ(set(0x12, 1), -3);
    EXPECT_EQ(text(RTCC_get_time()), "00:00");
}

TEST_F(Mcp7940Driver, EachKindOfFaultGivesItsStatus) {
    start();
    const struct Case {
        const char* what;
        std::function<void()> inject;
        __s_int8 status;
    } cases[] = {
        {"value refused", [&] { bus.nack_byte(2); }, -3},
        {"collision at START", [&] { bus.collide(I2cCondition::start); }, -1},
        {"collision at STOP", [&] { bus.collide(I2cCondition::stop); }, -1},
    };
    for (const Case& c : cases) {
        bus.clear_faults();
        c.inject();
        EXPECT_EQ(RTCC_set_minutes(0x42), c.status) << c.what;
    }
    // An alarm setter reports a failed step of its own, not only the value's write.
    bus.clear_faults();
    bus.nack_byte(0);  // the read of the match condition
    EXPECT_EQ(RTCC_set_hours_alarm(0x16, 0), -3);
}

// A read-modify-write whose read is refused writes nothing: the register keeps what the chip
// held (a pending flag, EXTOSC, the square wave), and the refusal is returned.
TEST_F(Mcp7940Driver, ARefusedReadInAnIncrementOrAlarmOperationLeavesTheRegister) {
    start();
    rtc.set_clock(2015, 11, 22, 16, 20, 10);  // no carry into the fields below during the test
    expect_a_refused_read_writes_nothing(bus, rtc, {
        {"minutes", RTCC_increment_minutes, RTCMIN, 0x20},
        {"hours", RTCC_increment_hours, RTCHOUR, 0x16},
        {"days", RTCC_increment_days, RTCDATE, 0x22},
        {"months", RTCC_increment_months, RTCMTH, 0x11},
        {"years", RTCC_increment_years, RTCYEAR, 0x15},
        {"hours alarm: the match condition with a pending flag", [] { return RTCC_set_hours_alarm(0x16, 0); }, ALM0WKDAY, 0x9F},
        {"alarm on: CONTROL", RTCC_enable_alarm_interrupt, CONTROL, 0xC3},
        {"alarm off: CONTROL", RTCC_disable_alarm_interrupt, CONTROL, 0xD3},
    });
}

// On a board clocked from an external source, a refused read in an alarm operation used to write
// CONTROL as 0x10 or 0x00, clearing EXTOSC: the clock stopped. Now it counts on, and the next
// call does what the refused one did not.
TEST_F(Mcp7940DriverOnAnExternalClock, ARefusedReadInAnAlarmOperationKeepsTheClockCounting) {
    start();
    hold(CONTROL, 0xCB);  // OUT, SQWEN, EXTOSC, 32.768 kHz square wave
    rtc.set_clock(2015, 11, 22, 16, 20, 10);
    ASSERT_TRUE(rtc.oscillator_running());
    for (auto operation : {RTCC_enable_alarm_interrupt, RTCC_disable_alarm_interrupt}) {
        bus.nack_byte(0);
        EXPECT_EQ(operation(), -3);
    }
    delay_ms(2000);
    EXPECT_EQ(text(RTCC_get_time_seconds()), "16:20.12") << "the clock counted on";
    EXPECT_EQ(rtc.value(CONTROL), 0xCB);
    EXPECT_EQ(RTCC_enable_alarm_interrupt(), 0);
    EXPECT_EQ(rtc.value(CONTROL), 0xDB);
    EXPECT_TRUE(rtc.oscillator_running());
}

// ---- Figures -----------------------------------------------------------------------------------

// What a display pass of the clock examples costs on the bus: the date and the time with seconds,
// six one-byte register reads of about 40 SCL periods each.
TEST_F(Mcp7940Driver, TheDateAndTimeTextsTakeSixTransactions) {
    for (__u_int16 khz : {100, 400}) {
        RTCC_initialize(khz);
        const sim::Cycles before = chip.now();
        RTCC_get_date();
        RTCC_get_time_seconds();
        const double ms = 1000 * chip.seconds(chip.now() - before);
        std::printf("MCP7940 date and time texts, asked for %u kHz (%d MHz): %.2f ms\n", khz, TEST_CRYSTAL_HZ / 1000000, ms);
#if defined(I2C_FIXED_DIVIDER)
        const double scl_khz = 1 / (2 * ((I2C_FIXED_DIVIDER + 2.0) / TEST_CRYSTAL_HZ + 104e-9)) / 1000;
#else
        const double scl_khz = khz;
#endif
        EXPECT_GT(ms, 6 * 40 / scl_khz);
        EXPECT_LT(ms, 1.3 * 6 * 40 / scl_khz);
    }
}

}  // namespace
