// For tests of I2C chip models: registers read straight through the bus, and a fixture for a
// model on its own.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "i2c_frames.h"
#include "sim/board.h"
#include "sim/i2c_bus.h"

namespace test {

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
