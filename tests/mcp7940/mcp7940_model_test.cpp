// The MCP7940 model on its own, talked to straight on the bus: its register map, the oscillator
// start and stop on the board's time base, what the MFP pin gives, the state a script gives it
// at power-up, the calendar across month, year and leap-day ends in both hour counts, and the
// alarms' match conditions and flags.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "clock_model_test.h"
#include "sim/board.h"
#include "sim/devices/mcp7940.h"

namespace {

constexpr std::uint8_t RTCSEC = 0x00, RTCMIN = 0x01, RTCHOUR = 0x02, RTCWKDAY = 0x03, RTCDATE = 0x04, RTCMTH = 0x05,
                       RTCYEAR = 0x06, CONTROL = 0x07, ALM0SEC = 0x0A, ALM0MIN = 0x0B, ALM0WKDAY = 0x0D,
                       ALM1MIN = 0x12, ALM1WKDAY = 0x14;
constexpr std::uint8_t OSCRUN = 0x20, ALMIF = 0x08, ALM0EN = 0x10, ALM1EN = 0x20, EXTOSC = 0x08;

class Mcp7940Model : public test::ClockModelTest<sim::Mcp7940> {
protected:
    // When the seconds first count after now, in seconds from now (-1: not within 3 s).
    double first_second(test::DirectMaster& on) {
        const std::uint8_t from = on.read(RTCSEC);
        for (int step = 1; step <= 300; ++step) {
            wait(0.01);
            if (on.read(RTCSEC) != from) return step / 100.0;
        }
        return -1;
    }
    std::string report_of(const sim::Mcp7940& chip) const {
        std::ostringstream out;
        chip.report(out);
        return out.str();
    }
    // Beside it, on I2C1, the chip on a board that clocks it from an external 32.768 kHz source.
    sim::Mcp7940& external = board.i2c(1).attach<sim::Mcp7940>("RTC1", sim::Mcp7940::Timebase::external_clock);
    test::DirectMaster external_master{board.i2c(1), sim::Mcp7940::bus_address};
};

TEST_F(Mcp7940Model, PowersUpStoppedWithItsResetValues) {
    test::expect_registers(master, {{RTCSEC, 0x00}, {RTCMIN, 0x00}, {RTCHOUR, 0x00}, {RTCWKDAY, 0x01},
                                      {RTCDATE, 0x01}, {RTCMTH, 0x21},  // January of 2000, a leap year
                                      {RTCYEAR, 0x00}, {CONTROL, 0x80}, {ALM0WKDAY, 0x00}, {ALM1WKDAY, 0x00}});
    wait(5.0);
    EXPECT_EQ(rtc.calendar(), "00-01-01 00:00:00") << "no count without ST";
    EXPECT_FALSE(rtc.oscillator_running());
}

TEST_F(Mcp7940Model, ReadOnlyClearOnlyAndUnimplementedBits) {
    master.write(RTCWKDAY, 0xFF);
    EXPECT_EQ(master.read(RTCWKDAY), 0x0F) << "OSCRUN is read-only, PWRFAIL only clears, bits 7:6 are unimplemented";
    master.write(RTCMTH, 0xFF);
    EXPECT_EQ(master.read(RTCMTH), 0x3F) << "LPYR stays what the year gives";
    master.write(RTCYEAR, 0x15);
    EXPECT_EQ(master.read(RTCMTH), 0x1F) << "2015 is no leap year";
    for (std::uint8_t unimplemented : {0x09, 0x10, 0x17, 0x60, 0xFF}) {
        master.write(unimplemented, 0x5A);
        EXPECT_EQ(master.read(unimplemented), 0x00) << std::hex << int(unimplemented);
    }
    master.write(0x20, {0x12, 0x34});
    EXPECT_EQ(master.read(0x20, 2), (std::vector<std::uint8_t>{0x12, 0x34})) << "SRAM, through the moving pointer";
    master.write(0x18, 0x42);
    EXPECT_EQ(master.read(0x18), 0x00) << "power-fail stamps are read-only";
}

TEST_F(Mcp7940Model, TheOscillatorRunsFromStUntilItIsCleared) {
    rtc.set_oscillator_start_time(0.5);
    master.write(RTCSEC, 0x80 | 0x30);
    wait(0.4);
    EXPECT_EQ(master.read(RTCWKDAY) & OSCRUN, 0) << "the crystal is still starting";
    wait(0.2);
    EXPECT_EQ(master.read(RTCWKDAY) & OSCRUN, OSCRUN);
    EXPECT_EQ(master.read(RTCSEC), 0xB0) << "the count starts with OSCRUN";
    wait(1.0);
    EXPECT_EQ(master.read(RTCSEC), 0xB1);
    master.write(RTCSEC, 0xB5);  // a write with ST set keeps it running, and its phase
    wait(0.5);
    EXPECT_EQ(master.read(RTCSEC), 0xB5);
    wait(0.5);
    EXPECT_EQ(master.read(RTCSEC), 0xB6);
    master.write(RTCSEC, 0x06);
    EXPECT_EQ(master.read(RTCWKDAY) & OSCRUN, 0) << "cleared with ST";
    wait(10.0);
    EXPECT_EQ(master.read(RTCSEC), 0x06) << "stopped, the time stands";
}

// ST starts the count only on the time base EXTOSC selects: a crystal after its start-up, an
// external clock at once.
TEST_F(Mcp7940Model, TheClockCountsOnlyWhileExtoscSelectsTheBoardsTimebase) {
    const struct {
        const char* what;
        bool on_external;
        std::uint8_t control, seconds;
        double first_second;  // -1: never
    } cases[] = {
        {"crystal, EXTOSC 0", false, 0x80, 0x80, 1.30},
        {"crystal, EXTOSC 1: the crystal is not driven", false, 0x80 | EXTOSC, 0x80, -1},
        {"external clock, EXTOSC 0: X1 is not an input", true, 0x80, 0x80, -1},
        {"external clock, EXTOSC 1", true, 0x80 | EXTOSC, 0x80, 1.00},
        {"external clock, EXTOSC 1, ST 0", true, 0x80 | EXTOSC, 0x00, -1},
    };
    for (const auto& c : cases) {
        test::DirectMaster& on = c.on_external ? external_master : master;
        on.write(RTCSEC, 0x00);
        on.write(CONTROL, c.control);
        on.write(RTCSEC, c.seconds);
        EXPECT_EQ(first_second(on), c.first_second) << c.what;
        EXPECT_EQ(on.read(RTCWKDAY) & OSCRUN, c.first_second > 0 ? OSCRUN : 0) << c.what;
    }

    // Running on its external clock, the chip stops when EXTOSC is cleared (as by CONTROL written
    // 0x10) and counts on at once when it is set again.
    external_master.write(RTCSEC, 0x80);
    EXPECT_TRUE(external.oscillator_running());
    external_master.write(CONTROL, ALM0EN);
    EXPECT_FALSE(external.oscillator_running());
    EXPECT_EQ(first_second(external_master), -1);
    external_master.write(CONTROL, ALM0EN | EXTOSC);
    EXPECT_EQ(first_second(external_master), 1.00);

    // Running on its crystal, EXTOSC stops it; cleared, the crystal starts again.
    master.write(RTCSEC, 0x80);
    wait(0.5);
    master.write(CONTROL, 0x80 | EXTOSC);
    EXPECT_EQ(first_second(master), -1);
    master.write(CONTROL, 0x80);
    EXPECT_EQ(first_second(master), 1.30);
}

// The report gives the time base, EXTOSC, and what SQWEN, the alarm enables and OUT make of the
// MFP pin: the square wave first, then the alarm output, else OUT's level.
TEST_F(Mcp7940Model, ReportsTheTimebaseAndWhatTheMfpPinGives) {
    const struct {
        std::uint8_t control;
        const char* ends;
    } cases[] = {
        {0x80, " timebase crystal extosc 0 mfp out 1\n"},   {0x00, " mfp out 0\n"},
        {0x90, " mfp alarm\n"},                             {0x20, " mfp alarm\n"},
        {0x40, " mfp square-wave 1Hz\n"},                   {0x41, " mfp square-wave 4096Hz\n"},
        {0x42, " mfp square-wave 8192Hz\n"},                {0x4B, " extosc 1 mfp square-wave 32768Hz\n"},
        {0x44, " mfp square-wave 64Hz\n"},                  {0xF0, " mfp square-wave 1Hz\n"},
    };
    for (const auto& c : cases) {
        master.write(CONTROL, c.control);
        const std::string report = report_of(rtc);
        EXPECT_EQ(report.substr(report.size() - std::string(c.ends).size()), c.ends) << report;
    }
    EXPECT_NE(report_of(external).find(" timebase external extosc 0 "), std::string::npos) << report_of(external);
}

// What the chip kept on its battery, from the script at 0 s: a chip whose ST was set runs from
// power-up without a start-up, if EXTOSC selects the board's time base.
TEST_F(Mcp7940Model, TakesWhatItKeptOnItsBatteryFromTheScript) {
    expect_power_up_actions_refused({
        {"unimplemented", "power-on", {"09", "00"}},
        {"a power-fail time stamp", "power-on", {"18", "00"}},
        {"past the SRAM", "power-on", {"60", "00"}},
        {"no value", "power-on", {"00"}},
    });
    EXPECT_FALSE(rtc.handle("oscillator-start", {"0s"})) << "ST starts this chip's crystal";
    for (const char* line : {"0s RTC power-on 00 B0", "0s RTC power-on 03 3F", "0s RTC power-on 06 16", "0s RTC power-on 05 12",
                             "0s RTC power-on 07 90", "0s RTC power-on 0D 18", "0s RTC1 power-on 00 80"})
        board.script(line);
    wait(0.001);
    test::expect_registers(master, {{RTCSEC, 0xB0}, {RTCWKDAY, OSCRUN | 0x1F}, {RTCMTH, 0x32}, {CONTROL, 0x90},
                                           {ALM0WKDAY, 0x18}});
    EXPECT_TRUE(rtc.oscillator_running());
    wait(1.0);
    EXPECT_EQ(master.read(RTCSEC), 0xB1) << "counting from power-up";
    EXPECT_FALSE(external.oscillator_running()) << "ST without EXTOSC on an external clock";
    EXPECT_THROW(rtc.handle("power-on", {"07", "00"}), std::invalid_argument) << "after 0 s";
}

// A clock set just before the end of a minute, hour, day, month or year, run for a second.
TEST_F(Mcp7940Model, TheCalendarKnowsMonthLengthsLeapYearsAndBothHourCounts) {
    const struct Case {
        int year, month, day;
        std::uint8_t hour_register;  // as the register holds it: 0x40 selects the 12-hour count, 0x20 PM
        const char* before;
        const char* after;
    } cases[] = {
        {2015, 11, 22, 0x16, "15-11-22 16:59:59", "15-11-22 17:00:00"},
        {2015, 11, 22, 0x09, "15-11-22 09:59:59", "15-11-22 10:00:00"},
        {2015, 2, 28, 0x23, "15-02-28 23:59:59", "15-03-01 00:00:00"},
        {2016, 2, 28, 0x23, "16-02-28 23:59:59", "16-02-29 00:00:00"},
        {2016, 2, 29, 0x23, "16-02-29 23:59:59", "16-03-01 00:00:00"},
        {2000, 2, 28, 0x23, "00-02-28 23:59:59", "00-02-29 00:00:00"},
        {2015, 4, 30, 0x23, "15-04-30 23:59:59", "15-05-01 00:00:00"},
        {2015, 1, 31, 0x23, "15-01-31 23:59:59", "15-02-01 00:00:00"},
        {2015, 12, 31, 0x23, "15-12-31 23:59:59", "16-01-01 00:00:00"},
        {2099, 12, 31, 0x23, "99-12-31 23:59:59", "00-01-01 00:00:00"},
        {2015, 11, 22, 0x40 | 0x11, "15-11-22 11:59:59 AM", "15-11-22 12:00:00 PM"},
        {2015, 11, 22, 0x40 | 0x20 | 0x12, "15-11-22 12:59:59 PM", "15-11-22 01:00:00 PM"},
        {2015, 11, 30, 0x40 | 0x20 | 0x11, "15-11-30 11:59:59 PM", "15-12-01 12:00:00 AM"},
    };
    for (const Case& c : cases) {
        rtc.set_clock(c.year, c.month, c.day, 0, 59, 59);
        master.write(RTCHOUR, c.hour_register);
        EXPECT_EQ(rtc.calendar(), c.before);
        wait(1);
        EXPECT_EQ(rtc.calendar(), c.after) << "from " << c.before;
    }
    rtc.set_clock(2015, 12, 31, 23, 59, 59);
    master.write(RTCWKDAY, 0x07);
    wait(1);
    EXPECT_EQ(master.read(RTCWKDAY) & 0x07, 1) << "the weekday counts 1 to 7";
    EXPECT_EQ(master.read(RTCMTH), 0x21) << "LPYR follows the new year 2016";
}

// A date past the end of its month (as a day increment can write) starts the next month at midnight.
TEST_F(Mcp7940Model, ADatePastTheMonthsEndRollsOverAtMidnight) {
    rtc.set_clock(2015, 2, 28, 23, 59, 59);
    master.write(RTCDATE, 0x29);
    wait(1);
    EXPECT_EQ(rtc.calendar(), "15-03-01 00:00:00");
}

class Mcp7940Alarms : public Mcp7940Model {
protected:
    // An alarm at 16:21:30 on weekday 7, 22/11, with the given match condition, switched on
    // (and off first, so that it starts afresh).
    void arm(int alarm, std::uint8_t condition) {
        const std::uint8_t base = alarm == 0 ? ALM0SEC : 0x11;
        master.write(CONTROL, 0x80);
        master.write(base, {0x30, 0x21, 0x16, static_cast<std::uint8_t>(condition << 4 | 7), 0x22, 0x11});
        master.write(CONTROL, static_cast<std::uint8_t>(0x80 | (alarm == 0 ? ALM0EN : ALM1EN)));
    }
    bool flag(int alarm = 0) { return master.read(alarm == 0 ? ALM0WKDAY : ALM1WKDAY) & ALMIF; }
    // The seconds of the run (from 16:20:55) at which the flag is first seen set, -1 for never.
    int first_flag(int alarm, int seconds) {
        for (int s = 1; s <= seconds; ++s) {
            wait(1);
            if (flag(alarm)) return s;
        }
        return -1;
    }
    void SetUp() override {
        rtc.set_clock(2015, 11, 22, 16, 20, 55);
        master.write(RTCWKDAY, 0x07);
    }
};

TEST_F(Mcp7940Alarms, EachMatchConditionRaisesTheFlagWhenItBegins) {
    const struct {
        std::uint8_t condition;
        const char* what;
        int seconds_to_flag;  // from 16:20:55
    } cases[] = {
        {0, "seconds 30", 35},       // 16:21:30
        {1, "minutes 21", 5},        // 16:21:00
        {2, "hours 16: already on", 1},  // switched on inside its period, the next second
        {4, "date 22: already on", 1},
        {7, "everything", 35},
        {5, "reserved", -1},
    };
    for (auto c : cases) {
        SetUp();
        arm(0, c.condition);
        EXPECT_EQ(first_flag(0, 40), c.seconds_to_flag) << c.what;
    }
}

TEST_F(Mcp7940Alarms, TheFlagComesOncePerConditionAndOnlyWhileTheAlarmIsOn) {
    arm(0, 1);
    master.write(CONTROL, 0x80);  // switched off again
    EXPECT_EQ(first_flag(0, 10), -1) << "an alarm that is off does not compare";
    master.write(CONTROL, 0x80 | ALM0EN);
    EXPECT_EQ(first_flag(0, 2), 1) << "on again inside the matching minute";
    master.write(ALM0WKDAY, 0x17);  // software clears the flag
    EXPECT_EQ(first_flag(0, 50), -1) << "the minutes still match, but the condition began before";
    rtc.set_clock(2015, 11, 22, 17, 20, 58);
    EXPECT_EQ(first_flag(0, 3), 2) << "the next hour at xx:21:00";
}

TEST_F(Mcp7940Alarms, TheTwoAlarmsAreIndependent) {
    arm(1, 1);
    master.write(ALM1MIN, 0x22);
    master.write(CONTROL, 0x80 | ALM0EN | ALM1EN);
    master.write(ALM0MIN, 0x21);
    master.write(ALM0WKDAY, 0x17);
    EXPECT_EQ(first_flag(0, 6), 5);
    EXPECT_FALSE(flag(1));
    master.write(ALM0WKDAY, 0x17);
    EXPECT_EQ(first_flag(1, 61), 60) << "alarm 1 at 16:22:00";
    EXPECT_FALSE(flag(0)) << "alarm 0 did not go off again";
}

}  // namespace
