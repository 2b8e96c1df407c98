// radio_txrx_demo: the nRF24L01 on SPI1 (CSN RA4, CE RA10, IRQ RC6) with a scripted peer on the
// air (on a bench, the bench's air instead), LEDs on RC9 and RC8, buttons S1 on RB7 and S2 on
// RB4 to ground.
#include "driver_pins.h"
#include "nrf24l01.h"
#include "sim/bench.h"
#include "sim/devices/nrf24l01.h"

void configure_board(sim::Board& board) {
    auto& radio = board.spi(1).attach<sim::Nrf24l01>("RADIO", driver_pin(NRF24L01_CSN), driver_pin(NRF24L01_CE),
                                                        driver_pin(NRF24L01_IRQ));
    if (!sim::bench::active()) board.add<sim::RadioPeer>("AIR", radio);
    board.add<sim::Led>("RC9", sim::pin("RC9"));
    board.add<sim::Led>("RC8", sim::pin("RC8"));
    board.add<sim::Button>("S1", sim::pin("RB7"));
    board.add<sim::Button>("S2", sim::pin("RB4"));
}
