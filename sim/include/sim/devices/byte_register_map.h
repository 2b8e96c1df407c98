// External chips with 8-bit registers behind an 8-bit register pointer on I2C (the motion
// sensors L3GD20H, ADXL345 and HMC5883). The first byte a master writes after the address sets
// the pointer; further bytes write the registers from there; a read returns them from there.
// Where the pointer goes after each byte is the chip's own rule, given as an Increment.
//
// Registers are declared as a map: each once, as a RegisterSpec whose offset is its address,
// with its power-on value and the bits a bus write changes; a model hangs the side effects
// (self-clearing bits, clear on read, a new data rate) on the register as on_write / on_read
// hooks beside its declaration. Addresses the map leaves out read as 0 and ignore writes.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/i2c_bus.h"
#include "sim/registers.h"

namespace sim {

class I2cByteRegisterDevice : public I2cDevice {
public:
    // How the pointer moves after each byte read or written.
    enum class Increment : std::uint8_t {
        always,      // to the next address, from `last` back to 0
        with_bit_7,  // only when bit 7 of the pointer byte was set (bits 6:0 are the address)
    };

    I2cByteRegisterDevice(Board& board, std::string name, std::uint8_t address, const std::vector<RegisterSpec>& map,
                          Increment increment, std::uint8_t last);

    // A declared register; asking for one the map leaves out is a fault.
    Register& at(std::uint8_t address);
    // What a register holds (0 for one the map leaves out), without a read's side effects.
    std::uint8_t value(std::uint8_t address) const;
    std::uint8_t pointer() const { return pointer_; }
    // Every register back to its power-on value (a reset of the chip).
    void reset_registers();

    bool addressed(std::uint8_t address, bool read) override;
    bool write(std::uint8_t byte) override;
    std::uint8_t read() override;

protected:
    bool reading() const { return reading_; }

private:
    void advance();
    RegisterBlock block_;
    std::array<Register*, 256> index_{};
    Increment increment_;
    std::uint8_t last_;
    std::uint8_t pointer_ = 0;
    bool pointer_next_ = true;
    bool auto_increment_ = false;
    bool reading_ = false;
};

// "0x1A", for report lines.
std::string hex8(std::uint8_t value);

}  // namespace sim
