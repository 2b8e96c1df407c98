// Shows the humidity and the temperature of an HDC2080 at 0x40 on I2C1, in whole units, on lines
// 1 and 2 of the ST7036, and on line 3 whether the chip gives its identity: one on-demand
// measurement per pass, twice a second.
//
// I2C1 has its fixed pins RB8 (SCL1) and RB9 (SDA1), which the ST7036 of the example board also
// has as its R/W and RS lines: once HDC2080_initialize has switched I2C1 on, the module holds
// both pins and the display follows the bus lines, not the LCD driver.
#include "hdc2080.h"
#include "lcd.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    float humidity = 0;
    float temperature = 0;
    __u_int16 device_ID = 0;
    IO_set_all_ports_as_inputs();
    LCD_initialize(20);
    HDC2080_initialize(0x40, 100);
    for (;;) {
        LCD_home();
        HDC2080_trigger_new_measure(0x40);
        delay_ms(10);  // the conversion
        LCD_write_message("Humidity: ");
        HDC2080_get_humidity(0x40, &humidity);
        LCD_write_integer(static_cast<__s_int16>(humidity), 2, 1);
        LCD_write_message(" %");
        LCD_goto_line(2);
        LCD_write_message("Temp. : ");
        HDC2080_get_temperature(0x40, &temperature);
        LCD_write_integer(static_cast<__s_int16>(temperature), 2, 1);
        LCD_write_char(0xDF);
        LCD_write_message("C");
        LCD_goto_line(3);
        LCD_write_message("Device : ");
        HDC2080_get_device_ID(0x40, &device_ID);
        if (device_ID == 0x07D0) {
            LCD_write_message("HDC2080");
        } else {
            LCD_write_message("Unkown");
        }
        delay_ms(500);
    }
}
