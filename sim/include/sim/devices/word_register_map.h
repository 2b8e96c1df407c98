// External chips with 16-bit registers behind an 8-bit pointer on I2C, high byte first (the TI
// sensors OPT3001 and TMP1075). The first byte a master writes after the address sets the
// pointer; each following pair of bytes writes the register it points at, taken whole when its
// low byte arrives (a lone high byte changes nothing); a read returns that register, high byte
// then low byte, again and again. The pointer stays where it was set from one transfer to the
// next and never moves by itself.
//
// Registers are declared as a map: each one once, as a RegisterSpec whose offset is its pointer
// value, with its reset value and the bits a bus write changes; a model hangs the side effects
// (read-only flags, clear on read, conversions started by a write) on the register as on_write /
// on_read hooks beside its declaration. Pointer values the map leaves out read as 0 and ignore
// writes.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/i2c_bus.h"
#include "sim/registers.h"

namespace sim {

class I2cWordRegisterDevice : public I2cDevice {
public:
    I2cWordRegisterDevice(Board& board, std::string name, std::uint8_t address, const std::vector<RegisterSpec>& map);

    // A declared register; asking for one the map leaves out is a fault.
    Register& at(std::uint8_t pointer);
    // What a register holds (0 for one the map leaves out), without a read's side effects.
    std::uint16_t value(std::uint8_t pointer) const;
    std::uint8_t pointer() const { return pointer_; }

    void start() override;
    bool addressed(std::uint8_t address, bool read) override;
    bool write(std::uint8_t byte) override;
    std::uint8_t read() override;

private:
    RegisterBlock block_;
    std::array<Register*, 256> index_{};
    std::uint8_t pointer_ = 0;
    enum class Next : std::uint8_t { pointer, high_byte, low_byte } next_ = Next::pointer;
    std::uint8_t high_byte_ = 0;
    bool low_byte_out_ = false;  // reading: the high byte has gone, the low byte comes next
    std::uint16_t word_out_ = 0;
};

// "0x1A2B", for report lines.
std::string hex16(std::uint16_t value);

}  // namespace sim
