// The DS1337 driver of the RTCC_ API (rtcc.h): the chip at 7-bit address 0x68 (control byte
// 0xD0) on I2C2, one register per transaction, 24-hour count.
//
// - RTCC_initialize opens I2C2, sets its speed and waits 500 ms for the crystal; it writes no
//   register, so a running clock keeps its time.
// - The seconds are written unchanged; the getters mask the 12-hour selector of the hours and
//   the century bit of the month.
// - Alarms use the chip's alarm 1: seconds, minutes, hours and day. An alarm setter writes the
//   value plus alarm_enable, in 8 bits: 0 makes the field take part in the match, 0x80 sets its
//   mask bit so the field is ignored. A day alarm with bit 6 clear compares the day of the month.
// - RTCC_enable_alarm_interrupt writes 0x01 to the control register (alarm 1 interrupt on,
//   alarm 2 interrupt off, oscillator on, interrupt routing and square-wave rate 0),
//   RTCC_disable_alarm_interrupt writes 0x00 (so it never stops the oscillator); nothing is
//   read first. The chip raises its alarm flag whether the interrupt is on or not.
// - RTCC_is_alarm_ON reads the status register; when the alarm 1 flag A1F is set it writes the
//   byte back with A1F cleared (the alarm 2 and oscillator-stop flags as read) and returns 1.
// - There is no RTCC_start_oscillator and no day-of-the-week operation.
#ifndef DS1337_H
#define DS1337_H
#include "rtcc.h"
#endif
