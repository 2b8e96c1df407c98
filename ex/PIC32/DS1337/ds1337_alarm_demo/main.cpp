// Sets the DS1337 to 22/11/15 16:20:55 with an alarm at 16:21:01 on any day and shows its date
// and time on the ST7036. When the chip reports the alarm, port B's latch is written 0x00FF:
// RB4, the only port B pin this program makes an output, goes high and stays so until a reset.
#include "../../common/clock_display.h"
#include "ds1337.h"
#include "lcd.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    IO_set_all_ports_as_inputs();
    IO_set_port_direction(2, 0xFFEF);  // RB4 an output
    IO_write_port(2, 0);
    LCD_initialize(20);
    RTCC_initialize(100);
    clock_display::set(0x55);
    (void)RTCC_set_hours_alarm(0x16, 0);
    (void)RTCC_set_minutes_alarm(0x21, 0);
    (void)RTCC_set_seconds_alarm(0x01, 0);
    (void)RTCC_set_days_alarm(0x00, 0x80);  // the day takes no part: its power-up content is undefined
    LCD_backlight(1);
    clock_display::run(1);
}
