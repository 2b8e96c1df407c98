// The HMC5883 driver against the magnetometer model on I2C2 (and, for readings of any byte pair,
// a plain register file at the chip's address): the bytes of each operation, counts to
// milligauss by the gain in use, and failed reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "i2c_board.h"
#include "hmc5883.h"
#include "sim/devices/hmc5883.h"

namespace {

using Frames = std::vector<std::string>;

constexpr std::uint8_t CONTROL_BYTE = 0x3C;

class Hmc5883Test : public test::I2cDriverBoard {
protected:
    Hmc5883Test() : I2cDriverBoard({.part = sim::Part::PIC32MX220F032B, .control_byte = CONTROL_BYTE}) {}
    void SetUp() override {
        I2cDriverBoard::SetUp();
        HMC5883_gain_value = 0;  // as after start-up, whatever an earlier test in this process left
    }
};

// This fixture does not open the bus. The tests on it that use the bus begin with
// HMC5883_initialize(100), which also sets the chip up.
class Hmc5883OnModel : public Hmc5883Test {
protected:
    sim::Hmc5883& compass = bus.attach<sim::Hmc5883>("MAG");
};

// Any byte pair, from a register file in the chip's place, on an open bus.
class Hmc5883OnRegisters : public Hmc5883Test {
protected:
    void SetUp() override {
        Hmc5883Test::SetUp();
        open_bus(100);
    }
    // Stores a signed count as the register pair the chip would show. The cast to unsigned comes
    // before the shift so that the high byte is cut from the plain bit pattern: -1000 is 0xFC18
    // and gives 0xFC and 0x18.
    void set(std::uint8_t high_register, std::uint8_t low_register, __s_int16 raw) {
        registers.reg(high_register) = static_cast<std::uint8_t>(static_cast<__u_int16>(raw) >> 8);
        registers.reg(low_register) = static_cast<std::uint8_t>(raw & 0xFF);
    }
    sim::I2cRegisterDevice& registers = bus.attach<sim::I2cRegisterDevice>("MAG", 0x1E);
};

TEST_F(Hmc5883OnModel, InitialiseSetsOneSampleContinuousMode15HzAndGain1ThenWaits100Milliseconds) {
    const sim::Cycles before = chip.now();
    HMC5883_initialize(100);
    // Configuration A is read and written back twice, since two of its fields are set one after
    // the other. Both writes are 0x10 because that is already the power-on value. The last write,
    // 0x20, carries gain code 1 in bits 7 to 5.
    EXPECT_EQ(frames(), (Frames{"R00=10", "W00=10", "W02=00", "R00=10", "W00=10", "W01=20"}));
    EXPECT_EQ(HMC5883_gain_value, 1);
    const double seconds = chip.seconds(chip.now() - before);
    EXPECT_GE(seconds, 0.100);
    // The 5 ms on top of the wait leave room for the register traffic at 100 kHz.
    EXPECT_LT(seconds, 0.105);
    EXPECT_TRUE(compass.measuring_continuously());
}

TEST_F(Hmc5883OnModel, CountsBecomeMilligaussByTheGainTable) {
    // The conversion multiplies by the milligauss a count of the gain code and drops the fraction
    // towards zero: -3 at 2.56 is -7.68 and gives -7, and 1 at 0.73 gives 0. Results beyond 16
    // bits stop at the limits: 32767 at 4.35 would be over 142000 and stays 32767.
    const struct {
        __s_int16 raw;
        __u_int8 gain;
        __s_int16 milligauss;
    } cases[] = {{1000, 1, 920},       {-1000, 1, -920},    {2047, 7, 8904},   {1, 0, 0},     {-4096, 1, -3768},
                 {-4096, 7, -17817},   {300, 2, 366},       {-3, 5, -7},       {0, 7, 0},
                 {32767, 7, 32767},    {-32768, 7, -32768}, {30840, 1, 28372}};  // not from the chip: held in 16 bits
    for (auto c : cases)
        EXPECT_EQ(hmc5883::milligauss(c.raw, c.gain), c.milligauss) << c.raw << " at gain code " << int(c.gain);
}

TEST_F(Hmc5883OnRegisters, EachAxisIsItsHighRegisterThenItsLowRegister) {
    set(3, 4, 1000);   // X
    set(5, 6, -1000);  // Z
    set(7, 8, 2047);   // Y
    // Gives register 0 a known value for the last case, where the axis number is none of the
    // three.
    registers.reg(0) = 0x10;
    HMC5883_set_gain(0x20);
    // Axis numbers go X, Y, Z while the registers go X, Z, Y, so axis 1 must read 7 and 8, and
    // axis 2 must read 5 and 6. At gain code 1 a count is 0.92 mG: 2047 counts give 1883.
    const struct {
        __u_int8 axis;
        Frames frames;
        __s_int16 milligauss;
    } cases[] = {{0, {"R03=03", "R04=E8"}, 920},
                 {1, {"R07=07", "R08=FF"}, 1883},
                 {2, {"R05=FC", "R06=18"}, -920},
                 {3, {"R00=10", "R00=10"}, 3783}};  // no axis: register 0 twice, 0x1010 counts
    for (const auto& c : cases) {
        bus.clear_log();
        EXPECT_EQ(HMC5883_read_magnetic_field(c.axis), c.milligauss) << "axis " << int(c.axis);
        EXPECT_EQ(frames(), c.frames) << "axis " << int(c.axis);
    }
}

TEST_F(Hmc5883OnRegisters, BeforeAnyGainIsSetTheConversionUsesGainCode0) {
    set(3, 4, 1000);
    // Gain code 0 stands for 0.73 mG a count, so 1000 counts give 730.
    EXPECT_EQ(HMC5883_read_magnetic_field(0), 730);
}

TEST_F(Hmc5883OnRegisters, TheGainCodeComesFromBits7To5AndTheWholeArgumentIsWritten) {
    set(3, 4, 1000);
    // 0x3F tells the two uses of the argument apart: shifted right by five it gives code 1, while
    // the byte on the bus is still 3F with its low bits in place.
    const struct {
        __u_int8 argument, code;
        __s_int16 milligauss;
    } cases[] = {{0xE0, 7, 4350}, {0x3F, 1, 920}, {0x00, 0, 730}, {0xA0, 5, 2560}};
    for (auto c : cases) {
        bus.clear_log();
        HMC5883_set_gain(c.argument);
        EXPECT_EQ(frames(), (Frames{"W01=" + test::hex_byte(c.argument)}));
        EXPECT_EQ(HMC5883_gain_value, c.code) << std::hex << int(c.argument);
        EXPECT_EQ(HMC5883_read_magnetic_field(0), c.milligauss) << std::hex << int(c.argument);
    }
    bus.set_absent(0x1E);
    HMC5883_set_gain(0x60);
    EXPECT_EQ(HMC5883_gain_value, 3) << "kept even though the write failed";
}

TEST_F(Hmc5883OnRegisters, TheSettersWriteTheirFieldIntoConfigurationAOrTheModeRegister) {
    registers.reg(0) = 0x10;
    HMC5883_set_average(0x60);
    HMC5883_set_sampling_rate(0x18);
    HMC5883_set_measurement_mode(0x01);
    EXPECT_EQ(frames(), (Frames{"R00=10", "W00=70", "R00=70", "W00=78", "W02=01"}));
    EXPECT_EQ(HMC5883_write_register(0x0B, 0x5A), 0);
    EXPECT_EQ(registers.reg(0x0B), 0x5A);
}

// Without the old value configuration A is not written: a guess of 0 would drop the output rate
// to 0.75 Hz, or the averaging to one sample.
TEST_F(Hmc5883OnModel, ASetterWhoseReadFailsLeavesConfigurationAAsItWas) {
    HMC5883_initialize(100);
    const struct {
        const char* what;
        void (*set)(__u_int8);
        __u_int8 argument;
    } cases[] = {{"averaging", HMC5883_set_average, 0x40}, {"rate", HMC5883_set_sampling_rate, 0x18}};
    for (const auto& c : cases) {
        for (int position : {1, 2}) {  // the register byte, the read address after the repeated START
            compass.at(0).hw_write(0x70);  // 8 samples, 15 Hz
            bus.nack_byte(position);
            c.set(c.argument);
            EXPECT_EQ(compass.value(0), 0x70) << c.what << ", its read refused at byte " << position;
            EXPECT_EQ(compass.output_data_rate(), 15.0) << c.what;
        }
    }
}

TEST_F(Hmc5883OnModel, ReadyAndIdentityComeFromTheChipAndReadAsNoWhenItIsAbsent) {
    HMC5883_initialize(100);
    // At 15 Hz two periods are 133 ms and the initialisation waits only about 100, so nothing has
    // been measured yet. The 0.2 s that follow go well past that point.
    EXPECT_EQ(HMC5883_is_data_ready(), 0) << "the first measurement comes two periods after the last write";
    wait(0.2);
    EXPECT_EQ(HMC5883_is_device_connected(), 1);
    EXPECT_EQ(HMC5883_is_data_ready(), 1);
    bus.clear_log();
    bus.set_absent(0x1E);
    // A failed register read gives 0, which is not 'H' and has bit 0 clear, so both questions are
    // answered with no. A caller cannot tell a failed field reading from a true 0; only the
    // register write returns a status.
    EXPECT_EQ(HMC5883_is_device_connected(), 0);
    EXPECT_EQ(HMC5883_is_data_ready(), 0);
    EXPECT_EQ(HMC5883_read_magnetic_field(0), 0);
    EXPECT_EQ(HMC5883_read_register(10), 0);
    EXPECT_EQ(HMC5883_write_register(2, 0), -3);
}

TEST_F(Hmc5883OnRegisters, OnlyTheLetterHIdentifiesTheChip) {
    for (std::uint8_t letter : {std::uint8_t{'H'}, std::uint8_t{'h'}, std::uint8_t{'4'}, std::uint8_t{0}}) {
        registers.reg(10) = letter;
        EXPECT_EQ(HMC5883_is_device_connected(), letter == 'H' ? 1 : 0) << int(letter);
    }
    // Only bit 0 counts: status 0x02, the lock alone, is not ready.
    for (std::uint8_t status : {0x00, 0x01, 0x02, 0x03}) {
        registers.reg(9) = status;
        EXPECT_EQ(HMC5883_is_data_ready(), status & 1) << int(status);
    }
}

TEST_F(Hmc5883OnModel, FieldsOfTheChipReadInMilligauss) {
    HMC5883_initialize(100);
    // Each value passes through two steps, gauss to whole counts and counts to milligauss: 1.2 G
    // is 1308 counts, then 1203.36, shown as 1203. The 2.0 G at gain code 1 would be 2180 counts,
    // so the chip reports -4096 and the driver turns that into -3768. At gain code 7 the same
    // field is 460 counts and 2001 mG.
    const struct {
        __u_int8 gain;
        double x, y, z;
        __s_int16 shown[3];
    } cases[] = {{0x20, 0.5, -0.25, 1.2, {501, -251, 1203}},
                 {0x20, 2.0, -1.87, 0, {-3768, -1874, 0}},  // X beyond the range of gain code 1
                 {0xE0, 2.0, -8.0, 0.1, {2001, -8004, 100}}};
    for (const auto& c : cases) {
        HMC5883_set_gain(c.gain);
        compass.set_field(c.x, c.y, c.z);
        wait(0.3);  // the new gain takes from the second measurement
        // The three axes together read all six data registers, so the lock is released before the
        // next case changes gain and field.
        for (__u_int8 axis = 0; axis < 3; ++axis)
            EXPECT_EQ(HMC5883_read_magnetic_field(axis), c.shown[axis]) << "axis " << int(axis) << " at " << c.x;
    }
}

}  // namespace
