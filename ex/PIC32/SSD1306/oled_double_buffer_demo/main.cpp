// The menu of oled_menu_fonts_demo drawn in buffered mode: each frame reaches the panel whole.
#include "../../common/oled_sheets.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    IO_set_all_ports_as_inputs();
    delay_set_quartz(20);
    Display_initialize();
    Display_backlight(1);
    Display_set_double_buffer_state(1);
    for (;;) {
        Display_clear(0);  // the frame buffer only
        for (__u_int8 frame = 1; frame <= 3; frame++) {
            oled_sheets::draw_menu_frame(frame);
            Display_update_double_buffer();
            delay_ms(2000);
        }
    }
}
