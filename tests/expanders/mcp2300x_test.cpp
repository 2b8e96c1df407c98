// The MCP23008 driver against the chip's model on I2C2: the control byte from the address pins,
// the register each operation reaches, what the getters return, and the interrupt set-up.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "expander_board.h"
#include "mcp2300x.h"
#include "sim/devices/mcp23008.h"
#include "sim/i2c_bus.h"

namespace {

using namespace sim::i2c;
using sim::I2cCondition;
using sim::I2cLog;

// Calls the expander driver and compares the status, the frames in the bus log and the registers
// seen through peek() on two simulated chips, u2 answering at 0x40 and u3 at 0x4E. The enumerators
// count up from 0 and serve as register addresses, both in the expected frames and in peek(), so
// their order must stay as it is. Setters are checked by what arrives in a register, getters by
// driving pins from outside or injecting bus faults. The interrupt tests depend on call order,
// because reading the capture or the port clears a pending interrupt.
enum : std::uint8_t { IODIR, IPOL, GPINTEN, DEFVAL, INTCON, IOCON, GPPU, INTF, INTCAP, GPIO, OLAT };

using Mcp2300x = ExpanderBoard<sim::Mcp23008, MCP2300x_initialize>;

// The fixed part 0100 and the address pins, unmasked: 8 reaches into the fixed part.
TEST_F(Mcp2300x, TheControlByteCarriesTheAddressPins) {
    // The control byte is 0x40 plus twice the device address: 7 gives 0x4E, and 8 gives 0x50,
    // where no chip is attached, hence -3.
    const struct {
        __u_int8 device_address;
        std::uint8_t control;
        bool answered;
    } cases[] = {{0, 0x40, true}, {7, 0x4E, true}, {8, 0x50, false}};
    for (const auto& c : cases) {
        bus.clear_log();
        EXPECT_EQ(MCP2300x_set_port_value(c.device_address, 0x12), c.answered ? 0 : -3) << int(c.device_address);
        EXPECT_EQ(bus.log().at(1), write(c.control, c.answered ? ack : nack)) << int(c.device_address);
    }
    EXPECT_EQ(u2.peek(OLAT), 0x12);
    EXPECT_EQ(u3.peek(OLAT), 0x12);
}

TEST_F(Mcp2300x, EachSetterWritesItsRegisterInOneTransaction) {
    // All the setters share one signature, device address then value, so one loop can run them.
    // The configuration value 0x24 uses only bits the model implements; with 0xFF the register
    // would hold 0x3E and the comparison would fail.
    const struct {
        const char* what;
        __s_int8 (*set)(__u_int8, __u_int8);
        std::uint8_t reg, value;
    } setters[] = {
        {"direction", MCP2300x_set_port_direction, IODIR, 0x0F},
        {"polarity", MCP2300x_set_port_polarity, IPOL, 0x81},
        {"pull-ups", MCP2300x_set_port_pull_up_resistor, GPPU, 0x3C},
        {"configuration", MCP2300x_set_port_configuration, IOCON, 0x24},
        {"compare value", MCP2300x_set_interrupt_compare_value, DEFVAL, 0x5A},
        {"compare enable", MCP2300x_set_interrupt_compare_enable, INTCON, 0xA5},
        {"port value: to the latch", MCP2300x_set_port_value, GPIO, 0x66},
    };
    for (const auto& s : setters) {
        bus.clear_log();
        EXPECT_EQ(s.set(7, s.value), 0) << s.what;
        EXPECT_EQ(bus.log(), (I2cLog{start, write(0x4E, ack), write(s.reg, ack), write(s.value, ack), stop}))
            << s.what << ": " << sim::to_string(bus.log());
        // A write to GPIO lands in the output latch, so that row is looked up in OLAT; GPIO itself
        // would show pin levels.
        EXPECT_EQ(u3.peek(s.reg == GPIO ? std::uint8_t{OLAT} : s.reg), s.value) << s.what;
    }
    EXPECT_EQ(MCP2300x_set_register(7, OLAT, 0x99), 0);
    EXPECT_EQ(u3.peek(OLAT), 0x99);
}

TEST_F(Mcp2300x, GettersReturnTheRegisterOrZeroWhenTheReadFails) {
    u2.pins().drive(0, sim::Drive::high);
    u2.pins().drive(6, sim::Drive::high);
    // Pins 0 and 6 are driven high and the others float low: 0x01 + 0x40 = 0x41. In the log below,
    // the written 0x41 is the control byte for reading and the read 0x41 is this port value.
    EXPECT_EQ(MCP2300x_get_port_value(0), 0x41);
    EXPECT_EQ(bus.log(), (I2cLog{start, write(0x40, ack), write(GPIO, ack), restart, write(0x41, ack), read(0x41, nack), stop}));
    EXPECT_EQ(MCP2300x_get_register(0, IODIR), 0xFF);
    // Without a fault these calls return 0x41 and 0xFF, so a 0 can only mean failure here. A
    // caller cannot tell it from a port that really reads 0.
    const struct {
        const char* what;
        std::function<void()> inject;
    } failures[] = {
        {"absent", [&] { bus.set_absent(0x20); }},
        {"register refused", [&] { bus.nack_byte(1); }},
        {"collision at the repeated START", [&] { bus.collide(I2cCondition::restart); }},
        {"collision at STOP", [&] { bus.collide(I2cCondition::stop); }},
    };
    for (const auto& f : failures) {
        bus.clear_faults();
        f.inject();
        EXPECT_EQ(MCP2300x_get_port_value(0), 0) << f.what;
        // The fault is injected afresh for the second getter, since the first call may have used
        // it up.
        bus.clear_faults();
        f.inject();
        EXPECT_EQ(MCP2300x_get_register(0, IODIR), 0) << f.what;
    }
}

// A pin change with GP3 enabled: the flag and capture getters show it, and the interrupt set-up
// itself clears what was pending with its read of GPIO.
TEST_F(Mcp2300x, TheInterruptRegistersShowAChangeAndTheSetUpClearsAPendingOne) {
    // Pull-ups come first so that the pins are high before GP3 is watched; raising them afterwards
    // would itself count as a change. A compare enable of 0 selects comparison with the previous
    // level.
    ASSERT_EQ(MCP2300x_set_port_pull_up_resistor(0, 0xFF), 0);
    ASSERT_EQ(MCP2300x_set_interrupt_compare_enable(0, 0x00), 0);
    ASSERT_EQ(MCP2300x_set_port_interrupt(0, 0x08), 0);
    u2.pins().drive(3, sim::Drive::low);
    // The flag is read before the capture, because reading the capture clears the interrupt.
    EXPECT_EQ(MCP2300x_get_port_interrupt_flag(0), 0x08);
    EXPECT_EQ(MCP2300x_get_port_interrupt_capture(0), 0xF7);
    // Letting GP3 go back up is a change as well, which leaves an interrupt pending for the set-up
    // below to clear.
    u2.pins().drive(3, sim::Drive::none);
    ASSERT_TRUE(u2.interrupt_active());
    bus.clear_log();
    EXPECT_EQ(MCP2300x_set_port_interrupt(0, 0x18), 0);
    EXPECT_EQ(bus.log(), (I2cLog{start, write(0x40, ack), write(GPINTEN, ack), write(0x18, ack), stop, start,
                                 write(0x40, ack), write(GPIO, ack), restart, write(0x41, ack), read(0xFF, nack), stop}));
    EXPECT_FALSE(u2.interrupt_active());
    EXPECT_EQ(u2.peek(GPINTEN), 0x18);
}

TEST_F(Mcp2300x, TheInterruptSetUpReportsItsWriteOnly) {
    bus.collide(I2cCondition::restart);  // only the clearing read has a repeated START
    EXPECT_EQ(MCP2300x_set_port_interrupt(0, 0x01), 0);
    EXPECT_EQ(u2.peek(GPINTEN), 0x01);
    // Counted from 0: control byte, register, data. The refused write decides the status although
    // the clearing read that follows succeeds.
    bus.nack_byte(2);  // the write's data byte
    EXPECT_EQ(MCP2300x_set_port_interrupt(0, 0x02), -3);
    EXPECT_EQ(bus.log().back(), stop) << "the read is made all the same: " << sim::to_string(bus.log());
    // The last entry is the STOP, so the one before it is the byte the clearing read fetched:
    // 0x00, because no pull-ups are on and the inputs float low.
    EXPECT_EQ(bus.log().end()[-2], read(0x00, nack));
}

}  // namespace
