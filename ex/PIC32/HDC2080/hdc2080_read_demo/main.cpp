// Shows the humidity and the temperature of an HDC2080 at 0x40 on I2C1, in whole units, on lines
// 1 and 2 of the ST7036, and on line 3 whether the chip gives its identity: one on-demand
// measurement per pass, twice a second.
//
// I2C1 has its fixed pins RB8 (SCL1) and RB9 (SDA1), which are also the display's R/W and RS
// lines. The module takes both pins while it is on, so each pass switches it on for the sensor
// and off again before writing the display: off, the pins are the port's again and carry R/W
// and RS; on, the display ignores them, for its E line stays low.
#include "hdc2080.h"
#include "lcd.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_i2c.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    float humidity = 0;
    float temperature = 0;
    __u_int16 device_ID = 0;
    IO_set_all_ports_as_inputs();
    LCD_initialize(20);
    HDC2080_initialize(0x40, 100);
    I2C1_close();
    for (;;) {
        I2C1_open(I2C_slew_rate_on);  // the speed HDC2080_initialize set stays in the module
        HDC2080_trigger_new_measure(0x40);
        delay_ms(10);  // the conversion
        HDC2080_get_humidity(0x40, &humidity);
        HDC2080_get_temperature(0x40, &temperature);
        HDC2080_get_device_ID(0x40, &device_ID);
        I2C1_close();
        LCD_home();
        LCD_write_message("Humidity: ");
        LCD_write_integer(static_cast<__s_int16>(humidity), 2, 1);
        LCD_write_message(" %");
        LCD_goto_line(2);
        LCD_write_message("Temp. : ");
        LCD_write_integer(static_cast<__s_int16>(temperature), 2, 1);
        LCD_write_char(0xDF);
        LCD_write_message("C");
        LCD_goto_line(3);
        LCD_write_message("Device : ");
        if (device_ID == 0x07D0) {
            LCD_write_message("HDC2080");
        } else {
            LCD_write_message("Unkown ");  // the blank covers the last letter of "HDC2080" from a pass before
        }
        delay_ms(500);
    }
}
