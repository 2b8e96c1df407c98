// What the real-time clock examples share, whichever clock chip their build carries: the
// instant they set the clock to, the date and time they show on the ST7036, and their loop.
#ifndef CLOCK_DISPLAY_H
#define CLOCK_DISPLAY_H
#include "lcd.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"
#include "rtcc.h"

namespace clock_display {

// 22/11/15 16:20 and the given seconds, in packed BCD; the results are not used.
inline void set(__u_int8 seconds) {
    (void)RTCC_set_years(0x15);
    (void)RTCC_set_months(0x11);
    (void)RTCC_set_days(0x22);
    (void)RTCC_set_hours(0x16);
    (void)RTCC_set_minutes(0x20);
    (void)RTCC_set_seconds(seconds);
}

// "Date : 22/11/15" on line 1 and "Time : 16:20.57" on line 2, read afresh from the chip.
inline void show(void) {
    LCD_home();
    LCD_write_message("Date : ");
    LCD_write_string(RTCC_get_date());
    LCD_goto_line(2);
    LCD_write_message("Time : ");
    LCD_write_string(RTCC_get_time_seconds());
}

// For ever: the date and time, then, in the alarm examples, the alarm test, and 100 ms of rest
// (a pass takes about 0.23 s with the display's writing). Once the chip reports the alarm, port
// B's latch is written 0x00FF, which stays: the chip's flag is cleared as it is read, so later
// passes see no alarm. The alarm examples first clear a flag the chip came up with (one kept on
// its battery from an earlier alarm, or left undefined at power-up), which would otherwise show
// as an alarm at the first pass; the alarm is set by then, so only its own match raises the
// flag again.
[[noreturn]] inline void run(__u_int8 with_alarm_output) {
    if (with_alarm_output) (void)RTCC_is_alarm_ON();
    for (;;) {
        show();
        if (with_alarm_output && RTCC_is_alarm_ON()) IO_write_port(2, 0xFF);
        delay_ms(100);
    }
}

}  // namespace clock_display

#endif
