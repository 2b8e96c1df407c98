// Shows the temperature a TMP1075 at 0x48 measures, in whole degrees, on line 1 of the ST7036
// and on line 3 whether the chip gives its identity, twice a second. The alert limits are set
// but nothing reads the chip's ALERT output.
#include "lcd.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"
#include "tmp1075.h"

int main(void) {
    __u_int16 data_readback = 0;
    __s_int16 temperature = 0;
    IO_set_all_ports_as_inputs();
    LCD_initialize(20);
    TMP1075_initialize(400);
    TMP1075_configuration(0x48, 0x0000);
    TMP1075_set_high_limit(0x48, 25);
    TMP1075_set_low_limit(0x48, 22);
    for (;;) {
        LCD_home();
        LCD_write_message("Temp. : ");
        TMP1075_get_temperature(0x48, &temperature);
        LCD_write_integer(temperature, 3, 1);
        LCD_goto_line(3);
        LCD_write_message("Device : ");
        TMP1075_get_register(0x48, 0x0F, &data_readback);
        if (data_readback == 0x7500) {
            LCD_write_message("TMP1075");
        } else {
            LCD_write_message("Unkown");
        }
        delay_ms(500);
    }
}
