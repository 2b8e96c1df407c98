// The MCP4822 dual 12-bit DAC (Microchip data sheet), on an SPI bus with chip select CS and the
// latch input LDAC. A command is 16 bits clocked in on rising SCK edges (SPI mode 0 or 3) while
// CS is low, high byte first, taken when CS rises:
//
//   bit 15 A/B (0 = DAC A)   bit 14 ignored   bit 13 GA (1 = gain x1, 0 = x2)
//   bit 12 SHDN (1 = active, 0 = shut down)   bits 11-0 the value D
//
// It goes into the channel's input register. A falling edge of LDAC moves both input registers
// to the outputs; so does the rising edge of CS while LDAC is held low. An output gives
// 2.048 V x G x D / 4096 from the internal reference, limited to the supply; a shut-down channel
// is high-impedance. At power-up both channels are shut down with D = 0.
//
// Faults (counted, not fatal): a clock mode other than 0 or 3, SCK above 20 MHz, CS raised after
// a count of bits other than 16 (the command is ignored), an LDAC pulse shorter than 100 ns.
//
// Report lines:
//   dac <name> chip MCP4822 commands <n> latches <n> ldac_low_us <shortest> <longest> faults <n>
//   dac <name> <A|B> <volts> V value <D> gain <1|2>      (an active output)
//   dac <name> <A|B> off value <D> gain <1|2>            (shut down)
//   dac <name> sent <command> <command> ...              (every command taken, in hexadecimal)
//   dac <name> fault <seconds> <what>
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/devices/spi_word_device.h"

namespace sim {

class Mcp4822 : public SpiWordDevice {
public:
    Mcp4822(Board& board, std::string name, Pin chip_select, Pin ldac, double supply_volts = 3.3);

    struct Channel {
        std::uint16_t value = 0;
        bool gain_x1 = false;
        bool active = false;
        bool operator==(const Channel&) const = default;
    };
    const Channel& input(int channel) const { return input_[channel]; }    // 0 = A, 1 = B
    const Channel& output(int channel) const { return output_[channel]; }
    std::optional<double> volts(int channel) const;  // none while shut down

    // Each LDAC low time, from its falling to its rising edge.
    const std::vector<Cycles>& ldac_pulses() const { return ldac_pulses_; }
    std::size_t latches() const { return latches_; }

    void report(std::ostream& out) const override;

private:
    void take(std::uint16_t word) override;
    void latch();

    Pin ldac_;
    double supply_volts_;
    Channel input_[2], output_[2];
    std::optional<Cycles> ldac_fell_;
    std::vector<Cycles> ldac_pulses_;
    std::size_t latches_ = 0;
};

}  // namespace sim
