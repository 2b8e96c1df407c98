// A board with a chip on I2C2, for the tests of its driver and of its model: the bus log as the
// chip's register transactions, register access straight through the I2C2 module, and waits in
// virtual time.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pic_32_bits_module_i2c.h"
#include "i2c_frames.h"
#include "pic_32_bits_module_io.h"
#include "sim/board.h"
#include "sim/i2c_bus.h"

namespace test {

class I2c2ChipTest : public ::testing::Test {
protected:
    I2c2ChipTest(sim::Part part, std::uint8_t control_byte) : board(part, 20'000'000), control_byte_(control_byte) {}

    void SetUp() override {
        board.set_time_budget(chip.cycles(60.0));  // a wait that never ends fails the test
        IO_set_all_ports_as_inputs();              // SDA2 and SCL2 are analog pins after reset
    }
    void open_bus(__u_int16 khz) {
        I2C2_open(8);
        I2C2_baud_rate(khz);
    }
    void write(std::uint8_t address, std::uint8_t value) {
        ASSERT_EQ(I2C2_write_byte_to_external_device(control_byte_, address, value), 0) << hex_byte(address);
    }
    std::uint8_t read(std::uint8_t address) {
        __u_int8 value = 0;
        EXPECT_EQ(I2C2_read_byte_from_external_device(control_byte_, address, &value), 0) << hex_byte(address);
        return value;
    }
    std::vector<std::string> frames() const { return register_frames(bus.log(), control_byte_); }
    void wait(double seconds) { chip.clock().advance(chip.cycles(seconds)); }

    sim::Board board;
    sim::Chip& chip = board.chip();
    sim::I2cBus& bus = board.i2c(2);

private:
    std::uint8_t control_byte_;
};

}  // namespace test
