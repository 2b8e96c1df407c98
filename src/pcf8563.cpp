// The RTCC_ API on the PCF8563 real-time clock: BCD time and date fields, the day of the week
// and the minute, hour, day and weekday alarm, one register per I2C2 transaction.
#include "pcf8563.h"
#include "norvo_delay.h"
#include "rtcc_common.inc"

namespace pcf8563 {

// Registers, with the data sheet's names.
constexpr __u_int8 Control_status_2 = 0x01, VL_seconds = 0x02, Minutes = 0x03, Hours = 0x04, Days = 0x05,
                   Weekdays = 0x06, Century_months = 0x07, Years = 0x08, Minute_alarm = 0x09,
                   Hour_alarm = 0x0A, Day_alarm = 0x0B, Weekday_alarm = 0x0C;

constexpr __u_int8 AF = 0x08;   // Control_status_2: the alarm has matched
constexpr __u_int8 AIE = 0x02;  // Control_status_2: the alarm drives the INT pin

}  // namespace pcf8563

using namespace pcf8563;
using rtcc_common::set_alarm;
using rtcc_common::write_register;

// 7-bit address 0x51; the fields' registers in the order of rtcc_common::Field, with the bits the
// getters keep (the others are VL, the century bit or unused).
constexpr rtcc_common::Chip rtcc_driver::chip = {
    0xA2, {{VL_seconds, 0x7F}, {Minutes, 0x7F}, {Hours, 0x3F}, {Days, 0x3F}, {Century_months, 0x1F}, {Years, 0xFF}}, 0};

void RTCC_initialize(__u_int16 baud_rate_KHz) {
    rtcc_common::open_bus(baud_rate_KHz);
    delay_ms(500);  // the crystal's start-up after power-on
}

__s_int8 RTCC_set_day_of_the_week(__u_int8 day_of_the_week) { return write_register(Weekdays, day_of_the_week); }

__u_int8 RTCC_get_day_of_the_week(void) {
    __u_int8 value;
    (void)rtcc_common::read_field_register({Weekdays, 0x07}, &value);
    return value;
}

__s_int8 RTCC_set_minutes_alarm(__u_int8 minutes, __u_int8 alarm_enable) { return set_alarm(Minute_alarm, minutes, alarm_enable); }
__s_int8 RTCC_set_hours_alarm(__u_int8 hours, __u_int8 alarm_enable) { return set_alarm(Hour_alarm, hours, alarm_enable); }
__s_int8 RTCC_set_days_alarm(__u_int8 days, __u_int8 alarm_enable) { return set_alarm(Day_alarm, days, alarm_enable); }
__s_int8 RTCC_set_day_of_the_week_alarm(__u_int8 day_of_the_week_alarm, __u_int8 alarm_enable) {
    return set_alarm(Weekday_alarm, day_of_the_week_alarm, alarm_enable);
}

// The whole register is written: the timer's interrupt goes off and both flags are cleared.
__s_int8 RTCC_enable_alarm_interrupt(void) { return write_register(Control_status_2, AIE); }
__s_int8 RTCC_disable_alarm_interrupt(void) { return write_register(Control_status_2, 0x00); }

// A 1 written back to the timer flag TF leaves it as it is.
__u_int8 RTCC_is_alarm_ON(void) { return rtcc_common::take_flag(Control_status_2, AF); }
