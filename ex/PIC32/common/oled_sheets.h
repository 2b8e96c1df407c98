// The big-digit sheet and the three frames of the menu, shared by the OLED examples.
#ifndef OLED_SHEETS_H
#define OLED_SHEETS_H
#include "display_utilities.h"

namespace oled_sheets {

inline const __u_int8* const big_digits[10] = {number_0, number_1, number_2, number_3, number_4,
                                               number_5, number_6, number_7, number_8, number_9};

// The ten big digits in two rows of five.
inline void draw_big_digit_sheet(void) {
    Display_clear(0);
    for (__u_int8 d = 0; d < 10; d++)
        Display_draw_icon(static_cast<__u_int8>((d % 5) * 25), d < 5 ? 0 : 33, 25, 32, big_digits[d]);
}

// Frame n (1 to 3) of the menu: the bar of item n, its text inverted on it. Each frame erases
// only the previous bar and redraws what changed.
inline void draw_menu_frame(__u_int8 n) {
    if (n == 1) {
        Display_draw_box(0, 5, 127, 11, 0xFF);
        Display_set_font_color(0);
        Display_write_message(7, 7, "Menu 1");
        Display_set_font_color(0xFF);
        Display_write_message(7, 18, "Menu 2");
        Display_write_message(7, 29, "Menu 3");
    } else if (n == 2) {
        Display_draw_box(0, 5, 127, 11, 0x00);
        Display_set_font_color(0xFF);
        Display_write_message(7, 7, "Menu 1");
        Display_draw_box(0, 16, 127, 11, 0xFF);
        Display_set_font_color(0);
        Display_write_message(7, 18, "Menu 2");
        Display_set_font_color(0xFF);
        Display_write_message(7, 29, "Menu 3");
    } else {
        Display_set_font_color(0xFF);
        Display_write_message(7, 7, "Menu 1");
        Display_draw_box(0, 16, 127, 11, 0x00);
        Display_set_font_color(0xFF);
        Display_write_message(7, 18, "Menu 2");
        Display_draw_box(0, 27, 127, 11, 0xFF);
        Display_set_font_color(0);
        Display_write_message(7, 29, "Menu 3");
    }
}

}  // namespace oled_sheets

#endif
