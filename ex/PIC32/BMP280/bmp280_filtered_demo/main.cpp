// Shows the pressure in Pa and the temperature in hundredths of a degree that a BMP280 at 0x76
// measures by itself (normal mode: x16 oversampling, IIR filter 16, 1 s standby) on lines 1 and 2
// of the ST7036, and on line 3 whether the chip gives its identity, twice a second. The
// temperature is read first: the pressure is compensated with its fine temperature.
// Below 0 °C the temperature shows as -6.33, with one sign.
#include "../../common/bmp280_screen.h"
#include "bmp280.h"
#include "lcd.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"

// Whole degrees in two places, a point and two digits of hundredths. Below 0 °C the sign goes
// once before the degrees, also when they are 0 (-0.50).
static void write_hundredths(__s_int16 hundredths) {
    const __s_int16 degrees = static_cast<__s_int16>(hundredths / 100);
    __s_int16 fraction = static_cast<__s_int16>(hundredths - degrees * 100);
    if (fraction < 0) fraction = static_cast<__s_int16>(-fraction);
    if (hundredths < 0 && degrees == 0) {
        LCD_write_message("-0");
    } else {
        LCD_write_integer(degrees, 2, 1);
    }
    LCD_write_message(".");
    LCD_write_integer(fraction, 2, 0);
}

int main(void) {
    __s_int32 temperature = 0;
    __u_int32 pressure = 0;
    __s_int16 upper = 0;
    IO_set_all_ports_as_inputs();
    LCD_initialize(20);
    BMP280_initialize(0x76, 100);
    LCD_home();
    BMP280_set_time_interval(0x76, 0xA0);       // standby 1000 ms
    BMP280_set_pressure_oversampling(0x76, 5);  // x16
    BMP280_set_temperature_oversampling(0x76, 5);
    BMP280_set_FIR_coefficients(0x76, 0x10);  // coefficient 16
    BMP280_set_mode(0x76, 3);                 // normal: the chip measures by itself from now on
    for (;;) {
        while (BMP280_is_conversion_running(0x76)) {
        }
        BMP280_get_temperature(0x76, &temperature);
        BMP280_get_pressure(0x76, &pressure);
        // Six digits in two parts: LCD_write_integer takes a signed 16-bit value.
        LCD_goto_line(1);
        LCD_write_message("P: ");
        upper = static_cast<__s_int16>(static_cast<__s_int32>(pressure) / 10000);
        LCD_write_integer(upper, 2, 1);
        LCD_write_integer(static_cast<__s_int16>(pressure - static_cast<__u_int32>(upper * 10000)), 4, 0);
        LCD_write_message(" Pa");
        LCD_goto_line(2);
        LCD_write_message("T: ");
        write_hundredths(static_cast<__s_int16>(temperature));
        LCD_write_message(" ");
        LCD_write_char(0xDF);
        LCD_write_message("C");
        bmp280_screen::show_identity(0x76);
        delay_ms(500);
    }
}
