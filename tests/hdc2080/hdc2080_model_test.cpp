// The HDC2080 model as an I2C master sees it: its register map after power-up, the soft reset,
// conversions on trigger and in automatic mode, resolutions and offsets, the status flags in
// both interrupt modes, and the interrupt pad.
#include <gtest/gtest.h>

#include <cstdint>

#include "i2c_board.h"
#include "sim/devices/hdc2080.h"

namespace {

using namespace test;

constexpr std::uint8_t STATUS = 0x04, ENABLE = 0x07, DEVICE_CONFIG = 0x0E, MEASUREMENT_CONFIG = 0x0F;

class Hdc2080Model : public ModelTest<sim::Hdc2080> {
protected:
    Hdc2080Model() : ModelTest({.part = sim::Part::PIC32MX150F128B}) {}
    std::uint16_t word(std::uint8_t low) {
        const std::uint8_t l = master.read(low), h = master.read(static_cast<std::uint8_t>(low + 1));
        return static_cast<std::uint16_t>(h << 8 | l);
    }
    void trigger() { master.write(MEASUREMENT_CONFIG, static_cast<std::uint8_t>(master.read(MEASUREMENT_CONFIG) | 1)); }
};

TEST_F(Hdc2080Model, PowersUpAsTheDatasheetSays) {
    expect_registers(master, {{0x00, 0x00}, {0x03, 0x00}, {STATUS, 0x00}, {ENABLE, 0x00}, {0x0A, 0x01}, {0x0B, 0xFF},
                              {0x0C, 0x00}, {0x0D, 0xFF}, {DEVICE_CONFIG, 0x00}, {MEASUREMENT_CONFIG, 0x00},
                              {0xFC, 0x49}, {0xFD, 0x54}, {0xFE, 0xD0}, {0xFF, 0x07}});
    master.write(0xFE, 0x12);
    master.write(0x00, 0x12);
    expect_registers(master, {{0xFE, 0xD0}, {0x00, 0x00}});
    wait(10.0);
    EXPECT_EQ(model.measurements(), 0u);
}

// A trigger converts both quantities in 1.27 ms at 14 bits (0.5 ms at 9 bits), then clears
// itself and sets DRDY_STATUS, which a read of the status clears.
TEST_F(Hdc2080Model, ATriggerConvertsOnceAndClearsItself) {
    model.set_temperature(22.5);
    model.set_humidity(45.9);
    trigger();
    EXPECT_DOUBLE_EQ(model.conversion_seconds(), 0.00127);
    wait(0.0012);
    EXPECT_EQ(master.read(MEASUREMENT_CONFIG), 0x01) << "still converting";
    EXPECT_EQ(word(0x00), 0);
    wait(0.0001);
    EXPECT_EQ(master.read(MEASUREMENT_CONFIG), 0x00);
    EXPECT_EQ(word(0x00), 24824) << "62.5 / 165 x 65536, 14 bits";
    EXPECT_EQ(word(0x02), 30080) << "0.459 x 65536 = 30081.0, 14 bits";
    EXPECT_EQ(master.read(STATUS), 0x80);
    EXPECT_EQ(master.read(STATUS), 0x00) << "cleared by the read";
    master.write(MEASUREMENT_CONFIG, 0x90);  // 9-bit temperature, 11-bit humidity
    EXPECT_DOUBLE_EQ(model.conversion_seconds(), 0.000625);
    trigger();
    wait(0.001);
    EXPECT_EQ(word(0x00), 24824 & 0xFF80);
    EXPECT_EQ(word(0x02), 30081 & 0xFFE0);
    master.write(MEASUREMENT_CONFIG, 0x02);  // temperature only
    model.set_humidity(10);
    trigger();
    wait(0.001);
    EXPECT_EQ(word(0x02), 30081 & 0xFFE0) << "humidity not measured";
}

// The offsets add their two's complement steps: 0xD2 is -46 x 100/512 = -8.98 %RH.
TEST_F(Hdc2080Model, OffsetsShiftTheResults) {
    model.set_temperature(20);
    model.set_humidity(45);
    master.write(0x08, 0x02);
    master.write(0x09, 0xD2);
    trigger();
    wait(0.01);
    EXPECT_EQ(word(0x00), (sim::Hdc2080::raw_temperature(20) + 2 * 64) & 0xFFFC);
    EXPECT_EQ(word(0x02), (sim::Hdc2080::raw_humidity(45) - 46 * 128) & 0xFFFC);
}

// AMM 0x40 measures every 5 s after one trigger, 0x50 every second; a soft reset stops it and
// clears itself.
TEST_F(Hdc2080Model, AutomaticModeMeasuresAtItsRate) {
    master.write(DEVICE_CONFIG, 0x40);
    wait(10.0);
    EXPECT_EQ(model.measurements(), 0u) << "not before a trigger";
    trigger();
    wait(10.01);
    EXPECT_EQ(model.measurements(), 3u) << "at 0, 5 and 10 s";
    master.write(DEVICE_CONFIG, 0x50);
    trigger();
    wait(3.01);
    EXPECT_EQ(model.measurements(), 7u) << "and at 0, 1, 2 and 3 s of the new rate";
    master.write(DEVICE_CONFIG, 0x80);
    EXPECT_EQ(master.read(DEVICE_CONFIG), 0x00);
    wait(3.0);
    EXPECT_EQ(model.measurements(), 7u);
}

// Threshold flags compare the result's upper byte. Level-sensitive mode keeps a flag until the
// status is read; comparator mode follows each conversion. The pad drives the INT_POL level
// while an enabled flag is set.
TEST_F(Hdc2080Model, ThresholdsFlagsAndThePad) {
    model.wire_interrupt(sim::pin("RB4"));
    EXPECT_EQ(board.pins().level(sim::pin("RB4")), false) << "high impedance: nothing drives it";
    master.write(0x0B, 99);  // 24 degrees
    master.write(ENABLE, 0x40);
    master.write(DEVICE_CONFIG, 0x07);  // pad on, active high, comparator mode
    model.set_temperature(25);
    trigger();
    wait(0.01);
    EXPECT_TRUE(model.interrupt_asserted());
    EXPECT_TRUE(board.pins().level(sim::pin("RB4")));
    EXPECT_EQ(master.read(STATUS), 0xC0);
    EXPECT_EQ(master.read(STATUS), 0x40) << "comparator mode: the read clears DRDY only";
    model.set_temperature(23);
    trigger();
    wait(0.01);
    EXPECT_EQ(master.read(STATUS), 0x80) << "below the threshold again";
    EXPECT_FALSE(board.pins().level(sim::pin("RB4")));
    master.write(DEVICE_CONFIG, 0x04);  // level-sensitive, active low
    model.set_temperature(25);
    trigger();
    wait(0.01);
    model.set_temperature(23);
    trigger();
    wait(0.01);
    EXPECT_FALSE(board.pins().level(sim::pin("RB4"))) << "active low, still flagged";
    EXPECT_EQ(master.read(STATUS), 0xC0) << "kept until read";
    EXPECT_TRUE(board.pins().level(sim::pin("RB4")));
    EXPECT_EQ(master.read(0x05), 0x64) << "the peak temperature's upper byte";
}

}  // namespace
