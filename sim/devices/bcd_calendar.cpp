// The BCD calendar of the real-time clock models.
#include "sim/devices/bcd_calendar.h"

#include <cstdio>
#include <stdexcept>

#include "sim/board.h"

namespace sim::bcd {

int days_in_month(int month, int year) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A register can hold a month outside 1 to 12; returning here keeps the table index in range.
    if (month < 1 || month > 12) return 31;
    return month == 2 && year % 4 == 0 ? 29 : days[month - 1];
}

// Steps the BCD field selected by bits and returns true when it wraps to first. 0x09 becomes 0x10,
// because a low digit of 9 or more moves on to the next ten. A value already beyond last wraps as
// well, so an invalid setting does not count on for long.
bool count(Register& reg, std::uint8_t bits, std::uint8_t first, std::uint8_t last) {
    const std::uint8_t v = reg.value() & bits;
    std::uint8_t next;
    const bool carry = v >= last;
    if (carry)
        next = first;
    else
        next = (v & 0x0F) >= 9 ? static_cast<std::uint8_t>((v & 0xF0) + 0x10) : static_cast<std::uint8_t>(v + 1);
    // Only the field changes; flag bits that share the register keep their state.
    reg.hw_write((reg.value() & ~bits) | (next & bits));
    return carry;
}

namespace {
constexpr std::uint8_t H12 = 0x40;  // the 12-hour count
constexpr std::uint8_t PM = 0x20;   // in the 12-hour count
}  // namespace

// Returns true when a new day begins, which is the moment for the caller to count the date.
bool count_hour(Register& hour) {
    if (!(hour.value() & H12)) return count(hour, 0x3F, 0x00, 0x23);
    // 11 becomes 12 and turns AM into PM or PM into AM (a new day); 12 becomes 1.
    const std::uint8_t h = hour.value() & 0x1F;
    if (h != 0x11) {
        // The wrap from 12 to 1 is no new day, so the carry is dropped. PM lies outside the mask
        // 0x1F and stays as it is.
        count(hour, 0x1F, 0x01, 0x12);
        return false;
    }
    const bool was_pm = hour.value() & PM;
    hour.hw_write((hour.value() & ~(0x1F | PM)) | 0x12 | (was_pm ? 0 : PM));
    // 11 PM becomes 12 AM and returns true; 11 AM becomes 12 PM and returns false.
    return was_pm;
}

bool count_date(Register& date, Register& month, Register& year) {
    // The month and year are read before either moves, so the length is that of the month now
    // ending. Each early return leaves the larger fields alone; true comes back only when the year
    // wraps from 99 to 00.
    if (!count(date, 0x3F, 0x01, last_day(month.value() & 0x1F, static_cast<std::uint8_t>(year.value())))) return false;
    if (!count(month, 0x1F, 0x01, 0x12)) return false;
    return count(year, 0xFF, 0x00, 0x99);
}

// BCD digits print correctly as hexadecimal: an hour register of 0x71 has H12 and PM set and shows
// as 11 with PM.
std::string calendar_text(std::uint8_t years, std::uint8_t months, std::uint8_t date, std::uint8_t hour,
                          std::uint8_t minutes, std::uint8_t seconds) {
    const bool h12 = hour & H12;
    char text[32];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X %02X:%02X:%02X%s", years, months, date, hour & (h12 ? 0x1F : 0x3F),
                  minutes, seconds, h12 ? (hour & PM ? " PM" : " AM") : "");
    return text;
}

}  // namespace sim::bcd

namespace sim {

void CrystalOscillator::switch_on() {
    // Switching on again while starting or running changes nothing, so repeated writes do not
    // prolong the start-up.
    if (state_ != State::stopped) return;
    state_ = State::starting;
    began_ = chip_.now();
    schedule_start();
}

void CrystalOscillator::run_now() {
    // The pending start is cancelled first, so it cannot fire later on an oscillator that already
    // runs.
    start_up_.cancel();
    state_ = State::running;
    started_();
}

void CrystalOscillator::switch_off() {
    start_up_.cancel();
    state_ = State::stopped;
}

void CrystalOscillator::set_start_time(double seconds) {
    start_time_ = seconds;
    if (state_ == State::starting) schedule_start();
}

void CrystalOscillator::schedule_start() { start_up_.start_at(began_ + chip_.cycles(start_time_)); }

const char* CrystalOscillator::state() const {
    static const char* const names[] = {"stopped", "starting", "running"};
    // The names must stand in the order of State's enumerators, whose value is the index.
    return names[static_cast<int>(state_)];
}

namespace {

// One or two hexadecimal digits, nothing else.
bool hex_byte(const std::string& text, std::uint8_t& value) {
    // std::stoul alone would accept signs, spaces and a 0x prefix; the limit of two digits keeps
    // the result within a byte.
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    value = static_cast<std::uint8_t>(std::stoul(text, nullptr, 16));
    return true;
}

}  // namespace

// Returns false only for an action that is not handled here; a known action with wrong arguments
// or at a wrong time throws, with the usage and the given text in the message.
bool power_up_action(const Chip& chip, const std::string& clock, const PowerUpActions& actions,
                     const std::string& action, const std::vector<std::string>& args) {
    const bool power_on = action == "power-on";
    if (!power_on && !(action == "oscillator-start" && actions.oscillator)) return false;
    std::string given;
    for (const std::string& arg : args) given += (given.empty() ? "" : " ") + arg;
    const std::string usage =
        clock + ": " +
        (power_on ? std::string("power-on <register> <value>, in hexadecimal, for ") + actions.registers
                  : std::string("oscillator-start <time>")) +
        " (given \"" + given + "\")";
    if (chip.now() != 0) throw std::invalid_argument(usage + ": only at 0 s, the board's power-up");
    if (!power_on) {
        if (args.size() != 1 || args[0].empty() || args[0][0] == '-') throw std::invalid_argument(usage);
        Cycles start = 0;
        try {
            start = parse_time(chip, args[0]);
        } catch (const std::exception& e) {
            throw std::invalid_argument(usage + ": " + e.what());
        }
        actions.oscillator->set_start_time(chip.seconds(start));
        return true;
    }
    std::uint8_t reg = 0, value = 0;
    // The checks run left to right, so takes() sees a register number only after both bytes have
    // been parsed, and nothing is set unless all pass.
    if (args.size() != 2 || !hex_byte(args[0], reg) || !hex_byte(args[1], value) || !actions.takes(reg))
        throw std::invalid_argument(usage);
    actions.set(reg, value);
    return true;
}

}  // namespace sim
