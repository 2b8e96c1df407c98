// ST7565 graphic LCD on SPI1 behind the Display_ API: CS on RA4, A0 on RC6, RST on RC3,
// backlight on RB10.
#ifndef GLCD_ST7565_H
#define GLCD_ST7565_H
#include "display.h"

void Display_write_command(__u_int8 command_to_send);  // one byte, in a frame of its own
#endif
