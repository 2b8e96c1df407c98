// 16-bit register maps of external chips on I2C: the pointer, the byte pairs and the declared
// registers with their masks and hooks.
#include "sim/devices/word_register_map.h"

#include <cstdio>
#include <stdexcept>

namespace sim {

I2cWordRegisterDevice::I2cWordRegisterDevice(Board& board, std::string name, std::uint8_t address,
                                             const std::vector<RegisterSpec>& map)
    : I2cDevice(board, name, address), block_(name, 0) {
    for (const RegisterSpec& spec : map) {
        // The range test comes first so the lookup never leaves the index; a slot that is already
        // filled means two specs share a pointer, which is refused too.
        if (spec.offset > 0xFF || index_[spec.offset] || spec.reset > 0xFFFF)
            throw std::invalid_argument(name + ": a register map with a bad pointer or reset value");
        index_[spec.offset] = &block_.add(spec);
    }
}

// Lookup for code that expects the register to exist: an undeclared pointer raises a fault on the
// chip, whereas value() answers 0 for it.
Register& I2cWordRegisterDevice::at(std::uint8_t pointer) {
    if (!index_[pointer]) {
        char text[80];
        std::snprintf(text, sizeof text, "%s: no register at 0x%02X", name().c_str(), pointer);
        board_.chip().fault(text);
    }
    return *index_[pointer];
}

std::uint16_t I2cWordRegisterDevice::value(std::uint8_t pointer) const {
    return index_[pointer] ? static_cast<std::uint16_t>(index_[pointer]->value()) : 0;
}

// Only the byte phase is reset, not pointer_, so a pointer written in one transaction still
// selects the register for a read after a repeated start.
void I2cWordRegisterDevice::start() {
    next_ = Next::pointer;
    low_byte_out_ = false;
}

bool I2cWordRegisterDevice::addressed(std::uint8_t, bool) {
    next_ = Next::pointer;
    low_byte_out_ = false;
    return true;
}

// The bytes 0x01, 0x60, 0xFF write 0x60FF to pointer 0x01. Further pairs go to the same register,
// as the pointer does not advance, and a high byte without its low byte changes nothing. Bytes for
// an undeclared pointer are acknowledged and dropped.
bool I2cWordRegisterDevice::write(std::uint8_t byte) {
    switch (next_) {
        case Next::pointer:
            pointer_ = byte;
            next_ = Next::high_byte;
            break;
        case Next::high_byte:
            high_byte_ = byte;
            next_ = Next::low_byte;
            break;
        case Next::low_byte:
            if (index_[pointer_]) index_[pointer_]->cpu_write(static_cast<std::uint32_t>(high_byte_ << 8 | byte) & 0xFFFF);
            next_ = Next::high_byte;
            break;
    }
    return true;
}

std::uint8_t I2cWordRegisterDevice::read() {
    if (low_byte_out_) {
        low_byte_out_ = false;
        return static_cast<std::uint8_t>(word_out_ & 0xFF);
    }
    // The whole word is taken as its high byte goes out, so a read's side effects come once.
    word_out_ = index_[pointer_] ? static_cast<std::uint16_t>(index_[pointer_]->cpu_read()) : 0;
    // The low byte comes from word_out_, so both halves belong to one value even if the register
    // changes between them.
    low_byte_out_ = true;
    return static_cast<std::uint8_t>(word_out_ >> 8);
}

std::string hex16(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

}  // namespace sim
