// For tests of the RTCC_ drivers against their chip's model on I2C2: a fixture with the board
// of the clock examples (PIC32MX220F032B at 20 MHz), the clock set as the examples set it, and
// the alarm polled as they poll it.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"
#include "rtcc.h"
#include "sim/board.h"
#include "sim/i2c_bus.h"

namespace device_test {

inline std::string text(const __u_int8* s) { return reinterpret_cast<const char*>(s); }

template <class Model>
class RtccDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        board.set_time_budget(chip.cycles(60.0));  // a wait that never ends fails the test
        IO_set_all_ports_as_inputs();              // I2C2's pins are analog inputs after reset
    }
    // The driver started as the programs start it, with the log cleared.
    void start() {
        RTCC_initialize(100);
        bus.clear_log();
    }
    // A register's content set behind the bus, as the chip could hold it.
    void hold(std::uint8_t reg, std::uint8_t value) { rtc.at(reg).hw_write(value); }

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

    sim::Board board{sim::Part::PIC32MX220F032B, 20'000'000};
    sim::Chip& chip = board.chip();
    sim::I2cBus& bus = board.i2c(2);
    Model& rtc = bus.attach<Model>();
};

}  // namespace device_test
