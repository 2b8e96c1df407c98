// The BCD calendar of the real-time clock models.
#include "sim/devices/bcd_calendar.h"

#include <cstdio>

namespace sim::bcd {

// Steps packed-BCD time and date registers and prints them, with a one-second beat to drive such a
// clock. The counters return true on wrapping, so they chain, as count_date does from date to
// month to year. Every fourth year is a leap year, and a month outside 1 to 12 gets 31 days.
int days_in_month(int month, int year) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 31;
    return month == 2 && year % 4 == 0 ? 29 : days[month - 1];
}

// Bits outside the mask survive. 0x09 steps to 0x10 because the low digit is full; a value at or
// beyond last returns to first with a carry.
bool count(Register& reg, std::uint8_t bits, std::uint8_t first, std::uint8_t last) {
    const std::uint8_t v = reg.value() & bits;
    std::uint8_t next;
    const bool carry = v >= last;
    if (carry)
        next = first;
    else
        next = (v & 0x0F) >= 9 ? static_cast<std::uint8_t>((v & 0xF0) + 0x10) : static_cast<std::uint8_t>(v + 1);
    reg.hw_write((reg.value() & ~bits) | (next & bits));
    return carry;
}

namespace {
constexpr std::uint8_t H12 = 0x40;  // the 12-hour count
constexpr std::uint8_t PM = 0x20;   // in the 12-hour count
}  // namespace

bool count_hour(Register& hour) {
    if (!(hour.value() & H12)) return count(hour, 0x3F, 0x00, 0x23);
    // 11 becomes 12 and turns AM into PM or PM into AM (a new day); 12 becomes 1.
    const std::uint8_t h = hour.value() & 0x1F;
    if (h != 0x11) {
        count(hour, 0x1F, 0x01, 0x12);
        return false;
    }
    // Read before the write flips it: 11 PM, 0x71, becomes 12 AM, 0x52, and returns true.
    const bool was_pm = hour.value() & PM;
    hour.hw_write((hour.value() & ~(0x1F | PM)) | 0x12 | (was_pm ? 0 : PM));
    return was_pm;
}

bool count_date(Register& date, Register& month, Register& year) {
    if (!count(date, 0x3F, 0x01, last_day(month.value() & 0x1F, static_cast<std::uint8_t>(year.value())))) return false;
    if (!count(month, 0x1F, 0x01, 0x12)) return false;
    return count(year, 0xFF, 0x00, 0x99);
}

std::string calendar_text(std::uint8_t years, std::uint8_t months, std::uint8_t date, std::uint8_t hour,
                          std::uint8_t minutes, std::uint8_t seconds) {
    const bool h12 = hour & H12;
    char text[32];
    // Hexadecimal output shows BCD digits as they are: 0x59 prints 59.
    std::snprintf(text, sizeof text, "%02X-%02X-%02X %02X:%02X:%02X%s", years, months, date, hour & (h12 ? 0x1F : 0x3F),
                  minutes, seconds, h12 ? (hour & PM ? " PM" : " AM") : "");
    return text;
}

}  // namespace sim::bcd

namespace sim {

void SecondBeat::start() {
    stop();
    running_ = true;
    pending_ = chip_.clock().after(chip_.cycles(1.0), [this] {
        second_();
        // The callback may have called stop(); only a beat still running is armed again.
        if (running_) start();
    });
}

void SecondBeat::stop() {
    chip_.clock().cancel(pending_);
    running_ = false;
}

}  // namespace sim
