// The ADXL345 driver against the accelerometer model on I2C2 (and, for readings of any byte
// pair, a plain register file at the chip's address): the bytes of each operation, how a
// reading is put together, and failed reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "i2c_board.h"
#include "adxl345.h"
#include "sim/devices/adxl345.h"

namespace {

using Frames = std::vector<std::string>;

constexpr std::uint8_t CONTROL_BYTE = 0xA6;
constexpr std::uint32_t I2C2BRG = 0xBF805140;

// Sets up the bus without a device. The two fixtures derived from it each put their own device at
// the chip's address, so a test chooses between real sensor behaviour and freely settable bytes.
class Adxl345Test : public test::I2cDriverBoard {
protected:
    Adxl345Test() : I2cDriverBoard({.part = sim::Part::PIC32MX220F032B, .control_byte = CONTROL_BYTE}) {}
};

class Adxl345OnModel : public Adxl345Test {
protected:
    sim::Adxl345& accel = bus.attach<sim::Adxl345>("ACCEL");
};

// Any byte pair, from a register file in the chip's place.
class Adxl345OnRegisters : public Adxl345Test {
protected:
    // The speed limit has to be raised before the initialisation, which runs the bus at 400 kHz.
    // Clearing the log afterwards leaves only the frames of the operation under test.
    void SetUp() override {
        Adxl345Test::SetUp();
        registers.set_max_scl_hz(400e3);  // as the chip in its place
        ADXL345_initialize(400, 0, 0x0A);
        bus.clear_log();
    }
    sim::I2cRegisterDevice& registers = bus.attach<sim::I2cRegisterDevice>("ACCEL", 0x53);
};

TEST_F(Adxl345OnModel, InitialiseWritesTheRateWithLowPowerTheRangeAndMeasureModeOnly) {
    // The rate is sent with the low-power bit 0x10 added: 0x0A goes out as 0x1A. Measuring is
    // switched on last, when rate and range are already in place.
    const struct {
        __u_int8 range, rate;
        Frames frames;
    } cases[] = {{0x00, 0x0A, {"W2C=1A", "W31=00", "W2D=08"}}, {0x0B, 0x0F, {"W2C=1F", "W31=0B", "W2D=08"}}};
    for (const auto& c : cases) {
        bus.clear_log();
        const sim::Cycles before = chip.now();
        ADXL345_initialize(400, c.range, c.rate);
        EXPECT_EQ(frames(), c.frames);
        // Three writes of three bytes take roughly 0.2 ms at 400 kHz, so a delay of even one
        // millisecond in the driver would fail here.
        EXPECT_LT(chip.seconds(chip.now() - before), 0.001) << "no wait";
        EXPECT_EQ(accel.value(0x2C), c.rate | 0x10);
        EXPECT_EQ(accel.value(0x31), c.range);
        EXPECT_EQ(accel.value(0x2D), 0x08);
    }
    // 20 MHz / (2 x 400 kHz) - 2 = 23.
    EXPECT_EQ(chip.peek(I2C2BRG), 23u) << "400 kHz from the 20 MHz peripheral clock";
}

TEST_F(Adxl345OnRegisters, AReadingIsItsLowRegisterThenItsHighRegisterAsSignedCounts) {
    // Component 1, 2 or 3 reads the register pair from 0x32, 0x34 or 0x36. The high byte carries
    // the sign: 0x00 and 0xFF make 0xFF00 = -256, and 0x01 and 0x80 make 0x8001 = -32767.
    const struct {
        __u_int8 component;
        __u_int8 low_register;
        __u_int8 low, high;
        __s_int16 counts;
    } cases[] = {{1, 0x32, 0x00, 0xFF, -256}, {2, 0x34, 0xFF, 0x7F, 32767}, {3, 0x36, 0x01, 0x80, -32767},
                 {1, 0x32, 0xFE, 0x01, 510}};
    for (auto c : cases) {
        registers.reg(c.low_register) = c.low;
        registers.reg(c.low_register + 1) = c.high;
        bus.clear_log();
        __s_int16 counts = 0;
        EXPECT_EQ(ADXL345_read_acceleration(c.component, &counts), 0);
        EXPECT_EQ(counts, c.counts) << "component " << int(c.component);
        // Two separate one-byte reads, not one transaction for both bytes.
        EXPECT_EQ(frames(), (Frames{"R" + test::hex_byte(c.low_register) + "=" + test::hex_byte(c.low),
                                    "R" + test::hex_byte(c.low_register + 1) + "=" + test::hex_byte(c.high)}));
    }
}

TEST_F(Adxl345OnModel, AComponentOutsideOneToThreeReadsTheIdentityAsBothBytes) {
    ADXL345_initialize(400, 0, 0x0A);
    for (__u_int8 component : {0, 4, 200}) {
        bus.clear_log();
        __s_int16 counts = 0;
        // The status is 0 because both reads succeed on the bus, so it does not tell a caller that
        // the component was out of range. The count is then -6683.
        EXPECT_EQ(ADXL345_read_acceleration(component, &counts), 0);
        EXPECT_EQ(frames(), (Frames{"R00=E5", "R00=E5"})) << int(component);
        EXPECT_EQ(counts, static_cast<__s_int16>(0xE5E5)) << int(component);
    }
}

TEST_F(Adxl345OnRegisters, AFailedReadGivesZeroForItsByteAndShowsInTheStatus) {
    registers.reg(0x34) = 0x34;
    registers.reg(0x35) = 0x12;
    __s_int16 counts = 0;
    // Bytes count from 0: control byte, register number, then the control byte for reading, which
    // is the one refused.
    bus.nack_byte(2);  // the first read only
    // The second read succeeds, yet the failure of the first one is still what is returned. The
    // good high byte 0x12 stays in the result above a low byte of 0.
    EXPECT_EQ(ADXL345_read_acceleration(2, &counts), -3);
    EXPECT_EQ(counts, 0x1200);
    // Starts at a value other than 0, to show that the failed read really writes 0 to it.
    __u_int8 byte = 0xFF;
    bus.set_absent(0x53);
    EXPECT_EQ(ADXL345_read_address(0x34, &byte), -3);
    EXPECT_EQ(byte, 0x00);
    EXPECT_EQ(ADXL345_write_address(0x34, 0x01), -3);
}

TEST_F(Adxl345OnModel, TheIdentityIsRegister0AtTheFixedAddressWhateverAddressIsPassed) {
    ADXL345_initialize(400, 0, 0x0A);
    for (__u_int8 address : {0x53, 0x1D, 0x00}) {
        bus.clear_log();
        __u_int8 id = 0;
        EXPECT_EQ(ADXL345_get_device_ID(address, &id), 0);
        EXPECT_EQ(id, 0xE5);
        EXPECT_EQ(frames(), (Frames{"R00=E5"})) << "asked with " << int(address);
    }
}

TEST_F(Adxl345OnRegisters, SleepModeClearsSleepOrsInTheArgumentAndWakeUpCode3) {
    // The new value is (old AND 0xFB) OR argument OR 3. From 0x08 with 4 it is 0x0F, asleep and
    // still measuring; from 0x0C with 0 it is 0x0B, with sleep cleared. The last row has no
    // measure bit, and the driver does not add one.
    const struct {
        __u_int8 before, sleep_mode, after;
    } cases[] = {{0x08, 4, 0x0F}, {0x0C, 0, 0x0B}, {0x3F, 0, 0x3B}, {0x00, 4, 0x07}};
    for (auto c : cases) {
        registers.reg(0x2D) = c.before;
        bus.clear_log();
        ADXL345_sleep_mode(c.sleep_mode);
        // One read, then one write: bits outside sleep and the wake-up code survive, as 0x3F
        // becoming 0x3B shows.
        EXPECT_EQ(frames(), (Frames{"R2D=" + test::hex_byte(c.before), "W2D=" + test::hex_byte(c.after)}));
    }
}

// A failed read gives no old value, and nothing is written: written back as (0 AND 0xFB) OR 4 OR 3
// = 0x07, the byte would clear the measure bit, and the chip would stand by for good.
TEST_F(Adxl345OnModel, SleepModeWritesNothingAfterAFailedRead) {
    ADXL345_initialize(400, 0, 0x0A);
    wait(0.1);
    bus.clear_log();
    bus.nack_byte(2);  // the read address after the repeated START
    ADXL345_sleep_mode(4);
    EXPECT_EQ(frames().size(), 1u) << "the refused read, and no write: " << sim::to_string(bus.log());
    EXPECT_EQ(accel.value(0x2D), 0x08);
    const std::uint64_t before = accel.samples();
    // One second at 100 Hz gives about 100 samples. In standby the count would stand still.
    wait(1.0);
    EXPECT_NEAR(double(accel.samples() - before), 100, 1) << "still measuring at 100 Hz";
    // The refusal applied to a single byte, so this call reads 0x08 and can write 0x0F.
    ADXL345_sleep_mode(4);
    EXPECT_EQ(accel.value(0x2D), 0x0F) << "the next pass puts it to sleep as meant";
}

TEST_F(Adxl345OnModel, ReadingsAreTheChipsCountsForItsRangeUnscaled) {
    // At ±2 g, 3.0 g would be 768 counts and stops at 511. With full resolution the scale stays at
    // 256 per g in every range: 15.0 x 256 = 3840.
    const struct {
        __u_int8 range;
        double g;
        __s_int16 counts;
    } cases[] = {{0x00, 1.0, 256}, {0x00, -0.5, -128}, {0x01, 1.0, 128}, {0x03, -2.0, -64},
                 {0x00, 3.0, 511},  // 10 bits at ±2 g: saturated
                 {0x08, 1.5, 384}, {0x0B, 15.0, 3840}};  // full resolution
    for (auto c : cases) {
        ADXL345_initialize(400, c.range, 0x0A);
        // The acceleration goes on the second axis, which is component 2 of the reading below.
        accel.set_acceleration(0, c.g, 0);
        // One sample period at rate code 0x0A is 10 ms, so by then a sample with the new range and
        // acceleration is ready.
        wait(0.011);
        __s_int16 counts = 0;
        EXPECT_EQ(ADXL345_read_acceleration(2, &counts), 0);
        EXPECT_EQ(counts, c.counts) << c.g << " g, range " << std::hex << int(c.range);
    }
}

}  // namespace
