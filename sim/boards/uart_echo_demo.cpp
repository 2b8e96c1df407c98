// uart_echo_demo: a terminal at 19200 baud listening on RB15 (U1TX) and sending on RB13 (U1RX).
#include "sim/serial_peer.h"

void configure_board(sim::Board& board) { board.add<sim::SerialPeer>("PC", 19200, sim::pin("RB15"), sim::pin("RB13")); }
