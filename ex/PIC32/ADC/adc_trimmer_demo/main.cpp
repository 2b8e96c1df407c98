// Shows the raw reading of a potentiometer on AN1 (RA1), 0000 to 1023, on the ST7036, over and
// over. ADC_read_channel opens and closes the ADC for every reading.
#include "lcd.h"
#include "pic_32_bits_module_adc.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    IO_set_all_ports_as_inputs();
    LCD_initialize(20);
    ADC_open(0x02);
    for (;;) {
        LCD_home();
        LCD_write_message("Value : ");
        LCD_write_integer(static_cast<__s_int16>(ADC_read_channel(0x02)), 4, 0);
    }
}
