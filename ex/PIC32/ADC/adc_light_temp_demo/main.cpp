// Shows a temperature sensor on AN5 (RB3) and a light sensor on AN1 (RA1) on the ST7036, over and
// over; the pace is that of the display writes. The ADC stays open with both pins analog.
#include "lcd.h"
#include "pic_32_bits_module_adc.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    __u_int16 light_value = 0;
    __u_int16 temperature_value = 0;
    IO_set_all_ports_as_inputs();
    LCD_initialize(20);
    ADC_open(0x22);
    for (;;) {
        LCD_home();
        ADC_select_channel(0x20);
        ADC_start_conversion();
        while (ADC_is_converting()) {
        }
        temperature_value = ADC_read_value() >> 1;
        ADC_select_channel(0x02);
        ADC_start_conversion();
        while (ADC_is_converting()) {
        }
        light_value = ADC_read_value();
        LCD_write_message("Temp  : ");
        LCD_write_integer(static_cast<__s_int16>(temperature_value), 4, 1);
        LCD_write_char(0xDF);  // the display's degree sign
        LCD_write_char('C');
        LCD_goto_line(2);
        LCD_write_message("Light : ");
        LCD_write_integer(static_cast<__s_int16>(light_value), 4, 1);
    }
}
