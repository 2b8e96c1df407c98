// The PCF8563 real-time clock: register map, BCD calendar with century and weekday, STOP, and the
// minute-hour-day-weekday alarm, from the chip's data sheet.
#include "sim/devices/pcf8563.h"

#include <cstdio>
#include <ostream>
#include <vector>

#include "sim/devices/bcd_calendar.h"

namespace sim {

using bcd::count;
using bcd::to_bcd;

namespace {

// Registers
constexpr std::uint8_t CONTROL_STATUS_1 = 0x00, CONTROL_STATUS_2 = 0x01, VL_SECONDS = 0x02, MINUTES = 0x03,
                       HOURS = 0x04, DAYS = 0x05, WEEKDAYS = 0x06, CENTURY_MONTHS = 0x07, YEARS = 0x08,
                       MINUTE_ALARM = 0x09, HOUR_ALARM = 0x0A, DAY_ALARM = 0x0B, WEEKDAY_ALARM = 0x0C;

// Bits
constexpr std::uint8_t STOP = 0x20;  // CONTROL_STATUS_1: the clock stands
constexpr std::uint8_t AF = 0x08;    // CONTROL_STATUS_2: the alarm has matched
constexpr std::uint8_t TF = 0x04;    // CONTROL_STATUS_2: the timer has run out (as AF)
constexpr std::uint8_t AIE = 0x02;   // CONTROL_STATUS_2: the alarm drives INT
constexpr std::uint8_t VL = 0x80;    // VL_SECONDS: clock integrity not guaranteed (set at power-on)
constexpr std::uint8_t C = 0x80;     // CENTURY_MONTHS: toggles when the year turns 99 to 00
constexpr std::uint8_t AE = 0x80;    // alarm registers: 1 = the field takes no part

const std::vector<RegisterSpec> register_map = {
    // name            address reset writable clear-only
    {"Control_status_1", 0x00, 0x08, 0xA8},  // TEST1(7) STOP(5) TESTC(3); the other bits read 0
    {"Control_status_2", 0x01, 0x00, 0x1F, AF | TF},  // TI_TP(4) AF(3) TF(2) AIE(1) TIE(0); AF, TF clear-only
    {"VL_seconds", 0x02, 0x80, 0xFF},        // VL(7), seconds 0-59
    {"Minutes", 0x03, 0x00, 0x7F},
    {"Hours", 0x04, 0x00, 0x3F},             // 0-23 only
    {"Days", 0x05, 0x01, 0x3F},              // 1-31
    {"Weekdays", 0x06, 0x00, 0x07},          // 0-6
    {"Century_months", 0x07, 0x01, 0x9F},    // C(7), months 1-12
    {"Years", 0x08, 0x00, 0xFF},             // 0-99
    {"Minute_alarm", 0x09, 0x80, 0xFF},      // AE_M(7), minutes
    {"Hour_alarm", 0x0A, 0x80, 0xBF},        // AE_H(7), hours
    {"Day_alarm", 0x0B, 0x80, 0xBF},         // AE_D(7), day
    {"Weekday_alarm", 0x0C, 0x80, 0x87},     // AE_W(7), weekday
    {"CLKOUT_control", 0x0D, 0x80, 0x83},    // FE(7) FD(1:0): stored; the output is not modelled
    {"Timer_control", 0x0E, 0x03, 0x83},     // TE(7) TD(1:0): stored; the timer is not modelled
    {"Timer", 0x0F, 0x00, 0xFF},
};

}  // namespace

Pcf8563::Pcf8563(Board& board, std::string name)
    : I2cByteRegisterDevice(board, std::move(name), bus_address, register_map),
      beat_(board.chip(), [this] {
          beat_.start(1.0);
          second();
      }),
      oscillator_(board.chip(), 0.4, [this] { follow_oscillator_and_stop(); }) {
    set_max_scl_hz(400e3);  // fast mode
    // The unused bits of the time and alarm registers read as 1.
    for (std::uint8_t a = VL_SECONDS; a <= WEEKDAY_ALARM; ++a) {
        const std::uint8_t unused = static_cast<std::uint8_t>(~at(a).spec().writable);
        at(a).on_read = [unused](std::uint32_t value) { return value | unused; };
    }
    // STOP freezes the count and resets the divider: the next second comes 1 s after it clears.
    at(CONTROL_STATUS_1).on_write = [this](std::uint32_t old_value, std::uint32_t value) {
        if ((old_value ^ value) & STOP) follow_oscillator_and_stop();
    };
    oscillator_.switch_on();  // first power
}

bool Pcf8563::running() const { return beat_.running(); }

// The count runs while the oscillator runs and STOP is 0; it restarts its second when it starts.
void Pcf8563::follow_oscillator_and_stop() {
    const bool counts = oscillator_.running() && !(value(CONTROL_STATUS_1) & STOP);
    if (!counts)
        beat_.cancel();
    else if (!beat_.running())
        beat_.start(1.0);
}

// One second: the counters carry from the seconds up to the year (VL, C and the unused bits
// stay), then the alarm compares.
void Pcf8563::second() {
    if (count(at(VL_SECONDS), 0x7F, 0x00, 0x59) && count(at(MINUTES), 0x7F, 0x00, 0x59) &&
        count(at(HOURS), 0x3F, 0x00, 0x23)) {
        count(at(WEEKDAYS), 0x07, 0x00, 0x06);
        if (bcd::count_date(at(DAYS), at(CENTURY_MONTHS), at(YEARS))) at(CENTURY_MONTHS).hw_write(value(CENTURY_MONTHS) ^ C);
    }
    const bool now = alarm_matches();
    if (now && !matching_) at(CONTROL_STATUS_2).hw_set(AF);
    matching_ = now;
}

// Every field whose AE bit is 0 equals the time; with none enabled there is no alarm.
bool Pcf8563::alarm_matches() const {
    const struct {
        std::uint8_t alarm, time, bits;
    } fields[] = {{MINUTE_ALARM, MINUTES, 0x7F}, {HOUR_ALARM, HOURS, 0x3F}, {DAY_ALARM, DAYS, 0x3F},
                  {WEEKDAY_ALARM, WEEKDAYS, 0x07}};
    bool any = false;
    for (const auto& f : fields) {
        if (value(f.alarm) & AE) continue;
        if ((value(f.alarm) & f.bits) != (value(f.time) & f.bits)) return false;
        any = true;
    }
    return any;
}

void Pcf8563::set_clock(int year, int month, int day, int hours, int minutes, int seconds, int weekday) {
    at(YEARS).hw_write(to_bcd(year % 100));
    at(CENTURY_MONTHS).hw_write(to_bcd(month));
    at(DAYS).hw_write(to_bcd(day));
    at(WEEKDAYS).hw_write(static_cast<std::uint8_t>(weekday));
    at(HOURS).hw_write(to_bcd(hours));
    at(MINUTES).hw_write(to_bcd(minutes));
    at(VL_SECONDS).hw_write(to_bcd(seconds));
    at(CONTROL_STATUS_1).hw_clear(STOP);
    oscillator_.run_now();
    beat_.start(1.0);
}

bool Pcf8563::handle(const std::string& action, const std::vector<std::string>& args) {
    const PowerUpActions actions{
        "the registers 00 to 0F",
        [](std::uint8_t reg) { return reg <= 0x0F; },
        [this](std::uint8_t reg, std::uint8_t content) {
            at(reg).hw_write(content & at(reg).spec().writable);
            follow_oscillator_and_stop();
        },
        &oscillator_,
    };
    return power_up_action(board_.chip(), name(), actions, action, args);
}

std::string Pcf8563::calendar() const {
    return bcd::calendar_text(value(YEARS), value(CENTURY_MONTHS) & 0x1F, value(DAYS), value(HOURS), value(MINUTES),
                              value(VL_SECONDS) & 0x7F);
}

void Pcf8563::report(std::ostream& out) const {
    const auto alarm_field = [&](const char* what, std::uint8_t reg, std::uint8_t bits) {
        char text[8];
        std::snprintf(text, sizeof text, "%02X", value(reg) & bits);
        out << ' ' << what << ' ' << (value(reg) & AE ? "off" : text);
    };
    out << "rtc " << name() << ' ' << calendar() << " weekday " << (value(WEEKDAYS) & 0x07) << " century "
        << (value(CENTURY_MONTHS) & C ? 1 : 0) << " vl " << (value(VL_SECONDS) & VL ? 1 : 0) << " clock "
        << (running() ? "running" : oscillator_.running() ? "stopped" : "starting") << " alarm";
    alarm_field("minute", MINUTE_ALARM, 0x7F);
    alarm_field("hour", HOUR_ALARM, 0x3F);
    alarm_field("day", DAY_ALARM, 0x3F);
    alarm_field("weekday", WEEKDAY_ALARM, 0x07);
    out << " flag " << (value(CONTROL_STATUS_2) & AF ? 1 : 0) << " interrupt " << (value(CONTROL_STATUS_2) & AIE ? 1 : 0)
        << "\n";
}

}  // namespace sim
