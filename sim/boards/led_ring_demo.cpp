// led_ring_demo: a ring of 12 WS2812B LEDs with its data input on RB4.
#include "sim/board.h"
#include "sim/devices/ws2812b.h"

void configure_board(sim::Board& board) { board.add<sim::Ws2812bString>("RING", sim::pin("RB4"), 12); }
