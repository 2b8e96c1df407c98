// uart_hello_demo: a terminal at 19200 baud on the chip's transmit pin RB7; RB2 is not wired.
#include "driver_pins.h"
#include "pic_32_bits_module_uart.h"
#include "sim/serial_peer.h"

void configure_board(sim::Board& board) { board.add<sim::SerialPeer>("PC", 19200, driver_pin(UART1_TX_pin), std::nullopt); }
