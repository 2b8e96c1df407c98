// ST7565 graphic LCD on SPI1 behind the Display_ API: CS on RA4, A0 on RC6, RST on RC3,
// backlight on RB10.
#ifndef GLCD_ST7565_H
#define GLCD_ST7565_H
#include "display.h"
#include "norvo_pin.h"

inline constexpr norvo_pin ST7565_CS_pin = {norvo_port_A, 4}, ST7565_A0_pin = {norvo_port_C, 6},
                           ST7565_RST_pin = {norvo_port_C, 3}, ST7565_backlight_pin = {norvo_port_B, 10};

void Display_write_command(__u_int8 command_to_send);  // one byte, in a frame of its own
#endif
