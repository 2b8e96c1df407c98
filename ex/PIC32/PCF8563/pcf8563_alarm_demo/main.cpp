// Sets the PCF8563 to 22/11/15 16:20:55 with an alarm at 16:21 and shows its date and time on
// the ST7036. When the chip reports the alarm, port B's latch is written 0x00FF: every low-byte
// pin of port B goes high and stays so until a reset.
#include "../../common/clock_display.h"
#include "lcd.h"
#include "pcf8563.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    IO_set_all_ports_as_inputs();
    IO_set_port_direction(2, 0);  // all of port B outputs
    IO_write_port(2, 0);
    LCD_initialize(20);
    RTCC_initialize(100);
    clock_display::set(0x55);
    (void)RTCC_set_hours_alarm(0x16, 0);
    (void)RTCC_set_minutes_alarm(0x21, 0);
    LCD_backlight(1);
    clock_display::run(1);
}
