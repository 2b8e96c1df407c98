// The BMP280 model as an I2C master sees it: its register map after power-up, the start-up time
// in which it refuses its address (or answers, as a part that does), the NVM copy of the trimming
// words after power-up and reset, read-only registers, forced and normal
// measurements in virtual time, oversampling resolution, skipped measurements, the IIR filter
// and the soft reset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "i2c_board.h"
#include "sim/devices/bmp280.h"

namespace {

using namespace test;

constexpr std::uint8_t STATUS = 0xF3, CTRL_MEAS = 0xF4, CONFIG = 0xF5, PRESS_MSB = 0xF7, TEMP_MSB = 0xFA;
constexpr std::uint8_t MEASURING = 0x08, IM_UPDATE = 0x01;

// A chip powered long enough to have started up, unless a test starts from power-on.
class Bmp280Model : public ModelTest<sim::Bmp280> {
protected:
    explicit Bmp280Model(bool started = true) : ModelTest({.part = sim::Part::PIC32MX150F128B}) {
        if (started) wait(0.002);
    }
    bool refused(std::uint8_t reg) { return master.read(reg, 1).empty(); }
    std::uint32_t raw(std::uint8_t msb) {
        const std::vector<std::uint8_t> b = master.read(msb, 3);
        return std::uint32_t(b[0]) << 12 | b[1] << 4 | b[2] >> 4;
    }
    bool measuring() { return master.read(STATUS) & MEASURING; }
};

class Bmp280PowerOn : public Bmp280Model {
protected:
    Bmp280PowerOn() : Bmp280Model(false) {}
};

// For its start-up time the chip copies the trimming words from NVM and does not answer; then it
// holds them.
TEST_F(Bmp280PowerOn, PowersUpAsTheDatasheetSays) {
    EXPECT_TRUE(refused(STATUS));
    EXPECT_FALSE(master.write(CTRL_MEAS, 0x27));
    wait(0.00199);
    EXPECT_TRUE(refused(0x88));
    wait(0.00001);
    expect_registers(master, {{0xD0, 0x58}, {0xE0, 0x00}, {STATUS, 0x00}, {CTRL_MEAS, 0x00}, {CONFIG, 0x00},
                              {0xF7, 0x80}, {0xF8, 0x00}, {0xF9, 0x00}, {0xFA, 0x80}, {0xFB, 0x00}, {0xFC, 0x00}});
    // The data sheet's example words, low byte first, from 0x88 on.
    expect_registers(master, {{0x88, 0x70}, {0x89, 0x6B}, {0x8A, 0x43}, {0x8B, 0x67}, {0x8C, 0x18}, {0x8D, 0xFC},
                              {0x8E, 0x7D}, {0x8F, 0x8E}, {0x9E, 0x70}, {0x9F, 0x17}});
    wait(1.0);
    EXPECT_EQ(model.measurements(), 0u) << "sleep mode: no measurement";
}

// A part that answers while it starts up shows the copy: im_update set, the words 0 until it ends.
TEST_F(Bmp280PowerOn, APartThatAnswersWhileStartingUpShowsTheCopy) {
    ASSERT_TRUE(model.handle("start-up", {"answering"}));
    EXPECT_FALSE(model.handle("start-up", {"sometimes"}));
    expect_registers(master, {{STATUS, IM_UPDATE}, {0x88, 0x00}, {0x89, 0x00}, {0x9F, 0x00}});
    wait(0.00199);
    EXPECT_EQ(master.read(STATUS), IM_UPDATE);
    EXPECT_EQ(master.read(0x8E), 0x00);
    wait(0.00001);
    expect_registers(master, {{STATUS, 0x00}, {0x88, 0x70}, {0x9F, 0x17}});
    ASSERT_TRUE(model.handle("start-up", {"silent"}));
    master.write(0xE0, 0xB6);
    EXPECT_TRUE(refused(STATUS)) << "silent again from the reset on";
}

TEST_F(Bmp280Model, TrimmingIdAndResultsAreReadOnly) {
    for (std::uint8_t reg : {std::uint8_t(0x88), std::uint8_t(0x9F), std::uint8_t(0xD0), STATUS, PRESS_MSB, TEMP_MSB})
        master.write(reg, 0x5A);
    expect_registers(master, {{0x88, 0x70}, {0x9F, 0x17}, {0xD0, 0x58}, {STATUS, 0x00}, {PRESS_MSB, 0x80}, {TEMP_MSB, 0x80}});
    master.write(CONFIG, 0xFF);
    EXPECT_EQ(master.read(CONFIG), 0xFD) << "bit 1 is reserved";
}

// A forced measurement at x2 / x16 takes 1 + 2x2 + 2x16 + 0.5 = 37.5 ms (typical), sets measuring
// at once, and returns the chip to sleep mode when its results are in.
TEST_F(Bmp280Model, ForcedMeasurementTakesItsTimeThenSleeps) {
    model.set_raw(519888, 415148);
    master.write(CTRL_MEAS, 0x55);
    EXPECT_TRUE(measuring());
    EXPECT_DOUBLE_EQ(model.measurement_seconds(), 0.0375);
    wait(0.037);
    EXPECT_TRUE(measuring());
    EXPECT_EQ(raw(TEMP_MSB), 0x80000u) << "results not in before the end";
    wait(0.001);
    EXPECT_FALSE(measuring());
    EXPECT_EQ(master.read(CTRL_MEAS), 0x54) << "back to sleep";
    EXPECT_EQ(raw(TEMP_MSB), 519888u & ~7u) << "x2: 17 bits";
    EXPECT_EQ(raw(PRESS_MSB), 415148u) << "x16: 20 bits";
    wait(1.0);
    EXPECT_EQ(model.measurements(), 1u);
}

// Normal mode measures, stands by and measures again: x1 / x1 (5.5 ms) and 62.5 ms of standby
// make a measurement every 68 ms. Sleep mode stops it.
TEST_F(Bmp280Model, NormalModeRepeatsAfterTheStandbyTime) {
    master.write(CONFIG, 0x20);
    master.write(CTRL_MEAS, 0x27);
    wait(1.0);
    EXPECT_EQ(model.measurements(), 15u) << "1 s / 68 ms";
    master.write(CTRL_MEAS, 0x24);
    wait(1.0);
    EXPECT_EQ(model.measurements(), 15u);
    EXPECT_FALSE(measuring());
}

TEST_F(Bmp280Model, ResolutionFollowsTheOversamplingAndSkippedMeasurementsRead0x80000) {
    model.set_raw(0xABCDF, 0x12345);
    const struct {
        std::uint8_t ctrl;
        std::uint32_t temperature, pressure;
    } cases[] = {
        {0x25, 0xABCD0, 0x12340},  // x1: 16 bits
        {0x49, 0xABCD8, 0x12340},  // x2: 17 bits
        {0x6D, 0xABCDC, 0x12344},  // x4: 18 bits
        {0x91, 0xABCDE, 0x12344},  // x8: 19 bits
        {0xB5, 0xABCDF, 0x12345},  // x16: 20 bits
        {0x05, 0x80000, 0x12340},  // temperature skipped
        {0x21, 0xABCD0, 0x80000},  // pressure skipped
    };
    for (auto c : cases) {
        master.write(CTRL_MEAS, c.ctrl);
        wait(0.1);
        EXPECT_EQ(raw(TEMP_MSB), c.temperature) << std::hex << int(c.ctrl);
        EXPECT_EQ(raw(PRESS_MSB), c.pressure) << std::hex << int(c.ctrl);
    }
}

// With coefficient c each result is (previous x (c - 1) + new) / c, at 20 bits; the first result
// after a reset starts the filter.
TEST_F(Bmp280Model, TheFilterApproachesAStepInPressure) {
    master.write(CONFIG, 0x10);  // coefficient 16
    model.set_raw(500000, 400000);
    master.write(CTRL_MEAS, 0x25);
    wait(0.1);
    EXPECT_EQ(raw(PRESS_MSB), 400000u);
    model.set_raw(500000, 400160);
    double expected = 400000;
    for (int i = 0; i < 5; ++i) {
        master.write(CTRL_MEAS, 0x25);
        wait(0.1);
        expected = (expected * 15 + 400160) / 16;
        EXPECT_EQ(raw(PRESS_MSB), std::uint32_t(std::lround(expected))) << "measurement " << i + 2;
    }
    EXPECT_EQ(raw(TEMP_MSB), 500000u);
}

// The reset starts up the chip again: it refuses its address for the start-up time (a part that
// answers shows the copy, and a download then, as a driver that does not wait would make, gets
// zeros) and holds the trimming words after it.
TEST_F(Bmp280Model, SoftResetRestoresTheRegistersAndCopiesTheTrimmingAgain) {
    sim::Bmp280::Trimming t;
    t.T1 = 0x1234;
    model.set_trimming(t);
    EXPECT_EQ(master.read(0x88), 0x34);
    master.write(CONFIG, 0xA0);
    master.write(CTRL_MEAS, 0x27);
    master.write(0xE0, 0xB5);  // not the reset command
    EXPECT_EQ(master.read(CONFIG), 0xA0);
    EXPECT_EQ(master.read(STATUS) & IM_UPDATE, 0);
    EXPECT_TRUE(master.write(0xE0, 0xB6)) << "the reset command itself is taken";
    EXPECT_TRUE(refused(STATUS));
    model.set_answers_in_start_up(true);
    expect_registers(master, {{CTRL_MEAS, 0x00}, {CONFIG, 0x00}, {STATUS, IM_UPDATE}, {TEMP_MSB, 0x80}, {0xE0, 0x00}});
    EXPECT_EQ(master.read(0x88, 24), std::vector<std::uint8_t>(24, 0x00));
    model.set_answers_in_start_up(false);
    wait(0.00199);
    EXPECT_TRUE(refused(STATUS));
    wait(0.00001);
    expect_registers(master, {{STATUS, 0x00}, {0x88, 0x34}, {0x89, 0x12}, {0x8A, 0x43}});
    // A longer copy, as a test may ask for, holds im_update as long; the chip answers after its
    // start-up time all the same.
    model.set_start_up_seconds(0.005);
    master.write(0xE0, 0xB6);
    wait(0.002);
    EXPECT_EQ(master.read(STATUS), IM_UPDATE);
    wait(0.0029);
    EXPECT_EQ(master.read(STATUS), IM_UPDATE);
    wait(0.0001);
    EXPECT_EQ(master.read(STATUS), 0x00);
    const std::size_t before = model.measurements();
    wait(1.0);
    EXPECT_EQ(model.measurements(), before);
}

// Physical inputs become raw values that the data sheet's formulas turn back into them.
TEST_F(Bmp280Model, EncodesPhysicalValuesThroughTheCompensation) {
    for (double celsius : {-40.0, 0.0, 25.0, 85.0}) {
        const std::uint32_t adc_T = model.raw_temperature(celsius);
        EXPECT_NEAR(model.fine_temperature(adc_T) / 5120.0, celsius, 0.005) << celsius;
        for (double pascal : {30000.0, 101325.0, 110000.0})
            EXPECT_NEAR(model.pressure_of(model.raw_pressure(pascal, model.fine_temperature(adc_T)), model.fine_temperature(adc_T)),
                        pascal, 0.2);
    }
}

}  // namespace
