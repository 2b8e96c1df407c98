// Shows the light an OPT3001 at 0x44 measures, in whole lux, on line 1 of the ST7036 and on
// line 3 whether the chip gives its identity, twice a second. The interrupt limits are set
// but nothing reads the chip's INT output.
#include "lcd.h"
#include "norvo_delay.h"
#include "opt3001.h"
#include "pic_32_bits_module_io.h"

// Whole lux in five places. LCD_write_integer takes a signed 16-bit value, so readings from
// 32768 lux on (the chip reaches 83865) are written as their first four digits and the last one.
static void write_whole_lux(float lux) {
    __u_int32 whole = static_cast<__u_int32>(lux);
    if (whole < 32768) {
        LCD_write_integer(static_cast<__s_int16>(whole), 5, 1);
        return;
    }
    if (whole > 99999) whole = 99999;  // beyond anything the chip reports; five places at most
    LCD_write_integer(static_cast<__s_int16>(whole / 10), 4, 1);
    LCD_write_char(static_cast<__u_int8>('0' + whole % 10));
}

int main(void) {
    __u_int16 data_readback = 0;
    float lux = 0;
    IO_set_all_ports_as_inputs();
    LCD_initialize(20);
    OPT3001_initialize(400);
    // Automatic full-scale range, 100 ms conversions, continuous conversions.
    OPT3001_configuration(0x44, 0xC500);
    OPT3001_set_high_limit(0x44, 1000);
    OPT3001_set_low_limit(0x44, 50);
    for (;;) {
        LCD_home();
        LCD_write_message("Light: ");
        OPT3001_get_lux(0x44, &lux);
        write_whole_lux(lux);
        LCD_write_message(" lux");
        LCD_goto_line(3);
        LCD_write_message("Device: ");
        OPT3001_get_register(0x44, 0x7F, &data_readback);
        if (data_readback == 0x3001) {
            LCD_write_message("OPT3001");
        } else {
            LCD_write_message("Unkown");
        }
        OPT3001_get_register(0x44, 0x01, &data_readback);  // the configuration, not shown
        delay_ms(500);
    }
}
