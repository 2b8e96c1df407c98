// The ten big digits for 2 s, then a three-item menu whose highlight moves every 2 s.
#include "../../common/oled_sheets.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    IO_set_all_ports_as_inputs();
    delay_set_quartz(20);
    Display_initialize();
    Display_backlight(1);
    Display_set_font(7, 7);
    for (;;) {
        oled_sheets::draw_big_digit_sheet();
        delay_s(2);
        Display_clear(0);
        for (__u_int8 frame = 1; frame <= 3; frame++) {
            oled_sheets::draw_menu_frame(frame);
            delay_s(2);
        }
    }
}
