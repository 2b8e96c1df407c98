// Sets the MCP7940 to 22/11/15 16:20:22 and shows its date and time on the ST7036, about four
// times a second: the program of pcf8563_clock_demo, asking for a 400 kHz bus (this build's I2C
// divider is fixed, so the bus runs as fast as in the other clock examples).
#include "../../common/clock_display.h"
#include "lcd.h"
#include "pic_32_bits_module_io.h"
#include "rtcc.h"

int main(void) {
    IO_set_all_ports_as_inputs();
    LCD_initialize(20);
    RTCC_initialize(400);
    clock_display::set(0x22);
    LCD_backlight(1);
    clock_display::run(0);
}
