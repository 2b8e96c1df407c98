// The board of a driver test for a chip on I2C2: a PIC32MX220F032B at 20 MHz, every pin made
// digital as the examples do first, and the bus opened and clocked by the driver's initialise.
// Tests attach the chip models to `bus`.
#pragma once
#include <gtest/gtest.h>

#include "norvo_types.h"
#include "pic_32_bits_module_io.h"
#include "sim/board.h"
#include "sim/i2c_bus.h"

namespace test {

template <void (*initialize)(__u_int16)>
class I2c2DriverBoard : public ::testing::Test {
protected:
    void SetUp() override {
        board.set_time_budget(chip.cycles(2.0));  // a wait that never ends fails the test
        IO_set_all_ports_as_inputs();              // SCL2 and SDA2 are analog pins after reset
        initialize(100);
        bus.clear_log();
    }

    sim::Board board{sim::Part::PIC32MX220F032B, 20'000'000};
    sim::Chip& chip = board.chip();
    sim::I2cBus& bus = board.i2c(2);
};

}  // namespace test
