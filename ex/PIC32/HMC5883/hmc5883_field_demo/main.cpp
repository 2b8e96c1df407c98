// The HMC5883's X, Y and Z field in milligauss, averaged over 8 samples at 75 Hz, every 10 ms.
#include "hmc5883.h"
#include "lcd.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    IO_set_all_ports_as_inputs();
    LCD_initialize(20);
    LCD_backlight(1);
    HMC5883_initialize(100);
    HMC5883_set_average(0x60);        // 8 samples an output
    HMC5883_set_sampling_rate(0x18);  // 75 Hz
    for (;;) {
        delay_ms(10);
        LCD_home();
        LCD_write_message("X: ");
        LCD_write_integer(HMC5883_read_magnetic_field(0), 5, 1);
        // Two fields of five places fill the line's 16 exactly with this label.
        LCD_write_message(" Y:");
        LCD_write_integer(HMC5883_read_magnetic_field(1), 5, 1);
        LCD_goto_line(2);
        LCD_write_message("Z: ");
        LCD_write_integer(HMC5883_read_magnetic_field(2), 5, 1);
    }
}
