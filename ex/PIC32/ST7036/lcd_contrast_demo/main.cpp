// Sweeps the ST7036's contrast from 0 to 63, showing each value on line 3, then idles at 63.
#include "lcd.h"
#include "norvo_delay.h"
#include "pic32mx_hw.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    IO_set_all_ports_as_inputs();
    LCD_initialize(20);
    LCD_goto_line(1);
    LCD_write_message("Contrast Control");
    for (__u_int8 contrast = 0; contrast <= 63; contrast++) {
        delay_ms(10);
        LCD_set_contrast(contrast);
        LCD_goto_line(3);
        LCD_write_message("Contrast :");
        LCD_write_integer(contrast, 2, 0);  // two digits: 00 to 63
    }
    hw::idle_forever();
}
