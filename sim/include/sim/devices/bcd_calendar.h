// What the real-time clock models share: BCD digits, the calendar of 2000-2099 (real month
// lengths, every fourth year a leap year, 2000 included), one step of a BCD counter held in
// some bits of a register, a clock chip's crystal oscillator and its start-up, and the script
// actions that give a clock's state at power-up.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/chip.h"
#include "sim/devices/device_timer.h"
#include "sim/registers.h"

namespace sim::bcd {

inline int from_bcd(std::uint8_t bcd) { return (bcd >> 4) * 10 + (bcd & 0x0F); }
inline std::uint8_t to_bcd(int value) { return static_cast<std::uint8_t>((value / 10) << 4 | value % 10); }

// Days of a month (1-12) of a year (0-99 of 2000-2099); 31 for a month out of range.
int days_in_month(int month, int year);

// One step of the BCD count in the bits of `bits`: at or past `last` it restarts at `first` and
// returns true (a carry). The other bits of the register stay.
bool count(Register& reg, std::uint8_t bits, std::uint8_t first, std::uint8_t last);

// One hour on in an hours register whose bit 6 selects the 12-hour count (PM in bit 5, hours
// 1-12) over the 24-hour count (hours 0-23 in bits 5:0); true when a new day begins.
bool count_hour(Register& hour);

// The day of the month one on at midnight, carrying into the month (its count in bits 4:0; the
// register's other bits stay) and the year; true when the year turns from 99 to 00.
bool count_date(Register& date, Register& month, Register& year);

// "yy-mm-dd hh:mm:ss" from the registers' BCD digits, so an invalid count shows as it is; with
// " AM" or " PM" after an hours register in the 12-hour count of `count_hour`.
std::string calendar_text(std::uint8_t years, std::uint8_t months, std::uint8_t date, std::uint8_t hour,
                          std::uint8_t minutes, std::uint8_t seconds);

// The last day of the month as the register's BCD count, for `count`.
inline std::uint8_t last_day(std::uint8_t month_bcd, std::uint8_t year_bcd) {
    return to_bcd(days_in_month(from_bcd(month_bcd), from_bcd(year_bcd)));
}

}  // namespace sim::bcd

namespace sim {

// A clock chip's crystal oscillator: switched on, it runs once its start-up time has passed, and
// `started` is called then. Nothing counts while it starts.
class CrystalOscillator {
public:
    CrystalOscillator(Chip& chip, double start_time, std::function<void()> started)
        : chip_(chip), start_time_(start_time), started_(std::move(started)) {}

    // Starting from now; nothing changes if it is starting or running already.
    void switch_on();
    // Running from now without a start-up, as in a chip that kept running on its battery.
    void run_now();
    void switch_off();
    // A start-up under way then ends this long after it began (at once if that has passed).
    void set_start_time(double seconds);

    bool running() const { return state_ == State::running; }
    bool stopped() const { return state_ == State::stopped; }
    const char* state() const;  // "stopped", "starting" or "running"

private:
    enum class State { stopped, starting, running };
    void schedule_start();

    Chip& chip_;
    double start_time_;
    std::function<void()> started_;
    State state_ = State::stopped;
    Cycles began_ = 0;
    DeviceTimer start_up_{chip_, [this] { run_now(); }};
};

// The script actions that set a clock's state at power-up, both at 0 s only:
//   power-on <register> <value>   the register holds the value (two hexadecimal bytes), for a
//                                 register `takes` accepts; `set` stores it
//   oscillator-start <time>       the crystal's start-up time after power (0s: running at once)
// With `oscillator` null the clock has no start-up action. False for any other action; an
// action that is the clock's but malformed, late or for another register throws, naming the
// clock and `registers`, the registers it takes.
struct PowerUpActions {
    const char* registers;
    std::function<bool(std::uint8_t reg)> takes;
    std::function<void(std::uint8_t reg, std::uint8_t value)> set;
    CrystalOscillator* oscillator = nullptr;
};
bool power_up_action(const Chip& chip, const std::string& clock, const PowerUpActions& actions,
                     const std::string& action, const std::vector<std::string>& args);

}  // namespace sim
