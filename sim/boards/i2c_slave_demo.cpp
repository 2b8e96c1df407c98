// i2c_slave_demo: LEDs D0-D3 on RB0-RB3 (lit when high); on I2C1 a second board that masters
// the bus at 100 kHz with scripted frames ("10ms MASTER write A6 04"); on a bench, the board
// wired to this one.
#include "sim/bench.h"
#include "sim/board.h"
#include "sim/devices/bus_peers.h"

void configure_board(sim::Board& board) {
    for (int bit = 0; bit < 4; ++bit)
        board.add<sim::Led>("D" + std::to_string(bit), sim::pin("RB" + std::to_string(bit)));
    if (!sim::bench::active()) board.add<sim::I2cMasterPeer>("MASTER", 1, 100e3);
}
