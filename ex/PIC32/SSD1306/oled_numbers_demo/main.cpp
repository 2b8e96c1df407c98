// The counter of oled_128x32_demo inside a frame round the whole 128 x 64 panel.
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
    for (;;) {
        // The frame and labels are drawn once per hundred counts; in between, only the two number
        // fields are rewritten in place, with no clear.
        Display_draw_window(0, 0, 127, 63, 0xFF);
        Display_write_message(5, 10, "Integer:   %");
        Display_write_message(5, 25, "Real:    ");
        for (i = 0; i < 100; i++) {
            Display_write_integer(55, 10, static_cast<__s_int16>(i), 2, 0);
            // The longest value, 99 x -3.141592 = -311.0176, takes nine characters with sign,
            // point and four decimals.
            Display_write_float(50, 25, static_cast<float>(i) * number_to_convert, 9, 4, 1);
            delay_ms(100);
        }
    }
}
