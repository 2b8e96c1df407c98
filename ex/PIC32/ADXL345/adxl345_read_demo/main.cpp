// The ADXL345's raw X, Y and Z counts at ±2 g, every 20 ms, with the sleep bit and wake-up code 3
// written to the power control register after every pass.
#include "adxl345.h"
#include "lcd.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    __s_int16 x_acc = 0, y_acc = 0, z_acc = 0;

    IO_set_all_ports_as_inputs();
    ADXL345_initialize(400, 0, 0x0A);  // ±2 g, 100 Hz
    LCD_initialize(20);
    LCD_backlight(1);
    for (;;) {
        delay_ms(20);
        ADXL345_read_acceleration(1, &x_acc);
        LCD_home();
        LCD_write_message("X: ");
        LCD_write_integer(x_acc, 4, 1);
        ADXL345_read_acceleration(2, &y_acc);
        LCD_goto_xy(10, 1);
        LCD_write_message("Y: ");
        LCD_write_integer(y_acc, 4, 1);
        ADXL345_read_acceleration(3, &z_acc);
        LCD_goto_line(2);
        LCD_write_message("Z: ");
        LCD_write_integer(z_acc, 4, 1);
        ADXL345_sleep_mode(4);
    }
}
