// Drawing layer of the graphic panels: lines, rectangles, buttons, text, numbers, icons and
// pictures, drawn through the Display_ API of whichever panel driver the image carries.
#ifndef DISPLAY_UTILITIES_H
#define DISPLAY_UTILITIES_H
#include "display.h"

// Glyphs of the characters 0x20 to 0x7F (0x7F is a degree sign), one byte a column, bit 0 the
// top row.
extern const __u_int8 font_4x5[96][4];
extern const __u_int8 font_5x7[96][5];
extern const __u_int8 font_7x7[96][7];  // bit 7 is the descender row
// Icons of 25 (the note 26) columns x 32 rows, in bands of 8 rows; the picture page by page.
extern const __u_int8 number_0[100], number_1[100], number_2[100], number_3[100], number_4[100];
extern const __u_int8 number_5[100], number_6[100], number_7[100], number_8[100], number_9[100];
extern const __u_int8 music_note[104];
extern const __u_int8 logo_1[1024];

void Display_draw_vertical_line(__u_int8 x_origin, __u_int8 y_origin, __u_int8 length, __u_int8 filling_color);
void Display_draw_horizontal_line(__u_int8 x_origin, __u_int8 y_origin, __u_int8 length, __u_int8 filling_color);
// One pixel per column from x_origin up to, not including, x_end.
void Display_draw_line(__u_int8 x_origin, __u_int8 y_origin, __u_int8 x_end, __u_int8 y_end, __u_int8 filling_color);
// Outline with the corners (x, y) and (x + width, y + height).
void Display_draw_window(__u_int8 x_origin, __u_int8 y_origin, __u_int8 width, __u_int8 height, __u_int8 filling_color);
void Display_draw_box(__u_int8 x_origin, __u_int8 y_origin, __u_int8 length, __u_int8 height, __u_int8 filling_color);
// A box with cut corners and its caption centred in the opposite colour.
void Display_draw_button(__u_int8 x_origin, __u_int8 y_origin, __u_int8 length, __u_int8 height, const char* text,
                         __u_int8 filling_color);

// Text cells are font width x (height + 1) pixels, at a pitch of width + 1.
void Display_write_char(__u_int8 x_pos, __u_int8 y_pos, __u_int8 character);
void Display_write_string(__u_int8 x_pos, __u_int8 y_pos, __u_int8* character_array);
void Display_write_message(__u_int8 x_pos, __u_int8 y_pos, const char* character);
void Display_draw_picture(const __u_int8* picture_table);
// Only the set bits of the icon are drawn; rows of a last partial band are not.
void Display_draw_icon(__u_int8 x_pos, __u_int8 y_pos, __u_int8 x_size, __u_int8 y_size, const __u_int8* icon_table);
// Padded to number_of_digits (zeros, or spaces before a sign); zero_cleaning 1 blanks leading zeros.
void Display_write_integer(__u_int8 x_pos, __u_int8 y_pos, __s_int16 value, __u_int8 number_of_digits,
                           __u_int8 zero_cleaning);
void Display_write_float(__u_int8 x_pos, __u_int8 y_pos, float value, __u_int8 number_of_digits,
                         __u_int8 number_of_fractional_digits, __u_int8 zero_cleaning);

#endif
