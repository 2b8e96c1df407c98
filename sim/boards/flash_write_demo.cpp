// flash_write_demo: nothing on the board but the chip; its flash is what a person looks at.
#include "sim/board.h"
#include "sim/flash.h"

void configure_board(sim::Board& board) { board.add<sim::FlashProbe>("FLASH"); }
