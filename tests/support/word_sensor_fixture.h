// A board with one sensor of 16-bit registers on I2C2 (a model from sim/devices) and its
// driver's register access, opened as the driver's initialise does it, with the bus sequences
// such a driver makes. `Traits` names the chip: its model, address and driver operations (see
// word_sensor_driver_tests.h for all it holds).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "i2c_board.h"
#include "i2c_frames.h"
#include "norvo_types.h"

namespace test {

// A write operation of a driver, with the register and word it must send.
struct Write {
    const char* what;
    __s_int8 (*write)();
    __u_int8 reg;
    __u_int16 word;
};
// A word in the result register (0x00) and what the driver makes of it.
struct Reading {
    __u_int16 word;
    double value;
};

template <class Traits>
class WordSensorTest : public I2cDriverBoard {
protected:
    using Model = typename Traits::Model;
    static constexpr std::uint8_t address = Traits::address;
    static constexpr std::uint8_t control = address << 1;
    static constexpr std::uint32_t I2C2CON = 0xBF805100, I2C2BRG = 0xBF805140;

    WordSensorTest() : I2cDriverBoard({.control_byte = control, .budget_seconds = 20.0}) {}
    void SetUp() override {
        I2cDriverBoard::SetUp();
        Traits::initialize(400);
    }

    // A register through the driver, expecting success.
    __u_int16 get(__u_int8 reg) {
        __u_int16 word = 0xEEEE;
        EXPECT_EQ(Traits::get_register(address, reg, &word), 0) << "register " << int(reg);
        return word;
    }
    void set(__u_int8 reg, __u_int16 word) {
        EXPECT_EQ(Traits::set_register(address, reg, word), 0) << "register " << int(reg);
    }

    static sim::I2cLog word_write(__u_int8 reg, __u_int16 word) { return register_write(control, reg, bytes_of(word)); }
    static sim::I2cLog word_read(__u_int8 reg, __u_int16 word) { return register_read(control, reg, bytes_of(word)); }
    static std::vector<std::uint8_t> bytes_of(__u_int16 word) {
        return {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
    }

    Model& sensor = bus.attach<Model>("SENSOR", address);
};

}  // namespace test
