// expander_leds_demo: an MCP23008 on I2C2 with its address pins at ground, an LED from each of
// GP0-GP7 to ground (lit when the pin is high).
#include <string>

#include "sim/board.h"
#include "sim/devices/mcp23008.h"

void configure_board(sim::Board& board) {
    auto& expander = board.i2c(2).attach<sim::Mcp23008>("U2", 0);
    for (int bit = 0; bit < sim::ExpanderPins::count; ++bit)
        board.add<sim::ExpanderLed>("LED" + std::to_string(bit + 1), expander.pins(), bit);
}
