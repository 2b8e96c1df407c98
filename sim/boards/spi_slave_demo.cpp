// spi_slave_demo: LEDs D0-D3 on RB0-RB3 (lit when high); on SPI1 a second board that masters the
// bus in mode 1 at a sixth of the clock with scripted bytes ("10ms MASTER send 04"); on a
// bench, the board wired to this one.
#include "sim/bench.h"
#include "sim/board.h"
#include "sim/devices/bus_peers.h"

void configure_board(sim::Board& board) {
    for (int bit = 0; bit < 4; ++bit)
        board.add<sim::Led>("D" + std::to_string(bit), sim::pin("RB" + std::to_string(bit)));
    if (!sim::bench::active()) board.add<sim::SpiMasterPeer>("MASTER", 1, 1);
}
