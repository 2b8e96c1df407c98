// For tests of the RTCC_ drivers against their chip's model on I2C2: a fixture with the board
// of the clock examples (PIC32MX220F032B at 20 MHz), the clock set as the examples set it, the
// alarm polled as they poll it, and tables of cases for the operations every driver has.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "i2c_board.h"
#include "norvo_delay.h"
#include "rtcc.h"

namespace test {

inline std::string text(const __u_int8* s) { return reinterpret_cast<const char*>(s); }

// A setter, the value it is given, and the byte it must write to its register.
struct SetterCase {
    const char* what;
    __s_int8 (*set)(__u_int8);
    __u_int8 value;
    std::uint8_t reg, written;
};
// A getter, the byte its register puts on the bus, and what it must return.
struct GetterCase {
    const char* what;
    __u_int8 (*get)();
    std::uint8_t reg, on_the_bus, result;
};
struct AlarmSetterCase {
    const char* what;
    __s_int8 (*set)(__u_int8, __u_int8);
    __u_int8 value, alarm_enable;
    std::uint8_t reg, written;
};

// An operation that begins with a register read (an increment, a read-modify-write), the
// register, and what the chip holds there before the read is refused.
struct RefusedReadCase {
    const char* what;
    __s_int8 (*operation)();
    std::uint8_t reg, held;
};

// Each register as the model holds it, without a bus read.
template <class Model>
void expect_registers(const Model& rtc, std::initializer_list<RegisterValue> expected, const char* what = "") {
    for (const RegisterValue& r : expected)
        EXPECT_EQ(rtc.value(r.reg), r.value) << what << ": register 0x" << std::hex << int(r.reg);
}

// Each operation with its first read refused returns the refusal and writes nothing: the
// model's register holds what it held.
template <class Model>
void expect_a_refused_read_writes_nothing(sim::I2cBus& bus, Model& rtc, std::initializer_list<RefusedReadCase> cases) {
    for (const RefusedReadCase& c : cases) {
        rtc.at(c.reg).hw_write(c.held);
        bus.clear_faults();
        bus.nack_byte(0);  // the read frame's control byte
        EXPECT_EQ(c.operation(), -3) << c.what;
        EXPECT_EQ(rtc.value(c.reg), c.held) << c.what << ": the register as the chip held it";
    }
}

// The board of the clock examples unless `setup` says otherwise, with the chip's model made of
// `model_args` (a name and the model's own settings, or nothing for its defaults).
template <class Model>
class RtccDriverTest : public I2cDriverBoard {
protected:
    template <class... ModelArgs>
    explicit RtccDriverTest(const I2cSetup& setup = {}, ModelArgs... model_args)
        : I2cDriverBoard(setup), rtc(bus.attach<Model>(model_args...)) {}

    // The driver started as the programs start it, with the log cleared.
    void start() {
        RTCC_initialize(100);
        bus.clear_log();
    }
    // A register's content set behind the bus, as the chip could hold it.
    void hold(std::uint8_t reg, std::uint8_t value) { rtc.at(reg).hw_write(value); }

    // Each operation: success, and one transaction with its register alone.
    void expect_setters(std::uint8_t control_byte, std::initializer_list<SetterCase> cases) {
        for (const SetterCase& c : cases) {
            bus.clear_log();
            EXPECT_EQ(c.set(c.value), 0) << c.what;
            EXPECT_EQ(bus.log(), register_write(control_byte, c.reg, c.written)) << c.what << ": ";
        }
    }
    void expect_getters(std::uint8_t control_byte, std::initializer_list<GetterCase> cases) {
        for (const GetterCase& c : cases) {
            bus.clear_log();
            EXPECT_EQ(c.get(), c.result) << c.what;
            EXPECT_EQ(bus.log(), register_read(control_byte, c.reg, c.on_the_bus)) << c.what << ": ";
        }
    }
    void expect_alarm_setters(std::uint8_t control_byte, std::initializer_list<AlarmSetterCase> cases) {
        for (const AlarmSetterCase& c : cases) {
            bus.clear_log();
            EXPECT_EQ(c.set(c.value, c.alarm_enable), 0) << c.what;
            EXPECT_EQ(bus.log(), register_write(control_byte, c.reg, c.written)) << c.what << ": ";
        }
    }

    // RTCC_initialize waits `seconds` and puts nothing on the bus: a clock set behind it runs on.
    void expect_initialise_waits_and_leaves_the_clock(double seconds) {
        rtc.set_clock(2015, 11, 22, 16, 20, 57);
        const sim::Cycles before = chip.now();
        RTCC_initialize(100);
        const double took = chip.seconds(chip.now() - before);
        EXPECT_TRUE(bus.log().empty()) << to_string(bus.log());
        EXPECT_GE(took, seconds);
        EXPECT_LT(took, seconds + 0.01);
        delay_ms(static_cast<__u_int16>(1100 - 1000 * seconds));
        EXPECT_EQ(rtc.calendar(), "15-11-22 16:20:58") << "the clock ran on";
    }

    // From first power, the crystal starts while the driver's start waits: a clock set after it
    // counts its first second within 1 s (set before the crystal runs, it would stand until
    // then).
    void expect_a_clock_set_after_initialise_counts_from_the_start() {
        RTCC_initialize(100);
        set_example_clock(0x55);
        delay_ms(1020);
        EXPECT_EQ(text(RTCC_get_time_seconds()), "16:20.56") << "the clock counted its first second";
    }

    // With the chip at `address` absent, every operation that all drivers have fails or reads 0.
    void expect_the_common_operations_fail_without_the_chip(std::uint8_t address) {
        bus.set_absent(address);
        for (auto set : {RTCC_set_seconds, RTCC_set_minutes, RTCC_set_hours, RTCC_set_days, RTCC_set_months, RTCC_set_years})
            EXPECT_EQ(set(0x12), -3);
        for (auto set : {RTCC_set_minutes_alarm, RTCC_set_hours_alarm, RTCC_set_days_alarm}) EXPECT_EQ(set(0x12, 0), -3);
        for (auto get : {RTCC_get_seconds, RTCC_get_minutes, RTCC_get_hours, RTCC_get_days, RTCC_get_months, RTCC_get_years})
            EXPECT_EQ(get(), 0x00);
        for (auto increment : {RTCC_increment_minutes, RTCC_increment_hours, RTCC_increment_days, RTCC_increment_months,
                               RTCC_increment_years})
            EXPECT_EQ(increment(), -3);
        EXPECT_EQ(text(RTCC_get_date()), "00/00/00");
        EXPECT_EQ(text(RTCC_get_time_seconds()), "00:00.00");
        EXPECT_EQ(RTCC_is_alarm_ON(), 0);
        EXPECT_EQ(RTCC_enable_alarm_interrupt(), -3) << "a failed switch is reported";
        EXPECT_EQ(RTCC_disable_alarm_interrupt(), -3);
    }

    // 22/11/15 16:20:<seconds>, through the setters in the examples' order.
    static void set_example_clock(__u_int8 seconds) {
        RTCC_set_years(0x15);
        RTCC_set_months(0x11);
        RTCC_set_days(0x22);
        RTCC_set_hours(0x16);
        RTCC_set_minutes(0x20);
        RTCC_set_seconds(seconds);
    }
    struct Polled {
        int times = 0;         // alarms seen
        std::string went_off;  // the time with seconds at the last of them
    };
    // RTCC_is_alarm_ON every 250 ms for `seconds`.
    static Polled poll_alarm(int seconds) {
        Polled polled;
        for (int pass = 0; pass < 4 * seconds; ++pass) {
            if (RTCC_is_alarm_ON()) {
                ++polled.times;
                polled.went_off = text(RTCC_get_time_seconds());
            }
            delay_ms(250);
        }
        return polled;
    }

    Model& rtc;
};

}  // namespace test
