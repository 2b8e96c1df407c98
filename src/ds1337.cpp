// The RTCC_ API on the DS1337 real-time clock: BCD time and date fields and the seconds, minutes,
// hours and day alarm of the chip's alarm 1, one register per I2C2 transaction.
#include "ds1337.h"
#include "norvo_delay.h"
#include "rtcc_common.inc"

namespace ds1337 {

// Registers, with the data sheet's names.
constexpr __u_int8 Seconds = 0x00, Minutes = 0x01, Hours = 0x02, Date = 0x04, Month_Century = 0x05, Year = 0x06,
                   Alarm1_Seconds = 0x07, Alarm1_Minutes = 0x08, Alarm1_Hours = 0x09, Alarm1_Day_Date = 0x0A,
                   Control = 0x0E, Status = 0x0F;

constexpr __u_int8 A1IE = 0x01;  // Control: alarm 1 drives the interrupt pin
constexpr __u_int8 A1F = 0x01;   // Status: alarm 1 has matched

}  // namespace ds1337

using namespace ds1337;
using rtcc_common::set_alarm;
using rtcc_common::write_register;

// 7-bit address 0x68; the fields' registers in the order of rtcc_common::Field, with the bits the
// getters keep (the others are the 12-hour selector, the century bit or read as 0).
constexpr rtcc_common::Chip rtcc_driver::chip = {
    0xD0, {{Seconds, 0x7F}, {Minutes, 0x7F}, {Hours, 0x3F}, {Date, 0x3F}, {Month_Century, 0x1F}, {Year, 0xFF}}, 0};

void RTCC_initialize(__u_int16 baud_rate_KHz) {
    rtcc_common::open_bus(baud_rate_KHz);
    delay_ms(500);  // the crystal's start-up after power-on
}

__s_int8 RTCC_set_seconds_alarm(__u_int8 seconds, __u_int8 alarm_enable) { return set_alarm(Alarm1_Seconds, seconds, alarm_enable); }
__s_int8 RTCC_set_minutes_alarm(__u_int8 minutes, __u_int8 alarm_enable) { return set_alarm(Alarm1_Minutes, minutes, alarm_enable); }
__s_int8 RTCC_set_hours_alarm(__u_int8 hours, __u_int8 alarm_enable) { return set_alarm(Alarm1_Hours, hours, alarm_enable); }
__s_int8 RTCC_set_days_alarm(__u_int8 days, __u_int8 alarm_enable) { return set_alarm(Alarm1_Day_Date, days, alarm_enable); }

// The whole register is written, EOSC 0 included: neither operation stops the oscillator.
__s_int8 RTCC_enable_alarm_interrupt(void) { return write_register(Control, A1IE); }
__s_int8 RTCC_disable_alarm_interrupt(void) { return write_register(Control, 0x00); }

// A 1 written back to the alarm 2 or oscillator-stop flag leaves it as it is.
__u_int8 RTCC_is_alarm_ON(void) { return rtcc_common::take_flag(Status, A1F); }
