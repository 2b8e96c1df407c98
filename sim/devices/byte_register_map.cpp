// 8-bit register maps of external chips on I2C: the pointer and its increment rule, and the
// declared registers with their masks and hooks.
#include "sim/devices/byte_register_map.h"

#include <cstdio>
#include <stdexcept>

namespace sim {

// Gives an I2C chip 8-bit registers reached through an address pointer. The constructor indexes
// the declared registers by offset and throws on an offset past the last, a repeated one or a
// reset value over 0xFF. addressed() settles whether the next written byte is the pointer or data;
// write() and read() then use the register at the pointer and advance() moves it. The pointer
// outlives a transfer.
I2cByteRegisterDevice::I2cByteRegisterDevice(Board& board, std::string name, std::uint8_t address,
                                             const std::vector<RegisterSpec>& map, Increment increment,
                                             std::uint8_t last)
    : I2cDevice(board, name, address), block_(name, 0), increment_(increment), last_(last) {
    for (const RegisterSpec& spec : map) {
        if (spec.offset > last || index_[spec.offset] || spec.reset > 0xFF)
            throw std::invalid_argument(name + ": a register map with a bad address or reset value");
        index_[spec.offset] = &block_.add(spec);
    }
}

// For code that needs the register to exist: a gap in the map is a chip fault here, while value(),
// read() and write() tolerate it.
Register& I2cByteRegisterDevice::at(std::uint8_t address) {
    if (!index_[address]) {
        char text[80];
        std::snprintf(text, sizeof text, "%s: no register at 0x%02X", name().c_str(), address);
        board_.chip().fault(text);
    }
    return *index_[address];
}

std::uint8_t I2cByteRegisterDevice::value(std::uint8_t address) const {
    return index_[address] ? static_cast<std::uint8_t>(index_[address]->value()) : 0;
}

void I2cByteRegisterDevice::reset_registers() { block_.reset_all(); }

bool I2cByteRegisterDevice::addressed(std::uint8_t, bool read) {
    reading_ = read;
    pointer_next_ = !read;  // a read goes on from the pointer an earlier write left
    return true;
}

void I2cByteRegisterDevice::advance() {
    if (increment_ == Increment::with_bit_7 && !auto_increment_) return;
    // Past the last register the pointer returns to 0: with last_ at 0x0F, 0x0F is followed by
    // 0x00.
    pointer_ = pointer_ >= last_ ? 0 : static_cast<std::uint8_t>(pointer_ + 1);
}

bool I2cByteRegisterDevice::write(std::uint8_t byte) {
    if (pointer_next_) {
        pointer_next_ = false;
        auto_increment_ = (byte & 0x80) != 0;
        // With the bit 7 rule, 0xA8 sets the pointer to 0x28 and turns stepping on; otherwise the
        // whole byte is the address.
        pointer_ = increment_ == Increment::with_bit_7 ? static_cast<std::uint8_t>(byte & 0x7F) : byte;
        return true;
    }
    // Data for an undeclared address is dropped, yet acknowledged, and the pointer still moves.
    if (index_[pointer_]) index_[pointer_]->cpu_write(byte);
    advance();
    return true;
}

std::uint8_t I2cByteRegisterDevice::read() {
    const std::uint8_t byte = index_[pointer_] ? static_cast<std::uint8_t>(index_[pointer_]->cpu_read()) : 0;
    advance();
    return byte;
}

std::string hex8(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

}  // namespace sim
