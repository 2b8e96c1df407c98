// uart_echo_demo: a terminal at 19200 baud listening on RB15 (U1TX) and sending on RB13 (U1RX).
#include "driver_pins.h"
#include "pic_32_bits_module_uart.h"
#include "sim/serial_peer.h"

void configure_board(sim::Board& board) { board.add<sim::SerialPeer>("PC", 19200, driver_pin(UART1_TX_pin), driver_pin(UART1_RX_pin)); }
