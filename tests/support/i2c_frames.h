// Frames put on a board's I2C bus straight from a test, as a master clocks them, to test device
// models without a driver in between. Each frame happens at the current virtual time.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/i2c_bus.h"

namespace test {

class I2cFrames {
public:
    explicit I2cFrames(sim::I2cBus& bus) : bus_(bus) {}

    // START (a repeated START after a frame left without STOP), the bytes, then STOP unless
    // `then_stop` is false. Returns whether each byte was acknowledged; a refused byte ends the
    // list of bytes sent.
    std::vector<bool> write(const std::vector<std::uint8_t>& bytes, bool then_stop = true) {
        std::vector<bool> acks;
        bus_.start(this);
        for (std::uint8_t b : bytes) {
            acks.push_back(bus_.write(b));
            if (!acks.back()) break;
        }
        if (then_stop) bus_.stop(this);
        return acks;
    }

    // START, the address byte for reading, `count` bytes (each acknowledged but the last), STOP.
    // Empty when the address byte is refused.
    std::vector<std::uint8_t> read(std::uint8_t address_byte, std::size_t count) {
        std::vector<std::uint8_t> bytes;
        bus_.start(this);
        if (bus_.write(address_byte)) {
            for (std::size_t i = 0; i < count; ++i) {
                bytes.push_back(bus_.read());
                bus_.acknowledge(i + 1 < count);
            }
        }
        bus_.stop(this);
        return bytes;
    }

    // A register-pointer read: the address byte and `pointer` bytes without STOP, then the read.
    std::vector<std::uint8_t> read_from(std::uint8_t address_byte, const std::vector<std::uint8_t>& pointer,
                                        std::size_t count) {
        std::vector<std::uint8_t> head{address_byte};
        head.insert(head.end(), pointer.begin(), pointer.end());
        write(head, false);
        return read(static_cast<std::uint8_t>(address_byte | 1), count);
    }

private:
    sim::I2cBus& bus_;
};

}  // namespace test
