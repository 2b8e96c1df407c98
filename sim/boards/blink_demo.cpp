// blink_demo: LEDs on RA0 and RA1, lit when high.
#include "sim/board.h"

void configure_board(sim::Board& board) {
    board.add<sim::Led>("LED1", sim::pin("RA0"));
    board.add<sim::Led>("LED2", sim::pin("RA1"));
}
