// Shows the pressure in whole kPa and the temperature in whole degrees of a BMP280 at 0x76 on
// lines 1 and 2 of the ST7036, and on line 3 whether the chip gives its identity, twice a
// second: one forced measurement (x8 oversampling, as BMP280_initialize sets) per pass. The
// temperature is read first: the pressure is compensated with its fine temperature.
#include "../../common/bmp280_screen.h"
#include "bmp280.h"
#include "lcd.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    __s_int32 temperature = 0;
    __u_int32 pressure = 0;
    IO_set_all_ports_as_inputs();
    LCD_initialize(20);
    BMP280_initialize(0x76, 100);
    LCD_home();
    for (;;) {
        BMP280_trigger_new_measure(0x76);
        while (BMP280_is_conversion_running(0x76)) {
        }
        BMP280_get_temperature(0x76, &temperature);
        BMP280_get_pressure(0x76, &pressure);
        LCD_goto_line(1);
        LCD_write_message("P: ");
        LCD_write_integer(static_cast<__s_int16>(static_cast<__s_int32>(pressure) / 1000), 3, 1);
        LCD_write_message(" kPa");
        LCD_goto_line(2);
        LCD_write_message("T: ");
        LCD_write_integer(static_cast<__s_int16>(static_cast<__s_int16>(temperature) / 100), 2, 1);
        LCD_write_message(" ");
        LCD_write_char(0xDF);
        LCD_write_message("C");
        bmp280_screen::show_identity(0x76);
        delay_ms(500);
    }
}
