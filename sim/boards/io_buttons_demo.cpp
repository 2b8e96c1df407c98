// io_buttons_demo: buttons from RB4 and RB5 to ground, LEDs on RA0 and RA1.
#include "sim/board.h"

void configure_board(sim::Board& board) {
    board.add<sim::Button>("S1", sim::pin("RB4"));
    board.add<sim::Button>("S2", sim::pin("RB5"));
    board.add<sim::Led>("LED1", sim::pin("RA0"));
    board.add<sim::Led>("LED2", sim::pin("RA1"));
}
