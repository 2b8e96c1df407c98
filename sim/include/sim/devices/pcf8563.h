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
// The crystal oscillator starts at first power and runs after its start-up time (0.4 s unless
// the script says otherwise with "oscillator-start <time>" at 0 s; 0s for a chip that kept
// running on its battery); STOP is 0 at reset and VL set. The seconds count on every 1 s of
// virtual time while the oscillator runs and STOP is 0, and restart their second when STOP is
// cleared (STOP holds the divider, not the oscillator). The CLKOUT output, the countdown timer
// and its flag TF, the INT pin and the low-voltage detector are not modelled (their registers
// are stored). Bits the data sheet leaves unused in the time and alarm registers read as 1, so a
// driver must mask them.
//
// At power-up the registers hold their reset values, unless the script gives at 0 s what the
// chip kept on its battery with "power-on <register> <value>" (hexadecimal, registers 00 to 0F):
// a flag, an alarm, the time.
//
// Report line:
//   rtc <name> <yy-mm-dd> <hh:mm:ss> weekday <n> century <0|1> vl <0|1> clock <running|starting|stopped>
//       alarm minute <mm|off> hour <hh|off> day <dd|off> weekday <n|off> flag <0|1> interrupt <0|1>
// with the fields as the registers hold them (BCD digits, so an invalid count shows as it is).
#pragma once
#include <cstdint>
#include <string>

#include "sim/devices/bcd_calendar.h"
#include "sim/devices/register_map.h"

namespace sim {

class Pcf8563 : public I2cByteRegisterDevice {
public:
    static constexpr std::uint8_t bus_address = 0x51;
    explicit Pcf8563(Board& board, std::string name = "RTC");

    // The crystal's start-up time after first power.
    void set_oscillator_start_time(double seconds) { oscillator_.set_start_time(seconds); }
    // Sets the time behind the bus (weekday 0-6, century bit 0), running, with VL clear.
    void set_clock(int year, int month, int day, int hours, int minutes, int seconds, int weekday = 0);
    // "yy-mm-dd hh:mm:ss" from the registers' BCD digits.
    std::string calendar() const;
    bool running() const;  // counting

    bool handle(const std::string& action, const std::vector<std::string>& args) override;
    void report(std::ostream& out) const override;

private:
    void follow_oscillator_and_stop();
    void second();
    bool alarm_matches() const;

    DeviceTimer beat_;  // the next second, while the clock counts
    CrystalOscillator oscillator_;
    bool matching_ = false;  // the alarm's condition at the last second
};

}  // namespace sim
