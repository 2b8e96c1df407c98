// The DS1337 real-time clock and calendar on I2C (7-bit address 0x68), from its data sheet: BCD
// time and date registers in the 12- or 24-hour count, the day of the week 1-7, the century bit
// that turns over with the year, the oscillator switch EOSC and the oscillator-stop flag OSF, and
// two alarms whose mask bits choose the fields that must match; each raises its flag (A1F, A2F)
// at the second it matches, whatever its interrupt enable.
//
//   auto& rtc = board.i2c(2).attach<sim::Ds1337>();
//   rtc.set_clock(2016, 2, 28, 23, 59, 58);    // running, OSF clear, as a battery-backed chip
//   board.chip().clock().advance(board.chip().cycles(2.0));
//   EXPECT_EQ(rtc.calendar(), "16-02-29 00:00:00");
//
// The oscillator starts at power-on (EOSC is 0 at reset), with OSF set, and runs after its
// start-up time (0.4 s unless the script says otherwise with "oscillator-start <time>" at 0 s);
// the seconds count on every 1 s of virtual time while it runs. Writing the seconds restarts
// their second (the chip's countdown chain is reset). Setting EOSC stops the oscillator and sets
// OSF; clearing it starts the oscillator again, with its start-up time. The data sheet leaves
// the alarm registers and the alarm flags A1F and A2F undefined at power-on. Unless the script
// says otherwise the model takes what suits a program least: both flags set, as if each alarm
// had already gone off, and every alarm register 0, all mask bits clear, so that neither alarm
// matches (a date of 0 never comes) until its day register is written. A script gives other
// power-on values at 0 s with "power-on <register> <value>" (hexadecimal; registers 07 to 0D,
// and 0F for its bits A2F and A1F). The INTA and SQW/INTB pins are not modelled.
//
// Report line:
//   rtc <name> <yy-mm-dd> <hh:mm:ss>[ AM|PM] weekday <n> century <0|1> oscillator <running|starting|stopped>
//       osf <0|1> alarm1 <dd hh:mm:ss> flag <0|1> interrupt <0|1> alarm2 <dd hh:mm> flag <0|1> interrupt <0|1>
// where an alarm field whose mask bit is set shows as "**", and a day of the week as "w<n>".
#pragma once
#include <cstdint>
#include <string>

#include "sim/devices/bcd_calendar.h"
#include "sim/devices/register_map.h"

namespace sim {

class Ds1337 : public I2cByteRegisterDevice {
public:
    static constexpr std::uint8_t bus_address = 0x68;
    explicit Ds1337(Board& board, std::string name = "RTC");

    // The crystal's start-up time after power-on and after EOSC is cleared.
    void set_oscillator_start_time(double seconds) { oscillator_.set_start_time(seconds); }
    // Sets the time behind the bus (24-hour count, weekday 1-7, century bit 0), running, with
    // OSF clear.
    void set_clock(int year, int month, int day, int hours, int minutes, int seconds, int weekday = 1);
    // "yy-mm-dd hh:mm:ss" from the registers' BCD digits (with " AM" or " PM" in 12-hour mode).
    std::string calendar() const;
    bool running() const;  // counting

    bool handle(const std::string& action, const std::vector<std::string>& args) override;
    void report(std::ostream& out) const override;

private:
    void second();
    bool matches(std::uint8_t alarm_register, std::uint8_t time_register) const;
    bool day_matches(std::uint8_t alarm_register) const;

    DeviceTimer beat_;  // the next second, while the clock counts
    CrystalOscillator oscillator_;
};

}  // namespace sim
