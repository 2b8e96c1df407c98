// The Display_ API (each driver's header adds its Display_write_command) of the 128 x 64 monochrome graphic panels: the operations, the frame buffer
// and the drawing state, the same whichever panel driver the image is built with.
#ifndef DISPLAY_H
#define DISPLAY_H
#include "norvo_types.h"

#define DISPLAY_COLUMNS 128
#define DISPLAY_PAGES 8

// [column][page]; bit n of a byte is row 8 x page + n. A set bit is a foreground pixel.
extern __u_int8 Display_memory[DISPLAY_COLUMNS][DISPLAY_PAGES];

extern __u_int8 Display_font_width;
extern __u_int8 Display_font_height;
extern __u_int8 Display_font_color;      // 0 = glyphs drawn inverted
extern __u_int8 Display_column_pointer;  // where the next display-data byte is stored
extern __u_int8 Display_page_pointer;
extern __u_int8 Display_double_buffer;   // 0 = direct, other values = buffered

void Display_initialize(void);
void Display_write_data(__u_int8 data_to_send);
void Display_set_double_buffer_state(__u_int8 set_state);
void Display_update_double_buffer(void);
void Display_set_display(__u_int8 display_status);   // 1 on, 0 off
void Display_set_orientation(__u_int8 orientation);  // 0 or 1
void Display_set_page(__u_int8 controller_page);
void Display_set_column(__u_int8 controller_column);
void Display_set_start_line(__u_int8 controller_start_line);
void Display_clear(__u_int8 filling_color);          // a raw byte into every cell
void Display_plot_xy(__u_int8 x_pos, __u_int8 y_pos, __u_int8 filling_color);  // 0xFF sets
void Display_set_font(__u_int8 width, __u_int8 height);
void Display_set_font_color(__u_int8 font_color);
void Display_backlight(__u_int8 backlight);
void Display_Reset(void);
void Display_set_contrast(__u_int8 contrast_value);  // per cent

#endif
