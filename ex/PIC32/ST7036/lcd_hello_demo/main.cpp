// A greeting on line 1 of the ST7036 and a counter from 0 to 500 on line 3, then idle.
#include "lcd.h"
#include "norvo_delay.h"
#include "pic32mx_hw.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    IO_set_all_ports_as_inputs();
    LCD_initialize(20);
    LCD_goto_line(1);
    LCD_write_message("  Hello World");
    LCD_goto_line(3);
    LCD_write_message("Counter :");
    for (__u_int16 counter = 0; counter <= 500; counter++) {
        delay_ms(10);
        LCD_goto_xy(11, 3);
        LCD_write_integer(static_cast<__s_int16>(counter), 4, 1);  // leading zeros blanked, the last digit kept
    }
    hw::idle_forever();
}
