// External chips behind the I2C register-pointer protocol, with their registers declared as a
// map: each register once, as a RegisterSpec whose offset is its address (the pointer value),
// with its reset value, the bits a bus write changes and those it can only clear; a model hangs
// the side effects (read-only flags, clear on read, self-clearing commands, conversions started
// by a write) on the register as on_write / on_read hooks beside its declaration. Addresses the
// map leaves out read as 0 and ignore writes, unless the model says otherwise.
//
// The first byte a master writes after the address sets the pointer; further bytes write the
// registers from there; a read returns them from there. The chips differ in two ways:
//  - 8-bit registers, a byte each (I2cByteRegisterDevice), or 16-bit registers, high byte first
//    (I2cWordRegisterDevice): a written register is taken whole when its low byte arrives (a lone
//    high byte changes nothing), and a read register is taken whole as its high byte goes out.
//  - how the pointer moves after each register, the chip's own rule, given as an Increment.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/i2c_bus.h"
#include "sim/registers.h"

namespace sim {

class I2cMappedDevice : public I2cDevice {
public:
    enum class Width : std::uint8_t { byte, word };
    // How the pointer moves after each register read or written.
    enum class Increment : std::uint8_t {
        always,      // to the next address, from `last` back to 0
        with_bit_7,  // only when bit 7 of the pointer byte was set (bits 6:0 are the address)
        never,       // it stays where it was set, from one transfer to the next
    };

    bool declared(std::uint8_t address) const { return index_[address] != nullptr; }
    // A declared register; asking for one the map leaves out is a fault.
    Register& at(std::uint8_t address);
    const Register& at(std::uint8_t address) const;
    std::uint8_t pointer() const { return pointer_; }
    // Every register back to its reset value, without side effects (a reset of the chip).
    void reset_registers();

    bool addressed(std::uint8_t address, bool read) override;
    bool write(std::uint8_t byte) override;
    std::uint8_t read() override;

protected:
    I2cMappedDevice(Board& board, std::string name, std::uint8_t address, const std::vector<RegisterSpec>& map,
                    Width width, Increment increment, std::uint8_t last);
    // What a register holds (0 for an address the map leaves out), without a read's side effects.
    std::uint32_t held(std::uint8_t address) const { return index_[address] ? index_[address]->value() : 0; }
    // A bus write to an address the map leaves out: ignored unless a model overrides it.
    virtual void write_undeclared(std::uint8_t address, std::uint16_t value) { (void)address, (void)value; }

private:
    void store(std::uint16_t value);
    void advance();

    RegisterBlock block_;
    std::array<Register*, 256> index_{};
    Width width_;
    Increment increment_;
    std::uint8_t last_;
    std::uint8_t pointer_ = 0;
    bool pointer_next_ = true;     // the next byte written sets the pointer
    bool auto_increment_ = false;  // with_bit_7: the pointer byte asked for it
    bool low_byte_next_ = false;   // 16-bit: the high byte has come in or gone out
    std::uint8_t high_byte_ = 0;   // 16-bit: written, waiting for its low byte
    std::uint16_t word_out_ = 0;   // 16-bit: read, its low byte still to go
};

// 8-bit registers (the clock chips, the pressure, humidity and motion sensors).
class I2cByteRegisterDevice : public I2cMappedDevice {
public:
    I2cByteRegisterDevice(Board& board, std::string name, std::uint8_t address, const std::vector<RegisterSpec>& map,
                          Increment increment = Increment::always, std::uint8_t last = 0xFF)
        : I2cMappedDevice(board, std::move(name), address, map, Width::byte, increment, last) {}
    std::uint8_t value(std::uint8_t address) const { return static_cast<std::uint8_t>(held(address)); }
};

// 16-bit registers behind a pointer that never moves by itself: a read returns the register it
// points at again and again (the TI sensors OPT3001 and TMP1075).
class I2cWordRegisterDevice : public I2cMappedDevice {
public:
    I2cWordRegisterDevice(Board& board, std::string name, std::uint8_t address, const std::vector<RegisterSpec>& map)
        : I2cMappedDevice(board, std::move(name), address, map, Width::word, Increment::never, 0xFF) {}
    std::uint16_t value(std::uint8_t pointer) const { return static_cast<std::uint16_t>(held(pointer)); }
};

// A stand-in for tests: 256 plain registers, each written and read as it stands.
//   auto& chip = bus.attach<sim::I2cRegisterDevice>("SENSOR", 0x68);
//   chip.reg(0x07) = 0x10;
class I2cRegisterDevice : public I2cByteRegisterDevice {
public:
    I2cRegisterDevice(Board& board, std::string name, std::uint8_t address);

    // One register as a byte to assign or compare.
    class Byte {
    public:
        explicit Byte(Register& reg) : reg_(reg) {}
        Byte& operator=(std::uint8_t value) {
            reg_.hw_write(value);
            return *this;
        }
        operator std::uint8_t() const { return static_cast<std::uint8_t>(reg_.value()); }

    private:
        Register& reg_;
    };
    Byte reg(std::uint8_t address) { return Byte(at(address)); }
};

// "0x1A" and "0x1A2B", for report lines.
std::string hex8(std::uint8_t value);
std::string hex16(std::uint16_t value);

}  // namespace sim
