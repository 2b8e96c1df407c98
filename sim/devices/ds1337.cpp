// The DS1337 real-time clock: register map, BCD calendar in both hour counts, the oscillator
// switch and stop flag, and the two masked alarms, from the chip's data sheet.
#include "sim/devices/ds1337.h"

#include <cstdio>
#include <ostream>
#include <vector>

#include "sim/devices/bcd_calendar.h"

namespace sim {

using bcd::count;
using bcd::to_bcd;

namespace {

// Registers
constexpr std::uint8_t SECONDS = 0x00, MINUTES = 0x01, HOURS = 0x02, DAY = 0x03, DATE = 0x04, MONTH = 0x05,
                       YEAR = 0x06, A1_SECONDS = 0x07, A1_MINUTES = 0x08, A1_HOURS = 0x09, A1_DAY = 0x0A,
                       A2_MINUTES = 0x0B, A2_HOURS = 0x0C, A2_DAY = 0x0D, CONTROL = 0x0E, STATUS = 0x0F;

// Bits
constexpr std::uint8_t CENTURY = 0x80;  // MONTH: toggles when the year turns 99 to 00
constexpr std::uint8_t AxMx = 0x80;     // alarm registers: 1 = the field takes no part
constexpr std::uint8_t DY_DT = 0x40;    // alarm day registers: 1 = day of the week, 0 = date
constexpr std::uint8_t EOSC = 0x80;     // CONTROL: 1 = the oscillator is stopped
constexpr std::uint8_t A2IE = 0x02, A1IE = 0x01;  // CONTROL: the alarms drive the interrupt pins
constexpr std::uint8_t OSF = 0x80;      // STATUS: the oscillator stopped (set at power-on)
constexpr std::uint8_t A2F = 0x02, A1F = 0x01;    // STATUS: the alarms have matched

const std::vector<RegisterSpec> register_map = {
    // name       address reset writable clear-only
    {"Seconds", 0x00, 0x00, 0x7F},
    {"Minutes", 0x01, 0x00, 0x7F},
    {"Hours", 0x02, 0x00, 0x7F},           // 12/24(6), AM/PM or tens of 20-23 (5), hours
    {"Day", 0x03, 0x01, 0x07},             // 1-7
    {"Date", 0x04, 0x01, 0x3F},            // 1-31
    {"Month_Century", 0x05, 0x01, 0x9F},   // Century(7), month 1-12
    {"Year", 0x06, 0x00, 0xFF},            // 0-99
    {"Alarm1_Seconds", 0x07, 0x00, 0xFF},  // A1M1(7), seconds
    {"Alarm1_Minutes", 0x08, 0x00, 0xFF},  // A1M2(7), minutes
    {"Alarm1_Hours", 0x09, 0x00, 0xFF},    // A1M3(7), 12/24(6), hours
    {"Alarm1_Day", 0x0A, 0x00, 0xFF},      // A1M4(7), DY/DT(6), day or date
    {"Alarm2_Minutes", 0x0B, 0x00, 0xFF},  // A2M2(7), minutes
    {"Alarm2_Hours", 0x0C, 0x00, 0xFF},    // A2M3(7), 12/24(6), hours
    {"Alarm2_Day", 0x0D, 0x00, 0xFF},      // A2M4(7), DY/DT(6), day or date
    {"Control", 0x0E, 0x18, 0x9F},         // EOSC(7) RS2(4) RS1(3) INTCN(2) A2IE(1) A1IE(0)
    {"Status", 0x0F, 0x83, 0x83, 0x83},    // OSF(7) A2F(1) A1F(0): cleared by writing 0 only
};

}  // namespace

Ds1337::Ds1337(Board& board, std::string name)
    : I2cByteRegisterDevice(board, std::move(name), bus_address, register_map),
      beat_(board.chip(), [this] {
          beat_.start(1.0);
          second();
      }),
      oscillator_(board.chip(), 0.4, [this] { beat_.start(1.0); }) {
    set_max_scl_hz(400e3);  // fast mode
    // A seconds write resets the countdown chain: the next second comes 1 s later.
    at(SECONDS).on_write = [this](std::uint32_t, std::uint32_t) {
        if (beat_.running()) beat_.start(1.0);
    };
    at(CONTROL).on_write = [this](std::uint32_t old_value, std::uint32_t value) {
        if (!((old_value ^ value) & EOSC)) return;
        if (value & EOSC) {
            oscillator_.switch_off();
            beat_.cancel();
            at(STATUS).hw_set(OSF);
        } else {
            oscillator_.switch_on();
        }
    };
    oscillator_.switch_on();  // power-on
}

bool Ds1337::running() const { return beat_.running(); }

// One second: the counters carry from the seconds up to the year, then both alarms compare
// (alarm 2 has no seconds register: it matches at second 00).
void Ds1337::second() {
    if (count(at(SECONDS), 0x7F, 0x00, 0x59) && count(at(MINUTES), 0x7F, 0x00, 0x59) && bcd::count_hour(at(HOURS))) {
        count(at(DAY), 0x07, 0x01, 0x07);
        if (bcd::count_date(at(DATE), at(MONTH), at(YEAR))) at(MONTH).hw_write(value(MONTH) ^ CENTURY);
    }
    if (matches(A1_SECONDS, SECONDS) && matches(A1_MINUTES, MINUTES) && matches(A1_HOURS, HOURS) && day_matches(A1_DAY))
        at(STATUS).hw_set(A1F);
    if (value(SECONDS) == 0x00 && matches(A2_MINUTES, MINUTES) && matches(A2_HOURS, HOURS) && day_matches(A2_DAY))
        at(STATUS).hw_set(A2F);
}

// A field with its mask bit set takes no part; otherwise it equals the time's (the hours with
// their 12/24 and AM/PM bits).
bool Ds1337::matches(std::uint8_t alarm_register, std::uint8_t time_register) const {
    const std::uint8_t alarm = value(alarm_register);
    return (alarm & AxMx) || (alarm & 0x7F) == value(time_register);
}

bool Ds1337::day_matches(std::uint8_t alarm_register) const {
    const std::uint8_t alarm = value(alarm_register);
    if (alarm & AxMx) return true;
    return alarm & DY_DT ? (alarm & 0x0F) == value(DAY) : (alarm & 0x3F) == value(DATE);
}

void Ds1337::set_clock(int year, int month, int day, int hours, int minutes, int seconds, int weekday) {
    at(YEAR).hw_write(to_bcd(year % 100));
    at(MONTH).hw_write(to_bcd(month));
    at(DATE).hw_write(to_bcd(day));
    at(DAY).hw_write(static_cast<std::uint8_t>(weekday));
    at(HOURS).hw_write(to_bcd(hours));
    at(MINUTES).hw_write(to_bcd(minutes));
    at(SECONDS).hw_write(to_bcd(seconds));
    at(CONTROL).hw_clear(EOSC);
    at(STATUS).hw_clear(OSF);
    oscillator_.run_now();
}

bool Ds1337::handle(const std::string& action, const std::vector<std::string>& args) {
    const PowerUpActions actions{
        "the alarm registers 07 to 0D and the flags in 0F",
        [](std::uint8_t reg) { return (reg >= A1_SECONDS && reg <= A2_DAY) || reg == STATUS; },
        [this](std::uint8_t reg, std::uint8_t content) {
            if (reg == STATUS)
                at(STATUS).hw_write(static_cast<std::uint8_t>((value(STATUS) & OSF) | (content & (A2F | A1F))));
            else
                at(reg).hw_write(content);
        },
        &oscillator_,
    };
    return power_up_action(board_.chip(), name(), actions, action, args);
}

std::string Ds1337::calendar() const {
    return bcd::calendar_text(value(YEAR), value(MONTH) & 0x1F, value(DATE), value(HOURS), value(MINUTES),
                              value(SECONDS));
}

void Ds1337::report(std::ostream& out) const {
    const auto field = [&](std::uint8_t reg, std::uint8_t bits) {
        char text[4];
        std::snprintf(text, sizeof text, "%02X", value(reg) & bits);
        return std::string(value(reg) & AxMx ? "**" : text);
    };
    const auto day = [&](std::uint8_t reg) {
        if (!(value(reg) & AxMx) && (value(reg) & DY_DT)) return "w" + std::to_string(value(reg) & 0x0F);
        return field(reg, 0x3F);
    };
    const std::uint8_t status = value(STATUS), control = value(CONTROL);
    out << "rtc " << name() << ' ' << calendar() << " weekday " << int(value(DAY)) << " century "
        << (value(MONTH) & CENTURY ? 1 : 0) << " oscillator " << oscillator_.state() << " osf "
        << (status & OSF ? 1 : 0) << " alarm1 " << day(A1_DAY) << ' ' << field(A1_HOURS, 0x7F) << ':'
        << field(A1_MINUTES, 0x7F) << ':' << field(A1_SECONDS, 0x7F) << " flag " << (status & A1F ? 1 : 0)
        << " interrupt " << (control & A1IE ? 1 : 0) << " alarm2 " << day(A2_DAY) << ' ' << field(A2_HOURS, 0x7F)
        << ':' << field(A2_MINUTES, 0x7F) << " flag " << (status & A2F ? 1 : 0) << " interrupt "
        << (control & A2IE ? 1 : 0) << "\n";
}

}  // namespace sim
