// pcf8574_keys_leds_demo: a PCF8574 on I2C2 with its address pins at ground, keys K1-K8 from
// P0-P7 to ground; LEDs on the port A pins RA0, RA1 and RA4 (RA2 and RA3 carry the crystal).
#include <string>

#include "sim/board.h"
#include "sim/devices/pcf8574.h"

void configure_board(sim::Board& board) {
    auto& expander = board.i2c(2).attach<sim::Pcf8574>("U2", 0);
    for (int bit = 0; bit < sim::ExpanderPins::count; ++bit)
        board.add<sim::ExpanderButton>("K" + std::to_string(bit + 1), expander.pins(), bit);
    board.add<sim::Led>("LED1", sim::pin("RA0"));
    board.add<sim::Led>("LED2", sim::pin("RA1"));
    board.add<sim::Led>("LED5", sim::pin("RA4"));
}
