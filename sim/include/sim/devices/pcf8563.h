// The PCF8563 real-time clock and calendar on I2C (7-bit address 0x51), from its data sheet: BCD
// time and date registers with the clock-integrity flag VL, the weekday 0-6, the century bit
// that turns over with the year, the STOP bit, and an alarm on the minute, hour, day and
// weekday (no seconds) that raises AF when its enabled fields begin to match, whatever AIE.
//
//   auto& rtc = board.i2c(2).attach<sim::Pcf8563>();
//   rtc.set_clock(2016, 2, 28, 23, 59, 58);    // running, VL clear, as a battery-backed chip
//   board.chip().clock().advance(board.chip().cycles(2.0));
//   EXPECT_EQ(rtc.calendar(), "16-02-29 00:00:00");
//
// The oscillator runs from power-on (STOP is 0 at reset) with VL set; the seconds count on every
// 1 s of virtual time while STOP is 0, and restart their second when STOP is cleared. The CLKOUT
// output, the countdown timer and its flag TF, the INT pin and the low-voltage detector are not
// modelled (their registers are stored). Bits the data sheet leaves unused in the time and alarm
// registers read as 1, so a driver must mask them.
//
// Report line:
//   rtc <name> <yy-mm-dd> <hh:mm:ss> weekday <n> century <0|1> vl <0|1> clock <running|stopped>
//       alarm minute <mm|off> hour <hh|off> day <dd|off> weekday <n|off> flag <0|1> interrupt <0|1>
// with the fields as the registers hold them (BCD digits, so an invalid count shows as it is).
#pragma once
#include <cstdint>
#include <string>

#include "sim/devices/bcd_calendar.h"
#include "sim/devices/register_map.h"

namespace sim {

class Pcf8563 : public I2cMappedDevice {
public:
    static constexpr std::uint8_t bus_address = 0x51;
    explicit Pcf8563(Board& board, std::string name = "RTC");

    // Sets the time behind the bus (weekday 0-6, century bit 0), running, with VL clear.
    void set_clock(int year, int month, int day, int hours, int minutes, int seconds, int weekday = 0);
    // "yy-mm-dd hh:mm:ss" from the registers' BCD digits.
    std::string calendar() const;
    bool running() const;

    void report(std::ostream& out) const override;

private:
    void second();
    bool alarm_matches() const;

    SecondBeat beat_;
    bool matching_ = false;  // the alarm's condition at the last second
};

}  // namespace sim
