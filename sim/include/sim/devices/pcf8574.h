// The PCF8574 8-bit quasi-bidirectional I/O expander on I2C, from its datasheet: no registers;
// every data byte written sets the port latch, every byte read returns the pin levels. A latch
// bit of 1 leaves its pin to a weak pull-up (an input that a button may pull low), a 0 drives it
// low. The latch is all ones at power-on. The pins are board-visible (see expander_pins.h).
//
//   auto& u2 = board.i2c(2).attach<sim::Pcf8574>("U2", 0);   // address pins A2..A0 = 0: 0x20
//
// Report: "pcf8574 U2 latch 0F writes <n> reads <n>", then the pins line.
#pragma once
#include <cstdint>
#include <string>

#include "sim/devices/expander_pins.h"
#include "sim/i2c_bus.h"

namespace sim {

class Pcf8574 : public I2cDevice {
public:
    // `base`: 0x20 for the PCF8574, 0x38 for the PCF8574A.
    Pcf8574(Board& board, std::string name, std::uint8_t address_pins = 0, std::uint8_t base = 0x20);

    ExpanderPins& pins() { return pins_; }
    std::uint8_t latch() const { return latch_; }

    bool write(std::uint8_t byte) override;
    std::uint8_t read() override;
    void report(std::ostream& out) const override;

private:
    void set_latch(std::uint8_t value);
    ExpanderPins pins_;
    std::uint8_t latch_ = 0xFF;
    std::size_t writes_ = 0, reads_ = 0;
};

}  // namespace sim
