// The RTCC_ API: date, time and alarm of a real-time clock chip on I2C2. An image is built with
// exactly one clock driver (mcp7940, pcf8563 or ds1337), so a program sets and reads the clock
// through these names whichever chip is fitted.
//
// Every value crosses the API as one packed-BCD byte, tens digit in bits 7:4 and units in bits
// 3:0 (16:20:57 is hours 0x16, minutes 0x20, seconds 0x57): seconds and minutes 0x00-0x59,
// hours 0x00-0x23 (24-hour count), days of the month 0x01-0x31, months 0x01-0x12, years
// 0x00-0x99. Nothing checks that a byte is valid BCD or in range.
//
// Each field is one register transaction, blocking until the bus is done. Setters return an I2C
// status (0 success, negative failure: the I2C module's codes), ORed over the transactions of
// an operation that makes several. Getters return the field and report no failure: a failed
// read gives 0. The text getters return a static buffer of their own, which only the next call
// of the same getter overwrites.
#ifndef RTCC_H
#define RTCC_H
#include "norvo_types.h"

// Opens and clocks I2C2 and gets the chip ready; call it first.
void RTCC_initialize(__u_int16 baud_rate_KHz);

__s_int8 RTCC_set_seconds(__u_int8 seconds);
__u_int8 RTCC_get_seconds(void);
__s_int8 RTCC_set_minutes(__u_int8 minutes);
__u_int8 RTCC_get_minutes(void);
__s_int8 RTCC_set_hours(__u_int8 hours);
__u_int8 RTCC_get_hours(void);
__s_int8 RTCC_set_days(__u_int8 days);  // day of the month
__u_int8 RTCC_get_days(void);
__s_int8 RTCC_set_months(__u_int8 months);
__u_int8 RTCC_get_months(void);
__s_int8 RTCC_set_years(__u_int8 years);
__u_int8 RTCC_get_years(void);

// Texts, one bus read per field, fields read one after the other (a text read while the clock
// rolls over may mix two readings). A nibble above 9 shows as the character nibble + '0'.
__u_int8* RTCC_get_time_seconds(void);  // "16:20.57": a full stop before the seconds
__u_int8* RTCC_get_time(void);          // "16:20"
__u_int8* RTCC_get_date(void);          // "22/11/15": day, month, year

// Alarm: the value first, then alarm_enable (the programs pass 0); what alarm_enable selects
// is the chip's own (see its driver's header).
__s_int8 RTCC_set_minutes_alarm(__u_int8 minutes, __u_int8 alarm_enable);
__s_int8 RTCC_set_hours_alarm(__u_int8 hours, __u_int8 alarm_enable);
__s_int8 RTCC_set_days_alarm(__u_int8 days, __u_int8 alarm_enable);
__s_int8 RTCC_enable_alarm_interrupt(void);
__s_int8 RTCC_disable_alarm_interrupt(void);
__u_int8 RTCC_is_alarm_ON(void);  // 1: the alarm has gone off (its flag is cleared), 0: not

// One field counts up by one, in BCD, with no carry into the next field: minutes 0x59 become
// 0x00 (the hours stay), hours 0x23 become 0x00, days 0x31 become 0x01 whatever the month,
// months 0x12 become 0x01, years 0x99 become 0x00. The wrap is a test for equality, so a value
// already past it counts on. After a failed read nothing is written and the read's status is
// returned.
__s_int8 RTCC_increment_minutes(void);
__s_int8 RTCC_increment_hours(void);
__s_int8 RTCC_increment_days(void);
__s_int8 RTCC_increment_months(void);
__s_int8 RTCC_increment_years(void);

// Operations that only some chips have: a program that calls one its driver lacks does not link.
void RTCC_start_oscillator(void);                                          // MCP7940
__s_int8 RTCC_set_seconds_alarm(__u_int8 seconds, __u_int8 alarm_enable);  // MCP7940, DS1337
__s_int8 RTCC_set_day_of_the_week(__u_int8 day_of_the_week);               // PCF8563
__u_int8 RTCC_get_day_of_the_week(void);                                   // PCF8563
__s_int8 RTCC_set_day_of_the_week_alarm(__u_int8 day_of_the_week_alarm, __u_int8 alarm_enable);  // PCF8563

#endif
