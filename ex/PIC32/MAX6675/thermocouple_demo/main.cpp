// The thermocouple temperature in whole degrees from the MAX6675, or an error text when the
// converter does not identify itself or the thermocouple is open; a new conversion about every
// 0.38 s.
//
// The converter converts while its chip select is high, up to 0.22 s, and a read before the end
// cuts the conversion short: the read gives the last finished one. Each pass therefore begins
// at least 0.22 s after the last chip-select rise: the driver waits 50 ms after every read (and
// this program as long after the initialisation), the pass 170 ms more.
#include "lcd.h"
#include "max6675.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"

namespace {

constexpr __u_int8 DEGREE_SIGN = 0xDF;
constexpr __u_int16 AFTER_READ_MS = 50;         // as the driver waits after each read
constexpr __u_int16 REST_OF_CONVERSION_MS = 170;  // to the 0.22 s of the longest conversion

}  // namespace

int main(void) {
    __u_int16 read_value = 0;

    IO_set_all_ports_as_inputs();
    LCD_initialize(20);
    MAX6675_initialize(39);  // SCK = 20 MHz / 80 = 250 kHz
    delay_ms(AFTER_READ_MS);
    for (;;) {
        delay_ms(REST_OF_CONVERSION_MS);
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
