// The MCP7940 real-time clock and calendar on I2C (7-bit address 0x6F), from its data sheet: BCD
// time and date registers, the oscillator that runs only after ST is set (OSCRUN follows once the
// crystal has started) and only on the time base EXTOSC selects, a calendar with the real month
// lengths and leap years of 2000-2099, 12- and 24-hour counts, and two alarms that compare while
// switched on and raise their flags when their match condition begins.
//
//   auto& rtc = board.i2c(2).attach<sim::Mcp7940>();
//   rtc.set_clock(2016, 2, 28, 23, 59, 58);    // running, as a battery-backed chip would be
//   board.chip().clock().advance(board.chip().cycles(2.0));
//   EXPECT_EQ(rtc.calendar(), "16-02-29 00:00:00");
//
// Time is virtual time: the seconds count on every 1 s of it while the oscillator runs; the
// 32.768 kHz divider and its digital trimming are not modelled beyond that, nor are battery
// switch-over, power-fail time stamps and the MFP pin's level (its function is reported).
//
// The board declares the chip's time base: a crystal on X1 and X2, or an external 32.768 kHz
// clock on X1. The chip counts only while ST is set and EXTOSC selects the time base the board
// has (EXTOSC 0 drives a crystal, EXTOSC 1 takes a clock on X1): on a crystal, counting begins
// once the crystal has started; on an external clock, at once.
//
// At power-up the registers hold their reset values (the oscillator stopped), unless the script
// gives at 0 s what the chip kept on its battery with "power-on <register> <value>"
// (hexadecimal; the time, control, trimming, alarm and SRAM registers). A chip whose ST was set
// then runs from power-up, as it did on the battery, if EXTOSC selects the board's time base.
//
// Report line:
//   rtc <name> <yy-mm-dd> <hh:mm:ss>[ AM|PM] weekday <n> oscillator <stopped|starting|running>
//       alarm0 <off|on> match <condition> flag <0|1> alarm1 <off|on> match <condition> flag <0|1>
//       timebase <crystal|external> extosc <0|1> mfp <square-wave <f>Hz|alarm|out <0|1>>
// with the fields as the registers hold them (BCD digits, so an invalid count shows as it is),
// and what the MFP pin gives: the square wave of SQWEN at its SQWFS frequency (64 Hz with
// CRSTRIM), the alarm output while an alarm is on, or else the level of OUT.
#pragma once
#include <cstdint>
#include <string>

#include "sim/devices/bcd_calendar.h"
#include "sim/devices/register_map.h"

namespace sim {

class Mcp7940 : public I2cByteRegisterDevice {
public:
    static constexpr std::uint8_t bus_address = 0x6F;
    enum class Timebase { crystal, external_clock };
    explicit Mcp7940(Board& board, std::string name = "RTC", Timebase timebase = Timebase::crystal);

    // The crystal's start-up time: OSCRUN rises, and the seconds start counting, this long
    // after ST is set (0.3 s unless a test says otherwise).
    void set_oscillator_start_time(double seconds) { oscillator_.set_start_time(seconds); }
    bool oscillator_running() const { return oscillator_.running(); }

    // Sets the time behind the bus, 24-hour count, with ST set and the oscillator running from
    // now on if EXTOSC selects the board's time base (`running` false: ST clear, stopped), as a
    // chip that has kept time on its battery.
    void set_clock(int year, int month, int day, int hours, int minutes, int seconds, bool running = true);
    // "yy-mm-dd hh:mm:ss" from the registers' BCD digits (with " AM" or " PM" in 12-hour mode).
    std::string calendar() const;

    bool handle(const std::string& action, const std::vector<std::string>& args) override;
    void report(std::ostream& out) const override;

private:
    bool timebase_selected() const;
    // The oscillator switched on or off as ST and EXTOSC now ask; `kept_running`: a chip that
    // has been counting on its battery runs on without a start-up.
    void follow_st_and_extosc(bool kept_running);
    void stop_oscillator();
    void second();
    void update_leap_year();
    bool matches(int alarm) const;
    void compare_alarms();

    Timebase timebase_;
    DeviceTimer beat_;  // the next second, while the clock counts
    CrystalOscillator oscillator_;
    bool matching_[2] = {false, false};  // each alarm's condition at the last second
};

}  // namespace sim
