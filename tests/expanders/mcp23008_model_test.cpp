// The MCP23008 model on the bus, driven frame by frame: the register map at reset, the register
// pointer, the pins' drive and levels, and interrupt on change.
#include <gtest/gtest.h>

#include <vector>

#include "i2c_board.h"
#include "sim/board.h"
#include "sim/devices/mcp23008.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

enum : std::uint8_t { IODIR, IPOL, GPINTEN, DEFVAL, INTCON, IOCON, GPPU, INTF, INTCAP, GPIO, OLAT };

class Mcp23008Model : public test::I2cBoard {
protected:
    void set(std::uint8_t reg, std::uint8_t value) { master.frame({0x40, reg, value}); }
    std::uint8_t get(std::uint8_t reg) { return master.read_from(0x40, {reg}, 1).at(0); }
    void drive(int bit, sim::Drive d) { u2.pins().drive(bit, d); }

    sim::Mcp23008& u2 = bus.attach<sim::Mcp23008>("U2", 0);
    test::DirectMaster master{bus};
};

// From 0x00 on, the pointer moves on after every byte and wraps after OLAT (0x0A).
TEST_F(Mcp23008Model, ResetValuesReadInOneSequentialRead) {
    EXPECT_EQ(master.read_from(0x40, {IODIR}, 12), (Bytes{0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF}));
    for (int bit = 0; bit < 8; ++bit) EXPECT_FALSE(u2.pins().level(bit)) << "inputs without pull-ups float";
}

TEST_F(Mcp23008Model, SeqopHoldsThePointerOnItsRegister) {
    set(IOCON, 0x20);
    master.frame({0x40, OLAT, 0x01, 0x02, 0x03});
    EXPECT_EQ(u2.peek(OLAT), 0x03);
    EXPECT_EQ(u2.peek(0x00), 0xFF) << "IODIR, after OLAT, untouched";
    EXPECT_EQ(master.read_from(0x40, {OLAT}, 3), (Bytes{0x03, 0x03, 0x03}));
    set(IOCON, 0xFF);
    EXPECT_EQ(u2.peek(IOCON), 0x3E) << "bits 7, 6 and 0 are not implemented";
}

// Outputs push the latch; inputs float or follow their pull-up and whatever drives them; GPIO
// reads the pins, inverted where IPOL says, and a write to it lands in OLAT.
TEST_F(Mcp23008Model, PinsFollowDirectionLatchPullUpsAndPolarity) {
    set(IODIR, 0xF0);  // GP0-GP3 outputs
    set(GPIO, 0xA5);
    EXPECT_EQ(u2.peek(OLAT), 0xA5);
    EXPECT_EQ(u2.pins().levels(), 0x05) << "GP4-GP7 are inputs and float low";
    set(GPPU, 0x30);
    EXPECT_EQ(u2.pins().levels(), 0x35);
    drive(4, sim::Drive::low);
    drive(7, sim::Drive::high);
    EXPECT_EQ(get(GPIO), 0xA5);
    set(IPOL, 0x80);
    EXPECT_EQ(get(GPIO), 0x25);
    EXPECT_EQ(get(OLAT), 0xA5) << "the latch still holds what was written";
}

TEST_F(Mcp23008Model, InterruptOnChangeAgainstThePreviousLevel) {
    set(GPPU, 0xFF);
    set(GPINTEN, 0x09);  // GP0 and GP3
    EXPECT_EQ(get(INTF), 0x00);
    drive(3, sim::Drive::low);
    EXPECT_TRUE(u2.interrupt_active());
    drive(0, sim::Drive::low);  // a second change while the first is pending adds nothing
    drive(5, sim::Drive::low);  // not enabled
    EXPECT_EQ(get(INTF), 0x08);
    EXPECT_EQ(get(INTCAP), 0xF7) << "the port when GP3 fell";
    EXPECT_FALSE(u2.interrupt_active()) << "reading INTCAP clears it";
    drive(3, sim::Drive::none);
    EXPECT_EQ(get(INTF), 0x08) << "the release is a change too";
    EXPECT_EQ(get(GPIO), 0xDE);
    EXPECT_EQ(get(INTF), 0x00) << "reading GPIO clears it";
    set(INTF, 0xFF);
    set(INTCAP, 0xFF);
    EXPECT_EQ(u2.peek(INTF), 0x00) << "read only";
    EXPECT_EQ(u2.peek(INTCAP), 0xDE) << "read only: still the port when GP3 rose";
}

// Against DEFVAL the interrupt lasts as long as the mismatch: clearing it while the pin still
// differs brings it back.
TEST_F(Mcp23008Model, InterruptAgainstTheDefaultValueLastsWhileThePinDiffers) {
    set(GPPU, 0xFF);
    set(DEFVAL, 0xFF);
    set(INTCON, 0x02);
    set(GPINTEN, 0x02);
    EXPECT_FALSE(u2.interrupt_active());
    drive(1, sim::Drive::low);
    EXPECT_EQ(get(INTCAP), 0xFD);
    EXPECT_TRUE(u2.interrupt_active()) << "still low";
    drive(1, sim::Drive::none);
    EXPECT_TRUE(u2.interrupt_active()) << "a pending interrupt waits for its read";
    EXPECT_EQ(get(GPIO), 0xFF);
    EXPECT_FALSE(u2.interrupt_active());
    set(DEFVAL, 0x00);
    EXPECT_EQ(get(INTF), 0x02) << "a new default value the pin differs from";
}

TEST_F(Mcp23008Model, AnswersAtItsAddressPinsOnly) {
    auto& u3 = bus.attach<sim::Mcp23008>("U3", 7);
    EXPECT_EQ(master.frame({0x4E, OLAT, 0x3C}), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(u3.peek(OLAT), 0x3C);
    EXPECT_EQ(u2.peek(OLAT), 0x00);
    EXPECT_EQ(master.frame({0x50}), std::vector<bool>{false});
}

}  // namespace
