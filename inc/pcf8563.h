// The PCF8563 driver of the RTCC_ API (rtcc.h): the chip at 7-bit address 0x51 (control byte
// 0xA2) on I2C2, one register per transaction, 24-hour count.
//
// - RTCC_initialize opens I2C2, sets its speed and waits 500 ms for the crystal; it writes no
//   register, so a running clock keeps its time.
// - The getters mask the chip's own bits: the clock-integrity flag VL of the seconds, the
//   century bit of the month, and the unused bits; the day of the week is 0-6 (mask 0x07).
// - The alarm compares minute, hour, day and weekday (there is no seconds alarm). An alarm setter
//   writes the value plus alarm_enable, in 8 bits: 0 makes the field take part in the match,
//   0x80 sets its alarm-disable bit AE so the field is ignored.
// - RTCC_enable_alarm_interrupt writes 0x02 to control/status 2 (AIE on, timer interrupt off,
//   both flags cleared), RTCC_disable_alarm_interrupt writes 0x00; nothing is read first. The
//   chip raises its alarm flag AF whether the interrupt is on or not.
// - RTCC_is_alarm_ON reads control/status 2; when AF is set it writes the byte back with AF
//   cleared and returns 1.
// - There is no RTCC_start_oscillator and no RTCC_set_seconds_alarm.
#ifndef PCF8563_H
#define PCF8563_H
#include "rtcc.h"
#endif
