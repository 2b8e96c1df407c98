// The drawing-layer operations the touch driver calls, for the touch tests, which record them.
#ifndef DISPLAY_UTILITIES_H
#define DISPLAY_UTILITIES_H
#include "norvo_types.h"

void Display_clear(__u_int8 filling_color);
void Display_write_char(__u_int8 x_pos, __u_int8 y_pos, __u_int8 character);
void Display_write_message(__u_int8 x_pos, __u_int8 y_pos, const char* character);

#endif
