// The PCF8574 driver against the chip's model on I2C2: the address bytes, the pins written and
// read, and failures: -1, a STOP after a refused byte, the caller's byte left alone.
#include <gtest/gtest.h>

#include <functional>

#include "expander_board.h"
#include "pcf8574.h"
#include "sim/devices/pcf8574.h"
#include "sim/i2c_bus.h"

namespace {

using namespace sim::i2c;
using sim::I2cCondition;
using sim::I2cLog;

using Pcf8574 = ExpanderBoard<sim::Pcf8574, PCF8574_initialize>;

// Drives two simulated expanders through the driver and checks the status, the output latch and
// the bus log. The chip has no register address: a write is the address byte and the data, a read
// the address byte plus one and a single byte back. Pins released high can be pulled low from
// outside, which is how the tests produce input. After each injected failure a normal read and
// write must succeed, so the failure table also covers recovery, and the last test shows how the
// bus looks when a refused frame was never closed.
TEST_F(Pcf8574, WritesAndReadsWithTheAddressPinsInTheAddressByte) {
    const struct {
        __u_int8 device_address;
        sim::Pcf8574* chip;
        std::uint8_t address_byte;
    } cases[] = {{0, &u2, 0x40}, {7, &u3, 0x4E}};
    for (const auto& c : cases) {
        bus.clear_log();
        EXPECT_EQ(PCF8574_write_data(c.device_address, 0x3C), 0);
        EXPECT_EQ(c.chip->latch(), 0x3C);
        // 0x3C releases pins 2 to 5. Pulling pin 2 low takes 0x04 away, so the read gives 0x38
        // while the latch keeps 0x3C.
        c.chip->pins().drive(2, sim::Drive::low);
        __u_int8 data = 0;
        EXPECT_EQ(PCF8574_read_data(c.device_address, &data), 0);
        EXPECT_EQ(data, 0x38) << "a pin released high and pulled low from outside reads 0";
        const std::uint8_t a = c.address_byte;
        EXPECT_EQ(bus.log(), (I2cLog{start, write(a, ack), write(0x3C, ack), stop, start, write(a + 1, ack), read(0x38, nack), stop}))
            << sim::to_string(bus.log());
    }
}

TEST_F(Pcf8574, AfterWritingOnesEveryPinReadsHighUnlessPulledLow) {
    // Ones release the pins; a pin whose latch bit is 0 is held low by the chip and could not
    // serve as an input.
    ASSERT_EQ(PCF8574_write_data(0, 0xFF), 0);
    __u_int8 data = 0;
    EXPECT_EQ(PCF8574_read_data(0, &data), 0);
    EXPECT_EQ(data, 0xFF);
    u2.pins().drive(7, sim::Drive::low);
    EXPECT_EQ(PCF8574_read_data(0, &data), 0);
    EXPECT_EQ(data, 0x7F);
}

// A refused byte ends the transfer with a STOP; a collision at START leaves nothing to end.
TEST_F(Pcf8574, FailuresGiveMinusOneAndLeaveTheByteUntouched) {
    const auto refuse = [](int position) { return [position](sim::I2cBus& b) { b.nack_byte(position); }; };
    const auto collide = [](I2cCondition at) { return [at](sim::I2cBus& b) { b.collide(at); }; };
    const auto absent = [](sim::I2cBus& b) { b.set_absent(0x20); };
    const struct Case {
        const char* what;
        std::function<void(sim::I2cBus&)> inject;
        bool read;
        I2cLog expected;
    } cases[] = {
        {"write: absent", absent, false, {start, write(0x40, nack), stop}},
        {"write: data refused", refuse(1), false, {start, write(0x40, ack), write(0x5A, nack), stop}},
        {"write: collision at START", collide(I2cCondition::start), false, {collision(I2cCondition::start)}},
        {"write: collision at STOP", collide(I2cCondition::stop), false,
         {start, write(0x40, ack), write(0x5A, ack), collision(I2cCondition::stop)}},
        {"read: absent", absent, true, {start, write(0x41, nack), stop}},
        {"read: collision at START", collide(I2cCondition::start), true, {collision(I2cCondition::start)}},
        {"read: collision at STOP", collide(I2cCondition::stop), true,
         {start, write(0x41, ack), read(0xFF, nack), collision(I2cCondition::stop)}},
    };
    for (const Case& c : cases) {
        bus.clear_faults();
        bus.clear_log();
        c.inject(bus);
        __u_int8 data = 0xEE;
        EXPECT_EQ(c.read ? PCF8574_read_data(0, &data) : PCF8574_write_data(0, 0x5A), -1) << c.what;
        EXPECT_EQ(bus.log(), c.expected) << c.what << ": " << sim::to_string(bus.log());
        EXPECT_EQ(data, 0xEE) << c.what;
        // What comes next works: a leftover collision flag or an unfinished frame does not stick.
        bus.clear_faults();
        EXPECT_EQ(PCF8574_read_data(0, &data), 0) << "after " << c.what;
        EXPECT_EQ(PCF8574_write_data(0, 0xFF), 0) << "after " << c.what;
    }
}

// The bus is released after a refusal: the next transaction is a frame of its own. (A START over
// a frame left open stops the run: the module's behaviour there is not described.)
TEST_F(Pcf8574, ARefusedByteReleasesTheBusForTheNextTransaction) {
    bus.set_absent(0x20);
    __u_int8 data = 0xEE;
    EXPECT_EQ(PCF8574_read_data(0, &data), -1);
    EXPECT_EQ(PCF8574_write_data(0, 0x0F), -1);
    bus.clear_faults();
    EXPECT_EQ(PCF8574_read_data(0, &data), 0);
    EXPECT_EQ(bus.log(), (I2cLog{start, write(0x41, nack), stop, start, write(0x40, nack), stop, start, write(0x41, ack),
                                 read(0xFF, nack), stop}));
    EXPECT_EQ(data, 0xFF);
}

}  // namespace
