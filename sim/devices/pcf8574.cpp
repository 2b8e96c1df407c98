// The PCF8574, from its datasheet (NXP): the latch, the quasi-bidirectional pins, and the
// protocol of bare data bytes.
#include "sim/devices/pcf8574.h"

#include <cstdio>

namespace sim {

Pcf8574::Pcf8574(Board& board, std::string name, std::uint8_t address_pins, std::uint8_t base)
    : I2cDevice(board, name, static_cast<std::uint8_t>(base | (address_pins & 7))),
      pins_(board, name, "P", ExpanderPins::Output::pull_up) {
    set_max_scl_hz(100e3);  // standard mode only
}

// A 1 is a weak current source (the chip drives the pin high only for the moment of the write,
// then leaves it to the pull-up); a 0 sinks up to 25 mA.
void Pcf8574::set_latch(std::uint8_t value) {
    latch_ = value;
    for (int bit = 0; bit < ExpanderPins::count; ++bit)
        pins_.set_output(bit, (value >> bit) & 1u ? ExpanderPins::Output::pull_up : ExpanderPins::Output::low);
}

// Each byte acknowledged takes effect on the pins.
bool Pcf8574::write(std::uint8_t byte) {
    set_latch(byte);
    ++writes_;
    return true;
}

// The levels are sampled as the byte starts; a pin driven low by the latch reads 0.
std::uint8_t Pcf8574::read() {
    ++reads_;
    return pins_.levels();
}

void Pcf8574::report(std::ostream& out) const {
    char line[96];
    std::snprintf(line, sizeof line, "pcf8574 %s latch %02X writes %zu reads %zu\n", name().c_str(), latch_, writes_,
                  reads_);
    out << line;
    pins_.report(out);
}

}  // namespace sim
