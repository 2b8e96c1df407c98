// The MCP7940 real-time clock: register map, oscillator start, BCD calendar and alarms, from the
// chip's data sheet.
#include "sim/devices/mcp7940.h"

#include <ostream>
#include <vector>

#include "sim/devices/bcd_calendar.h"

namespace sim {

using bcd::count;
using bcd::from_bcd;
using bcd::to_bcd;

namespace {

// Registers
constexpr std::uint8_t RTCSEC = 0x00, RTCMIN = 0x01, RTCHOUR = 0x02, RTCWKDAY = 0x03, RTCDATE = 0x04,
                       RTCMTH = 0x05, RTCYEAR = 0x06, CONTROL = 0x07;
constexpr std::uint8_t ALARM_BASE[2] = {0x0A, 0x11};  // SEC, MIN, HOUR, WKDAY, DATE, MTH from there

// Bits
constexpr std::uint8_t ST = 0x80;       // RTCSEC: start the oscillator
constexpr std::uint8_t OSCRUN = 0x20;   // RTCWKDAY: the oscillator runs (read-only)
constexpr std::uint8_t PWRFAIL = 0x10;  // RTCWKDAY: power failed (clear-only; set only by a power-on value)
constexpr std::uint8_t LPYR = 0x20;     // RTCMTH: the year is a leap year (read-only)
constexpr std::uint8_t OUT = 0x80;      // CONTROL: the MFP level when nothing else drives it
constexpr std::uint8_t SQWEN = 0x40;    // CONTROL: square wave on MFP
constexpr std::uint8_t ALMEN[2] = {0x10, 0x20};  // CONTROL: ALM0EN, ALM1EN
constexpr std::uint8_t EXTOSC = 0x08;   // CONTROL: the time base is a clock on X1, not a crystal
constexpr std::uint8_t CRSTRIM = 0x04;  // CONTROL: coarse trimming (a 64 Hz square wave)
constexpr std::uint8_t SQWFS = 0x03;    // CONTROL: the square wave's frequency
constexpr std::uint8_t ALMIF = 0x08;    // ALMxWKDAY: the alarm has matched

std::vector<RegisterSpec> register_map() {
    std::vector<RegisterSpec> map = {
        // name        address reset writable clear-only
        {"RTCSEC", 0x00, 0x00, 0xFF},        // ST(7), seconds 0-59 in BCD
        {"RTCMIN", 0x01, 0x00, 0x7F},        // minutes 0-59
        {"RTCHOUR", 0x02, 0x00, 0x7F},       // 12/24(6), AM/PM or tens of 20-23 (5), hours
        {"RTCWKDAY", 0x03, 0x01, 0x1F, PWRFAIL},  // OSCRUN(5) PWRFAIL(4) VBATEN(3), weekday 1-7
        {"RTCDATE", 0x04, 0x01, 0x3F},       // day of the month 1-31
        {"RTCMTH", 0x05, 0x01 | LPYR, 0x1F}, // LPYR(5) from the year (2000 is a leap year), month 1-12
        {"RTCYEAR", 0x06, 0x00, 0xFF},       // year 00-99
        {"CONTROL", 0x07, 0x80, 0xFF},       // OUT(7) SQWEN(6) ALM1EN(5) ALM0EN(4) EXTOSC(3) CRSTRIM(2) SQWFS(1:0)
        {"OSCTRIM", 0x08, 0x00, 0xFF},       // digital trimming: stored, not applied
        {"ALM0SEC", 0x0A, 0x00, 0x7F},
        {"ALM0MIN", 0x0B, 0x00, 0x7F},
        {"ALM0HOUR", 0x0C, 0x00, 0x7F},
        {"ALM0WKDAY", 0x0D, 0x00, 0xFF},     // ALMPOL(7), ALM0MSK(6:4) match condition, ALM0IF(3), weekday
        {"ALM0DATE", 0x0E, 0x00, 0x3F},
        {"ALM0MTH", 0x0F, 0x00, 0x1F},
        {"ALM1SEC", 0x11, 0x00, 0x7F},
        {"ALM1MIN", 0x12, 0x00, 0x7F},
        {"ALM1HOUR", 0x13, 0x00, 0x7F},
        {"ALM1WKDAY", 0x14, 0x00, 0x7F},     // as ALM0WKDAY without ALMPOL
        {"ALM1DATE", 0x15, 0x00, 0x3F},
        {"ALM1MTH", 0x16, 0x00, 0x1F},
        {"PWRDNMIN", 0x18, 0x00, 0x00},      // power-fail time stamps: read-only, never stamped here
        {"PWRDNHOUR", 0x19, 0x00, 0x00},
        {"PWRDNDATE", 0x1A, 0x00, 0x00},
        {"PWRDNMTH", 0x1B, 0x00, 0x00},
        {"PWRUPMIN", 0x1C, 0x00, 0x00},
        {"PWRUPHOUR", 0x1D, 0x00, 0x00},
        {"PWRUPDATE", 0x1E, 0x00, 0x00},
        {"PWRUPMTH", 0x1F, 0x00, 0x00},
    };
    for (std::uint32_t a = 0x20; a <= 0x5F; ++a) map.push_back({"SRAM", a, 0x00, 0xFF});  // 64 bytes of SRAM
    return map;  // 0x09, 0x10, 0x17 and 0x60 up are unimplemented: they read as 0
}

}  // namespace

Mcp7940::Mcp7940(Board& board, std::string name, Timebase timebase)
    : I2cByteRegisterDevice(board, std::move(name), bus_address, register_map()),
      timebase_(timebase),
      beat_(board.chip(), [this] {
          beat_.start(1.0);
          second();
      }),
      oscillator_(board.chip(), 0.3, [this] {
          at(RTCWKDAY).hw_set(OSCRUN);
          beat_.start(1.0);
      }) {
    set_max_scl_hz(400e3);  // fast mode at 2.5 V and more
    at(RTCSEC).on_write = [this](std::uint32_t old_value, std::uint32_t value) {
        if ((old_value ^ value) & ST) follow_st_and_extosc(false);
    };
    at(RTCYEAR).on_write = [this](std::uint32_t, std::uint32_t) { update_leap_year(); };
    at(CONTROL).on_write = [this](std::uint32_t old_value, std::uint32_t value) {
        // An alarm switched off forgets its condition: switched on again inside a matching
        // period, it goes off at the next second.
        for (int x = 0; x < 2; ++x)
            if (!(value & ALMEN[x])) matching_[x] = false;
        if ((old_value ^ value) & EXTOSC) follow_st_and_extosc(false);
    };
}

// EXTOSC 1 makes X1 a clock input and leaves a crystal undriven; EXTOSC 0 drives X1 and X2 as a
// crystal oscillator, which a clock on X1 does not make oscillate.
bool Mcp7940::timebase_selected() const {
    return ((value(CONTROL) & EXTOSC) != 0) == (timebase_ == Timebase::external_clock);
}

void Mcp7940::follow_st_and_extosc(bool kept_running) {
    if (!(value(RTCSEC) & ST) || !timebase_selected()) {
        stop_oscillator();
    } else if (oscillator_.stopped()) {
        if (kept_running || timebase_ == Timebase::external_clock)
            oscillator_.run_now();
        else
            oscillator_.switch_on();
    }
}

// The oscillator stops at once, and with it the count and OSCRUN.
void Mcp7940::stop_oscillator() {
    oscillator_.switch_off();
    beat_.cancel();
    at(RTCWKDAY).hw_clear(OSCRUN);
}

// One second: the counters carry from the seconds up to the year, then the alarms compare.
void Mcp7940::second() {
    if (count(at(RTCSEC), 0x7F, 0x00, 0x59) && count(at(RTCMIN), 0x7F, 0x00, 0x59) && bcd::count_hour(at(RTCHOUR))) {
        count(at(RTCWKDAY), 0x07, 0x01, 0x07);
        bcd::count_date(at(RTCDATE), at(RTCMTH), at(RTCYEAR));
        update_leap_year();
    }
    compare_alarms();
}

void Mcp7940::update_leap_year() { at(RTCMTH).hw_assign(LPYR, from_bcd(value(RTCYEAR)) % 4 == 0); }

// The match conditions of ALMxMSK: seconds, minutes, hours, weekday, date, two reserved codes
// that never match, and everything from the seconds to the month.
bool Mcp7940::matches(int alarm) const {
    const std::uint8_t a = ALARM_BASE[alarm];
    const auto same = [&](std::uint8_t time_register, std::uint8_t alarm_offset, std::uint8_t bits) {
        return (value(time_register) & bits) == (value(static_cast<std::uint8_t>(a + alarm_offset)) & bits);
    };
    const bool seconds = same(RTCSEC, 0, 0x7F), minutes = same(RTCMIN, 1, 0x7F), hours = same(RTCHOUR, 2, 0x7F),
               weekday = same(RTCWKDAY, 3, 0x07), date = same(RTCDATE, 4, 0x3F), month = same(RTCMTH, 5, 0x1F);
    switch ((value(static_cast<std::uint8_t>(a + 3)) >> 4) & 0x07) {
        case 0: return seconds;
        case 1: return minutes;
        case 2: return hours;
        case 3: return weekday;
        case 4: return date;
        case 7: return seconds && minutes && hours && weekday && date && month;
        default: return false;
    }
}

// A switched-on alarm raises its flag when its condition begins (the flag stays until software
// clears it); a condition that lasts, such as a minutes match, does not raise it again.
void Mcp7940::compare_alarms() {
    for (int x = 0; x < 2; ++x) {
        const bool now = (value(CONTROL) & ALMEN[x]) && matches(x);
        if (now && !matching_[x]) at(static_cast<std::uint8_t>(ALARM_BASE[x] + 3)).hw_set(ALMIF);
        matching_[x] = now;
    }
}

void Mcp7940::set_clock(int year, int month, int day, int hours, int minutes, int seconds, bool running) {
    at(RTCYEAR).hw_write(to_bcd(year % 100));
    at(RTCMTH).hw_write(to_bcd(month));
    update_leap_year();
    at(RTCDATE).hw_write(to_bcd(day));
    at(RTCHOUR).hw_write(to_bcd(hours));
    at(RTCMIN).hw_write(to_bcd(minutes));
    at(RTCSEC).hw_write(to_bcd(seconds) | (running ? ST : 0));
    stop_oscillator();
    follow_st_and_extosc(true);
}

bool Mcp7940::handle(const std::string& action, const std::vector<std::string>& args) {
    const PowerUpActions actions{
        "the registers 00 to 08, 0A to 0F, 11 to 16 and the SRAM 20 to 5F",
        [this](std::uint8_t reg) { return declared(reg) && at(reg).spec().writable != 0; },
        [this](std::uint8_t reg, std::uint8_t content) {
            // The bits software cannot write (OSCRUN, LPYR) stay as the chip makes them.
            const std::uint8_t writable = static_cast<std::uint8_t>(at(reg).spec().writable);
            at(reg).hw_write((content & writable) | (value(reg) & ~writable));
            update_leap_year();
            follow_st_and_extosc(true);
        },
    };
    return power_up_action(board_.chip(), name(), actions, action, args);
}

std::string Mcp7940::calendar() const {
    return bcd::calendar_text(value(RTCYEAR), value(RTCMTH) & 0x1F, value(RTCDATE), value(RTCHOUR), value(RTCMIN),
                              value(RTCSEC) & 0x7F);
}

void Mcp7940::report(std::ostream& out) const {
    static const char* const conditions[] = {"seconds", "minutes", "hours", "weekday", "date", "reserved", "reserved", "all"};
    static const char* const square_waves[] = {"1Hz", "4096Hz", "8192Hz", "32768Hz"};
    const std::uint8_t control = value(CONTROL);
    out << "rtc " << name() << ' ' << calendar() << " weekday " << (value(RTCWKDAY) & 0x07) << " oscillator "
        << oscillator_.state();
    for (int x = 0; x < 2; ++x) {
        const std::uint8_t wkday = value(static_cast<std::uint8_t>(ALARM_BASE[x] + 3));
        out << " alarm" << x << ' ' << (control & ALMEN[x] ? "on" : "off") << " match "
            << conditions[(wkday >> 4) & 0x07] << " flag " << ((wkday & ALMIF) ? 1 : 0);
    }
    out << " timebase " << (timebase_ == Timebase::crystal ? "crystal" : "external") << " extosc "
        << (control & EXTOSC ? 1 : 0) << " mfp ";
    if (control & SQWEN)
        out << "square-wave " << (control & CRSTRIM ? "64Hz" : square_waves[control & SQWFS]);
    else if (control & (ALMEN[0] | ALMEN[1]))
        out << "alarm";
    else
        out << "out " << (control & OUT ? 1 : 0);
    out << "\n";
}

}  // namespace sim
