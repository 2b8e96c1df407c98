// External chips behind the I2C register-pointer protocol whose registers are declared as a map:
// each register once, as a RegisterSpec with its bus address as the offset, its reset value, the
// bits a bus write changes and those it can only clear; a model hangs the side effects (read-only
// flags, clear on read, self-clearing commands) on the register as on_write / on_read hooks
// beside its declaration. Addresses the map leaves out read as 0 and ignore writes, unless the
// model says otherwise.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/i2c_bus.h"
#include "sim/registers.h"

namespace sim {

class I2cMappedDevice : public I2cRegisterDevice {
public:
    I2cMappedDevice(Board& board, std::string name, std::uint8_t address, const std::vector<RegisterSpec>& map);

    bool declared(std::uint8_t address) const { return index_[address] != nullptr; }
    // A declared register; asking for one the map leaves out is a fault.
    Register& at(std::uint8_t address);
    const Register& at(std::uint8_t address) const;
    // What a register holds (0 for an address the map leaves out), without a read's side effects.
    std::uint8_t value(std::uint8_t address) const;
    // Every register back to its reset value, without side effects.
    void reset_registers();

protected:
    std::uint8_t read_register(std::uint8_t address) override;
    void write_register(std::uint8_t address, std::uint8_t value) override;
    // A bus write to an address the map leaves out: ignored unless a model overrides it.
    virtual void write_undeclared(std::uint8_t address, std::uint8_t value) { (void)address, (void)value; }

private:
    RegisterBlock block_;
    std::array<Register*, 256> index_{};
};

}  // namespace sim
