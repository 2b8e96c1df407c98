// WS2812B RGB LED strings on port B, one string per pin RB0 to RB7. A group is a mask of those
// pins (0x10 = RB4); the strings of a group get the same data in parallel. The driver owns port
// B: while it sends, it writes the whole LATB register, so every other port B output goes low.
// Bits are timed by counted instructions at a 20 MHz core clock, not by the delay clock.
#ifndef WS2812B_H
#define WS2812B_H
#include "norvo_types.h"

// The number of LEDs of the string on RB0 ... RB7; 12 each until a program changes them.
extern __u_int8 group_size[8];

void WS2812_initialize(void);       // every port B pin an output, then a latch of all strings
// The group's pins low for 1 ms: the strings show what they received, and the next data starts
// again at their first LED. Other port B latches keep their levels.
void WS2812_reset_LED(__u_int8 group);
// One LED's colour into every string of the group (the next LED along since the last latch).
void WS2812_turn_on_LED(__u_int8 group, __u_int8 red_color, __u_int8 green_color, __u_int8 blue_color);
// The whole string in one colour: a latch, then group_size[n] LEDs, n the group's single pin
// (a group of several pins uses group_size[0]).
void WS2812_turn_on_group(__u_int8 group, __u_int8 red_color, __u_int8 green_color, __u_int8 blue_color);
void WS2812_turn_off_group(__u_int8 group);

#endif
