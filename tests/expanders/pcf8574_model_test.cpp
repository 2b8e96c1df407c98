// The PCF8574 model on the bus: the latch at power-on, quasi-bidirectional pins, and bare data
// bytes in both directions.
#include <gtest/gtest.h>

#include <vector>

#include "i2c_board.h"
#include "sim/board.h"
#include "sim/devices/pcf8574.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class Pcf8574Model : public test::I2cBoard {
protected:
    sim::Pcf8574& u2 = bus.attach<sim::Pcf8574>("U2", 0);
    test::DirectMaster master{bus};
};

// A 1 is a weak pull-up that a button overrides; a 0 holds the pin low whatever is outside.
TEST_F(Pcf8574Model, PinsAreQuasiBidirectional) {
    EXPECT_EQ(u2.latch(), 0xFF);
    EXPECT_EQ(master.read_frame(0x41, 1), Bytes{0xFF}) << "power-on: every pin released high";
    u2.pins().drive(2, sim::Drive::low);
    EXPECT_EQ(master.read_frame(0x41, 1), Bytes{0xFB});
    master.frame({0x40, 0x0F});
    EXPECT_EQ(u2.pins().levels(), 0x0B);
    u2.pins().drive(2, sim::Drive::none);
    EXPECT_EQ(master.read_frame(0x41, 2), (Bytes{0x0F, 0x0F})) << "a read goes on while the master acknowledges";
}

TEST_F(Pcf8574Model, EveryDataByteSetsThePins) {
    std::vector<std::uint8_t> levels;
    u2.pins().on_change([&](int, bool, sim::Cycles) { levels.push_back(u2.pins().levels()); });
    master.frame({0x40, 0xFE, 0xFC});
    EXPECT_EQ(levels, (Bytes{0xFE, 0xFC}));
    EXPECT_EQ(u2.latch(), 0xFC);
}

TEST_F(Pcf8574Model, TheAVariantAnswersFrom0x38) {
    auto& a = bus.attach<sim::Pcf8574>("U3", 5, 0x38);  // 0x3D
    EXPECT_EQ(master.frame({0x7A, 0x00}), (std::vector<bool>{true, true}));
    EXPECT_EQ(a.latch(), 0x00);
    EXPECT_EQ(u2.latch(), 0xFF);
}

}  // namespace
