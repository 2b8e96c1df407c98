// The MCP7940 driver of the RTCC_ API (rtcc.h): the chip at 7-bit address 0x6F (control byte
// 0xDE) on I2C2, one register per transaction, 24-hour count.
//
// - RTCC_initialize opens I2C2, sets its speed and starts the oscillator, which restarts the
//   seconds at 00 and waits 1.5 s for the crystal (the chip's OSCRUN bit is not polled).
// - Every seconds write keeps the oscillator start bit ST (bit 7) set; the seconds getter masks
//   it off, as the month getter masks the chip's leap-year flag.
// - Alarms use the chip's alarm 0. An alarm setter with alarm_enable 0 makes its field take part:
//   it sets the lowest bit of the match-condition field (ALM0MSK, so from power-on the alarm
//   matches on the minutes) and switches alarm 0 on (ALM0EN), since the chip only compares and
//   raises its flag while the alarm is on. Any other alarm_enable writes the value alone.
// - RTCC_enable_alarm_interrupt and RTCC_disable_alarm_interrupt switch ALM0EN on and off: on
//   this chip the one bit gives both the flag and the alarm output on the MFP pin, so disabling
//   stops the alarm until it is enabled or set again.
// - RTCC_is_alarm_ON reads the alarm 0 flag ALM0IF; when it is set, it clears it and the alarm 1
//   flag and returns 1.
// - The alarm operations change bits of CONTROL and ALMxWKDAY by read-modify-write; where the
//   read fails, nothing is written to that register and the failure is returned, so the other
//   bits the chip keeps on its battery (EXTOSC, the square wave, a pending flag) stay.
#ifndef MCP7940_H
#define MCP7940_H
#include "rtcc.h"
#endif
