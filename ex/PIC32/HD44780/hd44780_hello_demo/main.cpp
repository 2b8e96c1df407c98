// Two greeting lines on an HD44780 display with its backlight on: one from a constant text, one
// from a byte buffer in RAM.
#include "lcd.h"
#include "pic32mx_hw.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    __u_int8 frase[14] = "Hello World 2";
    IO_set_all_ports_as_inputs();
    LCD_initialize(20);
    LCD_backlight(1);
    LCD_write_message("Hello World 1");  // the initialisation left the cursor at the start of line 1
    LCD_goto_line(2);
    LCD_write_string(frase);
    hw::idle_forever();
}
