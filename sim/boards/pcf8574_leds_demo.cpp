// pcf8574_leds_demo: a PCF8574 on I2C2 with its address pins at ground, an LED from the supply
// to each of P0-P7. The chip sinks the LED current but sources only its weak pull-up's 100 uA,
// so an LED is lit while its pin is low.
#include <string>

#include "sim/board.h"
#include "sim/devices/pcf8574.h"

void configure_board(sim::Board& board) {
    auto& expander = board.i2c(2).attach<sim::Pcf8574>("U2", 0);
    for (int bit = 0; bit < sim::ExpanderPins::count; ++bit)
        board.add<sim::ExpanderLed>("LED" + std::to_string(bit + 1), expander.pins(), bit, false);
}
