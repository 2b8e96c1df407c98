// The ten big digits for 1 s, then each digit alone in the middle for 1 s.
#include "../../common/oled_sheets.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    __u_int8 counter = 0;
    const __u_int8* const* List = oled_sheets::big_digits;
    IO_set_all_ports_as_inputs();
    delay_set_quartz(20);
    Display_initialize();
    Display_backlight(1);
    Display_set_font(7, 7);
    for (;;) {
        oled_sheets::draw_big_digit_sheet();
        delay_s(1);
        Display_clear(0);
        for (counter = 0; counter < 10; counter++) {
            Display_draw_icon(50, 15, 25, 32, List[counter]);
            delay_ms(1000);
            Display_clear(0);
        }
    }
}
