// The board of a test of an I2C chip: a PIC32 with the chip's model on one of its buses, for the
// tests of the model on its own (I2cBoard, ModelTest) and of its driver (I2cDriverBoard). Tests
// attach the chips' models to `bus`.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "i2c_frames.h"
#include "norvo_types.h"
#include "pic_32_bits_module_i2c.h"
#include "pic_32_bits_module_io.h"
#include "sim/board.h"
#include "sim/i2c_bus.h"

namespace test {

struct I2cSetup {
    sim::Part part = sim::Part::PIC32MX220F032B;
    std::uint32_t crystal_hz = 20'000'000;
    int bus = 2;
    std::uint8_t control_byte = 0;  // of the chip under test: its address shifted left
    // On a board that runs a driver: the virtual time after which a wait that never ends fails
    // the test.
    double budget_seconds = 60.0;
    // On a board that runs a driver: every pin made digital first, as the examples do (the I2C2
    // pins are analog inputs after reset).
    bool pins_digital = true;
};

// A board on which nothing runs: its time stands until the test moves it.
class I2cBoard : public ::testing::Test {
protected:
    explicit I2cBoard(const I2cSetup& setup = {}) : board(setup.part, setup.crystal_hz), bus(board.i2c(setup.bus)), setup_(setup) {}

    void wait(double seconds) { chip.clock().advance(chip.cycles(seconds)); }
    double seconds_since(sim::Cycles from) const { return chip.seconds(chip.now() - from); }
    // The bus log as the register transactions of the chip under test.
    std::vector<std::string> frames() const { return register_frames(bus.log(), setup_.control_byte); }

    sim::Board board;
    sim::Chip& chip = board.chip();
    sim::I2cBus& bus;
    const I2cSetup setup_;
};

struct RegisterValue {
    std::uint8_t reg, value;
};
// Each register read through the bus holds its value (a model's reset values, say).
inline void expect_registers(DirectMaster& master, std::initializer_list<RegisterValue> expected) {
    for (const RegisterValue& r : expected)
        EXPECT_EQ(master.read(r.reg), r.value) << "register 0x" << std::hex << int(r.reg);
}

// A model on its own, at its default address, with a master that talks to it straight.
template <class Model>
class ModelTest : public I2cBoard {
protected:
    explicit ModelTest(const I2cSetup& setup = {}) : I2cBoard(setup) {}

    Model& model = bus.attach<Model>();
    DirectMaster master{bus, model.address()};
};

// A board that runs a driver, or the I2C2 module on its own.
class I2cDriverBoard : public I2cBoard {
protected:
    explicit I2cDriverBoard(const I2cSetup& setup = {}) : I2cBoard(setup) {}

    void SetUp() override {
        board.set_time_budget(chip.cycles(setup_.budget_seconds));
        if (setup_.pins_digital) IO_set_all_ports_as_inputs();
    }

    // The chip's registers one at a time through the I2C2 module, opened as the drivers open it.
    void open_bus(__u_int16 khz) {
        I2C2_open(I2C_slew_rate_on);
        I2C2_baud_rate(khz);
    }
    void write_register(std::uint8_t reg, std::uint8_t value) {
        ASSERT_EQ(I2C2_write_byte_to_external_device(setup_.control_byte, reg, value), 0) << hex_byte(reg);
    }
    std::uint8_t read_register(std::uint8_t reg) {
        __u_int8 value = 0;
        EXPECT_EQ(I2C2_read_byte_from_external_device(setup_.control_byte, reg, &value), 0) << hex_byte(reg);
        return value;
    }
};

}  // namespace test
