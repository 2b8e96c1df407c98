// Sets the MCP7940 to 22/11/15 16:20:57 with an alarm at 16:21 and shows its date and time on
// the ST7036. When the chip reports the alarm, port B's latch is written 0x00FF: RB4, the only
// port B pin this program makes an output, goes high and stays so until a reset (the alarm
// output of the other clock examples; the PIC32MX220F032B has no port C).
#include "../../common/clock_display.h"
#include "lcd.h"
#include "mcp7940.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    IO_set_all_ports_as_inputs();
    IO_set_port_direction(2, 0xFFEF);  // RB4 an output
    IO_write_port(2, 0);
    LCD_initialize(20);
    RTCC_initialize(100);
    clock_display::set(0x57);
    (void)RTCC_set_hours_alarm(0x16, 0);
    (void)RTCC_set_minutes_alarm(0x21, 0);
    LCD_backlight(1);
    clock_display::run(1);
}
