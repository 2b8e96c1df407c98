// Register maps of external chips on I2C: the pointer, its increment rule, the byte pairs of
// 16-bit registers, and the declared registers with their masks and hooks.
#include "sim/devices/register_map.h"

#include <cstdio>
#include <stdexcept>

namespace sim {

// Each spec becomes a register in block_, and index_ keeps a pointer to it by address, so
// registers already added must stay in place while later ones are added.
I2cMappedDevice::I2cMappedDevice(Board& board, std::string name, std::uint8_t address,
                                 const std::vector<RegisterSpec>& map, Width width, Increment increment,
                                 std::uint8_t last)
    : I2cDevice(board, name, address), block_(name, 0), width_(width), increment_(increment), last_(last) {
    const std::uint32_t largest = width == Width::byte ? 0xFF : 0xFFFF;
    for (const RegisterSpec& spec : map) {
        // The range test comes first. A filled index_ slot means a duplicate address, and a
        // byte-wide map rejects a reset value such as 0x100.
        if (spec.offset > last || index_[spec.offset] || spec.reset > largest)
            throw std::invalid_argument(name + ": a register map with a bad address or reset value");
        index_[spec.offset] = &block_.add(spec);
    }
}

Register& I2cMappedDevice::at(std::uint8_t address) {
    if (!index_[address]) {
        char text[80];
        std::snprintf(text, sizeof text, "%s: no register at 0x%02X", name().c_str(), address);
        board_.chip().fault(text);
    }
    return *index_[address];
}

const Register& I2cMappedDevice::at(std::uint8_t address) const { return const_cast<I2cMappedDevice*>(this)->at(address); }

void I2cMappedDevice::reset_registers() { block_.reset_all(); }

bool I2cMappedDevice::addressed(std::uint8_t, bool read) {
    pointer_next_ = !read;  // a read goes on from the pointer an earlier write left
    // Drops a half-finished word: a lone high byte from a transfer that broke off is never stored.
    low_byte_next_ = false;
    return true;
}

void I2cMappedDevice::advance() {
    if (increment_ == Increment::never || (increment_ == Increment::with_bit_7 && !auto_increment_)) return;
    // Wraps to 0 after last_: with last_ 0x0F, 0x0F is followed by 0x00. The >= also brings back a
    // pointer beyond last_, since write() accepts any pointer value.
    pointer_ = pointer_ >= last_ ? 0 : static_cast<std::uint8_t>(pointer_ + 1);
}

void I2cMappedDevice::store(std::uint16_t value) {
    if (index_[pointer_])
        index_[pointer_]->cpu_write(value);
    else
        write_undeclared(pointer_, value);
    advance();
}

bool I2cMappedDevice::write(std::uint8_t byte) {
    if (pointer_next_) {
        pointer_next_ = false;
        auto_increment_ = (byte & 0x80) != 0;
        // With the bit 7 rule, 0x82 selects register 0x02 and turns incrementing on, while 0x02
        // selects it and leaves the pointer fixed.
        pointer_ = increment_ == Increment::with_bit_7 ? static_cast<std::uint8_t>(byte & 0x7F) : byte;
    } else if (width_ == Width::byte) {
        store(byte);
    } else if (!low_byte_next_) {
        high_byte_ = byte;
        low_byte_next_ = true;
    } else {
        low_byte_next_ = false;
        // Bytes 0x12 then 0x34 make one store of 0x1234, so a write hook sees the whole word and
        // never half of it.
        store(static_cast<std::uint16_t>(high_byte_ << 8 | byte));
    }
    return true;
}

std::uint8_t I2cMappedDevice::read() {
    // The low byte comes from the word kept with the high byte, so both halves match even if the
    // register changes in between. The pointer moves only here, so a read that ends after the high
    // byte leaves it in place.
    if (low_byte_next_) {
        low_byte_next_ = false;
        advance();
        return static_cast<std::uint8_t>(word_out_ & 0xFF);
    }
    // A register is taken whole as its first byte goes out, so a read's side effects come once.
    const std::uint32_t value = index_[pointer_] ? index_[pointer_]->cpu_read() : 0;
    if (width_ == Width::byte) {
        advance();
        return static_cast<std::uint8_t>(value);
    }
    word_out_ = static_cast<std::uint16_t>(value);
    low_byte_next_ = true;
    return static_cast<std::uint8_t>(word_out_ >> 8);
}

namespace {

std::vector<RegisterSpec> plain_registers() {
    std::vector<RegisterSpec> map;
    // The counter is wider than a byte because an 8-bit one would wrap at 0xFF and never end the
    // loop.
    for (std::uint32_t a = 0; a <= 0xFF; ++a) map.push_back({"REG", a, 0x00, 0xFF});
    return map;
}

}  // namespace

I2cRegisterDevice::I2cRegisterDevice(Board& board, std::string name, std::uint8_t address)
    : I2cByteRegisterDevice(board, std::move(name), address, plain_registers()) {}

std::string hex8(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

std::string hex16(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

}  // namespace sim
