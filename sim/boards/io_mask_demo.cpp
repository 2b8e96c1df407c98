// io_mask_demo: a button from RB4 to ground, LEDs on the port A pins.
#include "sim/board.h"

void configure_board(sim::Board& board) {
    board.add<sim::Button>("S1", sim::pin("RB4"));
    board.add<sim::Button>("S2", sim::pin("RB5"));  // pulled up, but the program does not read it
    board.add<sim::Led>("LED1", sim::pin("RA0"));
    board.add<sim::Led>("LED2", sim::pin("RA1"));
    board.add<sim::Led>("LED5", sim::pin("RA4"));
}
