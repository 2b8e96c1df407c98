// Sets the real-time clock to 22/11/15 16:20:22 and shows its date and time on the ST7036, about
// four times a second. The program uses the RTCC_ API only: ds1337_clock_demo is built from this
// same file with the DS1337 driver.
#include "../../common/clock_display.h"
#include "lcd.h"
#include "pic_32_bits_module_io.h"
#include "rtcc.h"

int main(void) {
    IO_set_all_ports_as_inputs();
    LCD_initialize(20);
    RTCC_initialize(100);
    clock_display::set(0x22);
    LCD_backlight(1);
    clock_display::run(0);
}
