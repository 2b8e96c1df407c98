// For tests of I2C chip drivers and their models: the bus frames of one-register transactions,
// as the I2C module puts them on the bus; a master that talks to a model straight on the
// board's bus (no chip module, no virtual time); and a fixture for a model on its own.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "sim/board.h"
#include "sim/i2c_bus.h"

namespace test {

using namespace sim::i2c;
using sim::I2cLog;

// START, control byte, register, value, STOP, each byte acknowledged.
inline I2cLog register_write(std::uint8_t control_byte, std::uint8_t reg, std::uint8_t value) {
    return {start, write(control_byte, ack), write(reg, ack), write(value, ack), stop};
}

// START, control byte, register, repeated START, control byte + 1, one byte not acknowledged, STOP.
inline I2cLog register_read(std::uint8_t control_byte, std::uint8_t reg, std::uint8_t value) {
    return {start, write(control_byte, ack), write(reg, ack), restart, write(static_cast<std::uint8_t>(control_byte + 1), ack),
            read(value, nack), stop};
}

inline I2cLog operator+(I2cLog a, const I2cLog& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A master on the bus outside the chip: whole frames at once, at the present virtual time.
class DirectMaster {
public:
    DirectMaster(sim::I2cBus& bus, std::uint8_t address) : bus_(bus), address_(address) {}

    // Writes `bytes` from register `reg` on (several bytes: the chip's own pointer rule).
    bool write(std::uint8_t reg, const std::vector<std::uint8_t>& bytes) {
        bool ok = bus_.start(this) && bus_.write(static_cast<std::uint8_t>(address_ << 1)) && bus_.write(reg);
        for (std::size_t i = 0; ok && i < bytes.size(); ++i) ok = bus_.write(bytes[i]);
        bus_.stop(this);
        return ok;
    }
    bool write(std::uint8_t reg, std::uint8_t value) { return write(reg, std::vector<std::uint8_t>{value}); }

    // Reads `count` bytes from register `reg` on.
    std::vector<std::uint8_t> read(std::uint8_t reg, std::size_t count) {
        std::vector<std::uint8_t> bytes;
        if (bus_.start(this) && bus_.write(static_cast<std::uint8_t>(address_ << 1)) && bus_.write(reg) && bus_.start(this) &&
            bus_.write(static_cast<std::uint8_t>(address_ << 1 | 1))) {
            for (std::size_t i = 0; i < count; ++i) {
                bytes.push_back(bus_.read());
                bus_.acknowledge(i + 1 < count);
            }
        }
        bus_.stop(this);
        return bytes;
    }
    std::uint8_t read(std::uint8_t reg) {
        const std::vector<std::uint8_t> bytes = read(reg, 1);
        return bytes.empty() ? 0 : bytes[0];
    }

private:
    sim::I2cBus& bus_;
    std::uint8_t address_;
};

struct RegisterValue {
    std::uint8_t reg, value;
};
// Each register read through the bus holds its value (a model's reset values, say).
inline void expect_registers(DirectMaster& master, std::initializer_list<RegisterValue> expected) {
    for (const RegisterValue& r : expected)
        EXPECT_EQ(master.read(r.reg), r.value) << "register 0x" << std::hex << int(r.reg);
}

// A fixture for a model on its own: on a bus of a board of its own, at its default address,
// with a master that talks to it straight.
template <class Model>
class ModelTest : public ::testing::Test {
protected:
    ModelTest(sim::Part part, std::uint32_t crystal_hz, int bus_number)
        : board(part, crystal_hz), bus(board.i2c(bus_number)) {}
    void run(double seconds) { chip.clock().advance(chip.cycles(seconds)); }

    sim::Board board;
    sim::Chip& chip = board.chip();
    sim::I2cBus& bus;
    Model& model = bus.attach<Model>();
    DirectMaster master{bus, model.address()};
};

}  // namespace test
