// For tests of the real-time clock models on their own: the model on I2C2 of a board of the
// clock examples' part, and the second at which a flag of the chip first rises.
#pragma once
#include <cstdint>

#include "i2c_device_test.h"

namespace device_test {

template <class Model>
class ClockModelTest : public ModelTest<Model> {
protected:
    ClockModelTest() : ModelTest<Model>(sim::Part::PIC32MX220F032B, 20'000'000, 2) {}

    // The seconds of a run, one by one, after which `flag` of register `reg` is first seen set;
    // -1 if it is not within `seconds`.
    int first_flag(std::uint8_t reg, std::uint8_t flag, int seconds) {
        for (int s = 1; s <= seconds; ++s) {
            this->run(1);
            if (this->master.read(reg) & flag) return s;
        }
        return -1;
    }

    Model& rtc = this->model;
};

}  // namespace device_test
