// led_strip_blink_demo: a string of 12 WS2812B LEDs with its data input on RB4.
#include "sim/board.h"
#include "sim/devices/ws2812b.h"

void configure_board(sim::Board& board) { board.add<sim::Ws2812bString>("STRIP", sim::pin("RB4"), 12); }
