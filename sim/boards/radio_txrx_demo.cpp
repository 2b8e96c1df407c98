// radio_txrx_demo: the nRF24L01 on SPI1 (CSN RA4, CE RA10, IRQ RC6) with a scripted peer on the
// air (on a bench, the bench's air instead), LEDs on RC9 and RC8, buttons S1 on RB7 and S2 on
// RB4 to ground.
#include "radio_wiring.h"

void configure_board(sim::Board& board) {
    add_radio_and_leds(board);
    board.add<sim::Button>("S1", sim::pin("RB7"));
    board.add<sim::Button>("S2", sim::pin("RB4"));
}
