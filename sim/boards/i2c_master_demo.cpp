// i2c_master_demo: buttons S1-S4 (codes 1, 2, 4, 8) from RB4, RB5, RB3, RB7 to ground; on I2C1 a
// second board that answers as slave at 0x53 and records what it receives (on a bench, the
// board wired to this one).
#include "sim/bench.h"
#include "sim/board.h"
#include "sim/devices/bus_peers.h"

void configure_board(sim::Board& board) {
    board.add<sim::Button>("S1", sim::pin("RB4"));
    board.add<sim::Button>("S2", sim::pin("RB5"));
    board.add<sim::Button>("S3", sim::pin("RB3"));
    board.add<sim::Button>("S4", sim::pin("RB7"));
    if (!sim::bench::active()) board.i2c(1).attach<sim::I2cSlaveRecorder>("SLAVE", 0x53);
}
