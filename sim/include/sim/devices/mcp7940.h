// The MCP7940 real-time clock and calendar on I2C (7-bit address 0x6F), from its data sheet: BCD
// time and date registers, the oscillator that runs only after ST is set (OSCRUN follows once the
// crystal has started), a calendar with the real month lengths and leap years of 2000-2099,
// 12- and 24-hour counts, and two alarms that compare while switched on and raise their flags
// when their match condition begins.
//
//   auto& rtc = board.i2c(2).attach<sim::Mcp7940>();
//   rtc.set_clock(2016, 2, 28, 23, 59, 58);    // running, as a battery-backed chip would be
//   board.chip().clock().advance(board.chip().cycles(2.0));
//   EXPECT_EQ(rtc.calendar(), "16-02-29 00:00:00");
//
// Time is virtual time: the seconds count on every 1 s of it while the oscillator runs; the
// 32.768 kHz divider and its digital trimming are not modelled beyond that, nor are the external
// clock input (EXTOSC), battery switch-over, power-fail time stamps and the MFP output pin.
//
// Report line:
//   rtc <name> <yy-mm-dd> <hh:mm:ss>[ AM|PM] weekday <n> oscillator <stopped|starting|running>
//       alarm0 <off|on> match <condition> flag <0|1> alarm1 <off|on> match <condition> flag <0|1>
// with the fields as the registers hold them (BCD digits, so an invalid count shows as it is).
#pragma once
#include <cstdint>
#include <string>

#include "sim/devices/register_map.h"

namespace sim {

class Mcp7940 : public I2cMappedDevice {
public:
    static constexpr std::uint8_t bus_address = 0x6F;
    explicit Mcp7940(Board& board, std::string name = "RTC");
    ~Mcp7940() override;

    // The crystal's start-up time: OSCRUN rises, and the seconds start counting, this long
    // after ST is set (0.3 s unless a test says otherwise).
    void set_oscillator_start_time(double seconds) { start_time_ = seconds; }
    bool oscillator_running() const;

    // Sets the time behind the bus, 24-hour count, with the oscillator running from now on
    // (`running` false: stopped), as a chip that has kept time on its battery.
    void set_clock(int year, int month, int day, int hours, int minutes, int seconds, bool running = true);
    // "yy-mm-dd hh:mm:ss" from the registers' BCD digits (with " AM" or " PM" in 12-hour mode).
    std::string calendar() const;

    void report(std::ostream& out) const override;

private:
    enum class Oscillator { stopped, starting, running };
    void start_oscillator();
    void stop_oscillator();
    void schedule_tick();
    void tick();
    void next_day();
    void update_leap_year();
    bool matches(int alarm) const;
    void compare_alarms();

    double start_time_ = 0.3;
    Oscillator oscillator_ = Oscillator::stopped;
    Scheduler::Id pending_ = 0;
    bool matching_[2] = {false, false};  // each alarm's condition at the last second
};

}  // namespace sim
