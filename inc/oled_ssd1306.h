// SSD1306 OLED panel on I2C2 (address 0x3C) behind the Display_ API. The edition
// (SSD1306_EDITION_128X32, _128X64 or _128X64_CLEAR) chooses the panel's initialisation.
#ifndef OLED_SSD1306_H
#define OLED_SSD1306_H
#include "display.h"

// Sends `length` command bytes (1 to 31) in one command frame.
void Display_write_command(__u_int8* command_to_send, __u_int8 length);
#if defined(SSD1306_EDITION_128X32)
void Display_set_invert(__u_int8 invert_status);  // 1 inverted, 0 normal
void Display_set_offset(__u_int8 display_offset);  // vertical offset in rows
#endif

#endif
