// The LSM6DSM model on its own, talked to straight on the bus: its register map and identity at
// both addresses, samples at the output data rates, the counts of each full scale, the data-ready
// bits and interrupt pads, the software reset and the reserved registers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "i2c_board.h"
#include "sim/board.h"
#include "sim/devices/lsm6dsm.h"

namespace {

constexpr std::uint8_t INT1_CTRL = 0x0D, INT2_CTRL = 0x0E, WHO_AM_I = 0x0F, CTRL1_XL = 0x10, CTRL2_G = 0x11,
                       CTRL3_C = 0x12, CTRL4_C = 0x13, CTRL9_XL = 0x18, STATUS_REG = 0x1E, OUT_TEMP_L = 0x20,
                       OUTX_L_G = 0x22, OUTX_L_XL = 0x28;
// The bits of STATUS_REG: one data-ready flag each for the accelerometer, the gyroscope and the
// thermometer. Tests combine them with OR to compare the whole register at once.
constexpr std::uint8_t XLDA = 0x01, GDA = 0x02, TDA = 0x04;

using Sensor = sim::Lsm6dsm::Sensor;

class Lsm6dsmModel : public test::ModelTest<sim::Lsm6dsm> {
protected:
    Lsm6dsmModel() : ModelTest({.part = sim::Part::PIC32MX150F128D, .crystal_hz = 32'000'000, .bus = 1}) {}
    // Joins the low byte at the given address with the high byte after it; the cast gives the
    // sign, so 0x00 and 0x80 read as -32768. Since a high byte is read, the call also clears that
    // sub-system's data-ready bit.
    std::int16_t count(std::uint8_t low_register) {
        const std::vector<std::uint8_t> b = master.read(low_register, 2);
        return static_cast<std::int16_t>(b[1] << 8 | b[0]);
    }

    sim::Lsm6dsm& imu = model;
};

TEST_F(Lsm6dsmModel, PowersUpWithItsResetValuesAndAnswersAtTheAddressOfSa0) {
    test::expect_registers(master, {{INT1_CTRL, 0x00}, {INT2_CTRL, 0x00}, {WHO_AM_I, 0x6A}, {CTRL1_XL, 0x00},
                                      {CTRL2_G, 0x00}, {CTRL3_C, 0x04}, {CTRL4_C, 0x00}, {CTRL9_XL, 0xE0},
                                      {STATUS_REG, 0x00}});
    master.write(WHO_AM_I, 0x00);
    EXPECT_EQ(master.read(WHO_AM_I), 0x6A) << "read-only";

    // A second chip on the same bus: the write through its master must show up in its own
    // registers and leave CTRL1_XL of the first at 0.
    auto& high = bus.attach<sim::Lsm6dsm>("IMU2", 0x6B);
    test::DirectMaster second{bus, 0x6B};
    EXPECT_EQ(second.read(WHO_AM_I), 0x6A) << "the identity does not follow the address";
    second.write(CTRL1_XL, 0x40);
    EXPECT_EQ(high.value(CTRL1_XL), 0x40);
    EXPECT_EQ(imu.value(CTRL1_XL), 0x00);
    // 0x6C is neither of the two addresses SA0 can select, so the constructor refuses it.
    EXPECT_THROW(sim::Lsm6dsm(board, "X", 0x6C), std::invalid_argument);
}

TEST_F(Lsm6dsmModel, SamplesComeAtTheOutputDataRateAndOnlyThen) {
    wait(1.0);
    EXPECT_EQ(master.read(STATUS_REG), 0x00) << "powered down: no sample";
    master.write(CTRL1_XL, 0x40);  // 104 Hz
    // The two waits add up to 1.1 periods of 104 Hz, about 10.6 ms: one accelerometer sample, but
    // less than the 19.2 ms of the first temperature sample.
    wait(0.9 / 104);
    EXPECT_EQ(master.read(STATUS_REG), 0x00) << "the first sample comes one period after the rate is set";
    wait(0.2 / 104);
    EXPECT_EQ(master.read(STATUS_REG), XLDA) << "the temperature's 52 Hz period is not over yet";
    const std::size_t before = imu.samples(Sensor::accelerometer);
    wait(1.0);
    EXPECT_EQ(imu.samples(Sensor::accelerometer) - before, 104u);
    EXPECT_EQ(imu.samples(Sensor::gyroscope), 0u);
    EXPECT_EQ(imu.samples(Sensor::thermometer), 52u) << "52 Hz while a sub-system runs";

    // The rate is the high nibble, still 4 here, so half a second adds 52 samples to the 104
    // counted so far.
    master.write(CTRL1_XL, 0x4C);  // full scale changed, rate kept: the pace goes on
    wait(0.5);
    EXPECT_EQ(imu.samples(Sensor::accelerometer) - before, 156u);
    // A high nibble of 0 stops the accelerometer. The gyroscope was never started, so no
    // sub-system runs any more and the temperature samples must stop as well.
    master.write(CTRL1_XL, 0x0C);
    const std::size_t stopped = imu.samples(Sensor::thermometer);
    wait(1.0);
    EXPECT_EQ(imu.samples(Sensor::accelerometer) - before, 156u) << "powered down again";
    EXPECT_EQ(imu.samples(Sensor::thermometer), stopped);
    EXPECT_EQ(imu.output_data_rate(Sensor::gyroscope), 0.0);
    master.write(CTRL2_G, 0xA0);
    EXPECT_EQ(imu.output_data_rate(Sensor::gyroscope), 6660.0);
    master.write(CTRL2_G, 0xB0);
    EXPECT_EQ(imu.output_data_rate(Sensor::gyroscope), 0.0) << "a code the data sheet does not allow";
}

TEST_F(Lsm6dsmModel, ReadingAHighOutputByteClearsThatSubSystemsDataReady) {
    master.write(CTRL1_XL, 0xA0);
    master.write(CTRL2_G, 0xA0);
    // 30 ms is longer than one 52 Hz period (19.2 ms), so all three flags are up.
    wait(0.03);  // a temperature sample too
    EXPECT_EQ(master.read(STATUS_REG), XLDA | GDA | TDA);
    master.read(OUTX_L_XL);
    EXPECT_EQ(master.read(STATUS_REG), XLDA | GDA | TDA) << "a low byte leaves it";
    // The high byte of any axis will do: Y is read for the accelerometer here and Z for the
    // gyroscope below.
    master.read(OUTX_L_XL + 3);  // OUTY_H_XL
    EXPECT_EQ(master.read(STATUS_REG), GDA | TDA);
    master.read(OUTX_L_G + 5);  // OUTZ_H_G
    master.read(OUT_TEMP_L + 1);
    EXPECT_EQ(master.read(STATUS_REG), 0x00);
    // 167 microseconds, just over one period at 6660 Hz (150 microseconds). The mask leaves TDA
    // out, as the slower thermometer has its own pace.
    wait(1.0 / 6000);
    EXPECT_EQ(master.read(STATUS_REG) & (XLDA | GDA), XLDA | GDA) << "the next samples";
}

// The counts a sample carries, for each full scale: physical inputs scaled by the sensitivity
// (rounded, saturating at the 16-bit range), raw counts as they are.
TEST_F(Lsm6dsmModel, EachFullScaleGivesItsCounts) {
    // The counts are the input divided by the sensitivity: 1 g at 0.061 mg per count is 16393.4,
    // kept as 16393, while 3 g would be 49180 and stops at 32767.
    const struct Case {
        std::uint8_t reg, setting;
        double input;
        std::int16_t counts;
    } cases[] = {
        {CTRL1_XL, 0xA0, 1.0, 16393},   {CTRL1_XL, 0xA8, 1.0, 8197},   {CTRL1_XL, 0xAC, 1.0, 4098},
        {CTRL1_XL, 0xA4, 1.0, 2049},    {CTRL1_XL, 0xA0, -0.5, -8197}, {CTRL1_XL, 0xA0, 3.0, 32767},
        {CTRL1_XL, 0xA0, -3.0, -32768}, {CTRL2_G, 0xA2, 100, 22857},   {CTRL2_G, 0xA0, 100, 11429},
        {CTRL2_G, 0xA4, 100, 5714},     {CTRL2_G, 0xA8, -100, -2857},  {CTRL2_G, 0xAC, 2000, 28571},
        {CTRL2_G, 0xA2, 200, 32767},
    };
    for (const Case& c : cases) {
        master.write(c.reg, c.setting);
        const bool accelerometer = c.reg == CTRL1_XL;
        if (accelerometer)
            imu.set_acceleration({c.input, -c.input, 0});
        else
            imu.set_angular_rate({0, c.input, -c.input});
        // Two periods at the fastest rate, so the sample read below was taken after the new input
        // and full scale were set.
        wait(2.0 / 6660);
        // The input sits on X for the accelerometer but on Y for the gyroscope, hence the 2 added;
        // the next axis carries the same input negated.
        const std::uint8_t first = accelerometer ? OUTX_L_XL : OUTX_L_G + 2;
        EXPECT_EQ(count(first), c.counts) << std::hex << int(c.reg) << " = " << int(c.setting) << ": " << c.input;
        // The 16-bit range is not symmetric, so a saturated 32767 is paired with -32768 rather
        // than with -32767.
        EXPECT_EQ(count(first + 2), c.counts == -32768 ? 32767 : c.counts == 32767 ? -32768 : -c.counts);
    }
    // Raw counts skip the sensitivity, so the full scale left by the last accelerometer case does
    // not matter.
    imu.set_acceleration_counts({0x1234, -32768, -1});
    wait(2.0 / 6660);
    EXPECT_EQ(count(OUTX_L_XL), 0x1234);
    EXPECT_EQ(count(OUTX_L_XL + 2), -32768);
    EXPECT_EQ(count(OUTX_L_XL + 4), -1);
    EXPECT_EQ(master.read(OUTX_L_XL, 2), (std::vector<std::uint8_t>{0x34, 0x12})) << "low byte first";
}

TEST_F(Lsm6dsmModel, TheTemperatureIs256CountsPerDegreeFrom25) {
    // Only the gyroscope is started: one running sub-system is enough for temperature samples.
    master.write(CTRL2_G, 0x10);
    // Counts are (celsius - 25) x 256: 5.5 degrees above give 1408, and 40 below give -10240.
    for (auto [celsius, counts] : {std::pair{25.0, 0}, std::pair{30.5, 1408}, std::pair{-15.0, -10240}}) {
        imu.set_temperature(celsius);
        wait(2.0 / 52);
        EXPECT_EQ(count(OUT_TEMP_L), counts) << celsius;
    }
    imu.set_temperature_count(-2);
    wait(2.0 / 52);
    EXPECT_EQ(count(OUT_TEMP_L), -2);
}

TEST_F(Lsm6dsmModel, TheSoftwareResetRestoresEveryRegisterAndStopsTheSamples) {
    master.write(CTRL1_XL, 0x4C);
    master.write(CTRL2_G, 0x44);
    master.write(INT1_CTRL, 0x03);
    master.write(CTRL4_C, 0x20);
    wait(0.1);
    master.write(CTRL3_C, 0x45);  // BDU, H_LACTIVE... and SW_RESET
    // Reading 0x04 also shows that bit 0x40, written in the same byte as SW_RESET, did not survive
    // the reset.
    EXPECT_EQ(master.read(CTRL3_C), 0x04) << "SW_RESET clears itself";
    for (std::uint8_t reg : {CTRL1_XL, CTRL2_G, INT1_CTRL, CTRL4_C, STATUS_REG}) EXPECT_EQ(master.read(reg), 0x00) << std::hex << int(reg);
    // Counted after the reset; 0.1 s would have brought about ten more samples at the old 104 Hz.
    const std::size_t made = imu.samples(Sensor::accelerometer);
    wait(0.1);
    EXPECT_EQ(imu.samples(Sensor::accelerometer), made);
}

TEST_F(Lsm6dsmModel, AWriteToAReservedRegisterStopsTheRun) {
    EXPECT_EQ(master.read(0x00), 0x00) << "reads of reserved addresses give 0";
    // The model reports such a write by throwing sim::Stop out of master.write, so the failure
    // line after the write is reached only if the write was accepted.
    for (std::uint8_t reserved : {0x00, 0x02, 0x0C, 0x1F, 0x7F}) {
        try {
            master.write(reserved, 0x01);
            ADD_FAILURE() << "0x" << std::hex << int(reserved) << " was written";
        } catch (const sim::Stop& stop) {
            EXPECT_EQ(stop.reason, sim::Stop::Reason::fault);
        }
        // The exception leaves the write part-way, so the transaction is ended by hand before the
        // next address is tried.
        bus.stop(&master);
    }
}

// The data-ready signals on the pads: routed by INT1_CTRL and INT2_CTRL, INT2's moved to INT1 by
// INT2_on_INT1, active high unless H_LACTIVE, push-pull unless PP_OD.
TEST_F(Lsm6dsmModel, TheInterruptPadsCarryTheRoutedDataReadySignals) {
    const sim::Pin int1 = sim::pin("RC0"), int2 = sim::pin("RC1");
    imu.wire_interrupt(1, int1);
    imu.wire_interrupt(2, int2);
    auto& pins = board.pins();
    EXPECT_FALSE(pins.level(int1));
    master.write(CTRL1_XL, 0xA0);
    master.write(CTRL2_G, 0xA0);
    wait(0.001);
    EXPECT_FALSE(pins.level(int1)) << "nothing routed";
    master.write(INT1_CTRL, 0x01);
    master.write(INT2_CTRL, 0x02);
    // The pad follows the data-ready level, not the arrival of a sample: a sample that was waiting
    // before the route was set raises it at once.
    EXPECT_TRUE(pins.level(int1));
    EXPECT_TRUE(pins.level(int2));
    master.read(OUTX_L_XL + 1);
    EXPECT_FALSE(pins.level(int1)) << "the accelerometer's sample was read";
    EXPECT_TRUE(pins.level(int2));
    master.write(CTRL4_C, 0x20);
    EXPECT_TRUE(pins.level(int1)) << "INT2's gyroscope signal now on INT1";
    EXPECT_FALSE(pins.level(int2));
    // 0x04 is the reset value of CTRL3_C and is kept; 0x20 inverts both pads. INT1 still carries
    // the waiting gyroscope sample and goes low, while the idle INT2 goes high.
    master.write(CTRL3_C, 0x04 | 0x20);
    EXPECT_FALSE(pins.level(int1)) << "active low";
    EXPECT_TRUE(pins.level(int2));
    master.read(OUTX_L_G + 1);
    EXPECT_TRUE(pins.level(int1));
    // This is the logical state, not the pad level: INT1 is high, which means idle while the pads
    // are active low.
    EXPECT_FALSE(imu.interrupt_asserted(1));
}

}  // namespace
