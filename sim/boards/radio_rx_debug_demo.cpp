// radio_rx_debug_demo: the nRF24L01 on SPI1 (CSN RA4, CE RA10, IRQ RC6) with a scripted peer on
// the air (on a bench, the bench's air instead), LEDs on RC9 and RC8, and a terminal on U1TX
// (RB15) at the rate UxBRG 17 gives.
#include "pic_32_bits_module_uart.h"
#include "radio_wiring.h"
#include "sim/serial_peer.h"

void configure_board(sim::Board& board) {
    add_radio_and_leds(board);
    // UART1_open(17) loads UxBRG 17: the crystal / (16 x 18).
    board.add<sim::SerialPeer>("PC", board.chip().crystal_hz() / (16.0 * 18), driver_pin(UART1_TX_pin),
                                std::nullopt);
}
