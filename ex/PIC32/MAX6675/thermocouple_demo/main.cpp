// The thermocouple temperature in whole degrees from the MAX6675, or an error text when the
// converter does not identify itself or the thermocouple is open; about four times a second.
#include "lcd.h"
#include "max6675.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"

namespace {

constexpr __u_int8 DEGREE_SIGN = 0xDF;

}  // namespace

int main(void) {
    __u_int16 read_value = 0;

    IO_set_all_ports_as_inputs();
    LCD_initialize(20);
    MAX6675_initialize(39);  // SCK = 20 MHz / 80 = 250 kHz
    for (;;) {
        delay_ms(100);
        LCD_home();
        LCD_write_message("Temp.: ");
        read_value = MAX6675_read_temperature();
        // Each check reads the converter again; the probe is checked only when it answers.
        if (MAX6675_is_connected() == 1 && MAX6675_is_probe_connected() == 1) {
            LCD_write_integer(static_cast<__s_int16>(read_value), 4, 1);
            LCD_write_char(DEGREE_SIGN);
            LCD_write_message("C");
        } else {
            LCD_write_message("ERROR ");
        }
    }
}
