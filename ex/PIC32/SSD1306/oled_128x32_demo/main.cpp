// Counts 00 to 99 every 100 ms on a graphic panel, with the count times -3.141592 beside it;
// built with the SSD1306 (oled_128x32_demo) and with the ST7565 driver (glcd_132x32_demo).
#include "display_utilities.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    __u_int16 i = 0;
    float number_to_convert = -3.141592f;
    IO_set_all_ports_as_inputs();
    delay_set_quartz(16);
    Display_initialize();
    Display_backlight(1);
    Display_set_display(1);
    for (;;) {
        Display_write_message(5, 5, "Integer:   %");
        Display_write_message(5, 15, "Real:    ");
        for (i = 0; i < 100; i++) {
            Display_write_integer(55, 5, static_cast<__s_int16>(i), 2, 0);
            Display_write_float(50, 15, static_cast<float>(i) * number_to_convert, 9, 4, 1);
            delay_ms(100);
        }
    }
}
