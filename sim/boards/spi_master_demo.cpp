// spi_master_demo: buttons S1-S4 (codes 1, 2, 4, 8) from RB4, RB2, RB3, RB7 to ground; on SPI1,
// with no chip select, a second board that records every byte it receives and answers 0x00: a
// chip of this family in slave mode 1 (spi_slave_demo), taking SCK up to 20 MHz (on a
// bench, the board wired to this one).
#include "sim/bench.h"
#include "sim/board.h"
#include "sim/devices/bus_peers.h"

void configure_board(sim::Board& board) {
    board.add<sim::Button>("S1", sim::pin("RB4"));
    board.add<sim::Button>("S2", sim::pin("RB2"));
    board.add<sim::Button>("S3", sim::pin("RB3"));
    board.add<sim::Button>("S4", sim::pin("RB7"));
    if (!sim::bench::active()) board.spi(1).attach<sim::SpiSlaveRecorder>("SLAVE", 1, 20e6);
}
