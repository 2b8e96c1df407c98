// flash_word_demo: LEDs on the port B pins of the low byte, lit when high (the PIC32MX220F032B has no RB6),
// and the chip's flash.
#include "sim/board.h"
#include "sim/flash.h"

void configure_board(sim::Board& board) {
    for (const char* pin : {"RB0", "RB1", "RB2", "RB3", "RB4", "RB5", "RB7"})
        board.add<sim::Led>(std::string("LED") + (pin + 2), sim::pin(pin));
    board.add<sim::FlashProbe>("FLASH");
}
