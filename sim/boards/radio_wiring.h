// What the two radio boards share: the nRF24L01 on SPI1 at its driver's pins with a scripted peer
// on the air (on a bench, the bench's air instead), and the LEDs on RC9 and RC8.
#pragma once
#include "driver_pins.h"
#include "nrf24l01.h"
#include "sim/bench.h"
#include "sim/devices/nrf24l01.h"

inline void add_radio_and_leds(sim::Board& board) {
    auto& radio = board.spi(1).attach<sim::Nrf24l01>("RADIO", driver_pin(NRF24L01_CSN_pin), driver_pin(NRF24L01_CE_pin),
                                                        driver_pin(NRF24L01_IRQ_pin));
    if (!sim::bench::active()) board.add<sim::RadioPeer>("AIR", radio);
    board.add<sim::Led>("RC9", sim::pin("RC9"));
    board.add<sim::Led>("RC8", sim::pin("RC8"));
}
