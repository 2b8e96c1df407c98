// radio_rx_debug_demo: the nRF24L01 on SPI1 (CSN RA4, CE RA10, IRQ RC6) with a scripted peer on
// the air (on a bench, the bench's air instead), LEDs on RC9 and RC8, and a terminal on U1TX
// (RB15) at the rate UxBRG 17 gives.
#include "driver_pins.h"
#include "nrf24l01.h"
#include "pic_32_bits_module_uart.h"
#include "sim/bench.h"
#include "sim/devices/nrf24l01.h"
#include "sim/serial_peer.h"

void configure_board(sim::Board& board) {
    auto& radio = board.spi(1).attach<sim::Nrf24l01>("RADIO", driver_pin(NRF24L01_CSN), driver_pin(NRF24L01_CE),
                                                        driver_pin(NRF24L01_IRQ));
    if (!sim::bench::active()) board.add<sim::RadioPeer>("AIR", radio);
    board.add<sim::Led>("RC9", sim::pin("RC9"));
    board.add<sim::Led>("RC8", sim::pin("RC8"));
    // UART1_open(17) loads UxBRG 17: the crystal / (16 x 18).
    board.add<sim::SerialPeer>("PC", board.chip().crystal_hz() / (16.0 * 18), driver_pin(UART1_TX_pin),
                                std::nullopt);
}
