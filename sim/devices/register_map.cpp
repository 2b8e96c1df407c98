// Register maps of external chips on I2C: the pointer protocol's reads and writes routed to the
// declared registers, with their masks and hooks.
#include "sim/devices/register_map.h"

#include <cstdio>
#include <stdexcept>

namespace sim {

I2cMappedDevice::I2cMappedDevice(Board& board, std::string name, std::uint8_t address,
                                 const std::vector<RegisterSpec>& map)
    : I2cRegisterDevice(board, name, address), block_(name, 0) {
    for (const RegisterSpec& spec : map) {
        // Offsets must fit the one-byte pointer, and a second spec at an occupied address is
        // refused rather than replacing the first.
        if (spec.offset > 0xFF || index_[spec.offset]) throw std::invalid_argument(name + ": register map with a bad address");
        index_[spec.offset] = &block_.add(spec);
    }
}

Register& I2cMappedDevice::at(std::uint8_t address) {
    // Device code that names an undeclared address raises a fault; value() and read_register()
    // give 0 for the same address.
    if (!index_[address]) {
        char text[80];
        std::snprintf(text, sizeof text, "%s: no register at 0x%02X", name().c_str(), address);
        board_.chip().fault(text);
    }
    return *index_[address];
}

const Register& I2cMappedDevice::at(std::uint8_t address) const { return const_cast<I2cMappedDevice*>(this)->at(address); }

std::uint8_t I2cMappedDevice::value(std::uint8_t address) const {
    // Takes the stored value without going through cpu_read(), the path for bus reads.
    return index_[address] ? static_cast<std::uint8_t>(index_[address]->value()) : 0;
}

void I2cMappedDevice::reset_registers() { block_.reset_all(); }

std::uint8_t I2cMappedDevice::read_register(std::uint8_t address) {
    // Read hooks shape what the bus sees: the PCF8563 hours register holding 0x23 reads as 0xE3,
    // its unused bits 0xC0 set.
    return index_[address] ? static_cast<std::uint8_t>(index_[address]->cpu_read()) : 0;
}

void I2cMappedDevice::write_register(std::uint8_t address, std::uint8_t value) {
    // The register applies its own write mask and hooks; a gap in the map goes to
    // write_undeclared() instead.
    if (index_[address])
        index_[address]->cpu_write(value);
    else
        write_undeclared(address, value);
}

}  // namespace sim
