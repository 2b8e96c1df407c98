// The HDC2080 driver against the HDC2080 model, built once per edition (TEST_BUS 1: I2C1 and
// double precision; 2: I2C2 and single precision): conversions and threshold bytes, what each
// operation puts on the bus, readings of what the chip senses, the cleaning cycle, and failed
// transfers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "i2c_board.h"
#include "hdc2080.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"
#include "sim/board.h"
#include "sim/devices/hdc2080.h"

namespace {

using namespace test;

constexpr std::uint8_t DEVICE_CONFIG = 0x0E, MEASUREMENT_CONFIG = 0x0F;

// Each edition's own precision: the product in double, or in float.
float edition_temperature(std::uint16_t raw) {
    if (TEST_BUS == 1) return static_cast<float>(static_cast<double>(static_cast<float>(raw)) * 0.002518 - 40.0);
    return static_cast<float>(raw) * 0.002518f - 40.0f;
}

TEST(Hdc2080Conversions, FollowTheEditionsPrecision) {
    int differing = 0;  // raw values whose result depends on the precision
    for (std::uint32_t raw = 0; raw <= 0xFFFF; raw += 7) {
        EXPECT_EQ(hdc2080::temperature_of(static_cast<std::uint16_t>(raw)), edition_temperature(static_cast<std::uint16_t>(raw))) << raw;
        differing += static_cast<float>(static_cast<double>(static_cast<float>(raw)) * 0.002518 - 40.0) !=
                     static_cast<float>(raw) * 0.002518f - 40.0f;
    }
    EXPECT_GT(differing, 0) << "the table tells the editions apart";
    EXPECT_EQ(hdc2080::temperature_of(0), -40.0f);
    EXPECT_NEAR(hdc2080::temperature_of(0xFFFF), 125.017, 0.001);
    EXPECT_EQ(hdc2080::humidity_of(0), 0.0f);
    EXPECT_NEAR(hdc2080::humidity_of(0xFFFF), 100.006, 0.001);
}

// Truncated toward zero; what a byte cannot hold is its nearest end (the low 8 bits of 256, 0,
// would turn a 100 % limit into 0 %).
TEST(Hdc2080Conversions, ThresholdBytes) {
    const struct {
        float value;
        int humidity, temperature;
    } cases[] = {
        {24.0f, 61, 99},  {80.0f, 204, 186},
        {81.0f, 207, 187}, {99.6f, 254, 216}, {100.0f, 255, 217}, {125.0f, 255, 255},
        {-40.0f, 0, 0},   {-50.0f, 0, 0},    {1.0f, 2, 63},     {200.0f, 255, 255},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
    };
    for (auto c : cases) {
        EXPECT_EQ(hdc2080::humidity_threshold(c.value), c.humidity) << c.value;
        EXPECT_EQ(hdc2080::temperature_threshold(c.value), c.temperature) << c.value;
    }
}

class Hdc2080Driver : public I2cDriverBoard {
protected:
    Hdc2080Driver() : I2cDriverBoard({.part = sim::part_named(TEST_PART), .bus = TEST_BUS, .budget_seconds = 10.0}) {}
    void SetUp() override {
        I2cDriverBoard::SetUp();
        delay_set_quartz(20);
    }
    void start() {
        HDC2080_initialize(address, 100);
        bus.clear_log();
    }
    void hold(std::uint8_t reg, std::uint8_t value) { sensor.at(reg).hw_write(value); }

    static constexpr std::uint8_t address = 0x41;  // ADDR high, so an unshifted or fixed address shows
    static constexpr std::uint8_t control = address << 1;
    sim::Hdc2080& sensor = bus.attach<sim::Hdc2080>("HDC2080", address);
};

TEST_F(Hdc2080Driver, InitialiseResetsThenSetsHeaterOffsetsAndResolutions) {
    hold(DEVICE_CONFIG, 0x5F);  // set by an earlier program
    hold(MEASUREMENT_CONFIG, 0xF6);
    HDC2080_initialize(address, 100);
    // The reset restores both configurations before they are read.
    EXPECT_EQ(bus.log(), register_write(control, DEVICE_CONFIG, 0x80) + register_read(control, DEVICE_CONFIG, 0x00) +
                             register_write(control, DEVICE_CONFIG, 0x00) + register_write(control, 0x08, 0x00) +
                             register_write(control, 0x09, 0x00) + register_read(control, MEASUREMENT_CONFIG, 0x00) +
                             register_write(control, MEASUREMENT_CONFIG, 0x00) +
                             register_read(control, MEASUREMENT_CONFIG, 0x00) +
                             register_write(control, MEASUREMENT_CONFIG, 0x00));
}

// Each read-modify-write keeps its mask's bits of the old value and ORs its argument in; without
// the old value it writes nothing (a guess of 0 would stop automatic measurement and switch the
// interrupt pin off).
TEST_F(Hdc2080Driver, SettingsChangeTheirFieldsOnly) {
    start();
    const struct Case {
        const char* what;
        __s_int8 (*set)(__u_int8, __u_int8);
        __u_int8 argument;
        std::uint8_t reg, held, written;
    } cases[] = {
        {"heater on", HDC2080_heater, 0x08, DEVICE_CONFIG, 0x77, 0x7F},
        {"heater off", HDC2080_heater, 0x00, DEVICE_CONFIG, 0x7F, 0x77},
        {"heater with other bits", HDC2080_heater, 0x09, DEVICE_CONFIG, 0x40, 0x49},
        {"interrupt modes", HDC2080_set_interrupt_modes, 7, DEVICE_CONFIG, 0x58, 0x5F},
        {"sampling modes", HDC2080_set_sampling_modes, 0x50, DEVICE_CONFIG, 0x4F, 0x5F},
        {"temperature resolution", HDC2080_set_temperature_resolution, 0x40, MEASUREMENT_CONFIG, 0xF6, 0x76},
        {"humidity resolution", HDC2080_set_humidity_resolution, 0x00, MEASUREMENT_CONFIG, 0xF6, 0xC6},
        {"measurement", HDC2080_set_measurement, 0x02, MEASUREMENT_CONFIG, 0xF6, 0xF2},
        {"trigger", [](__u_int8 a, __u_int8) { return HDC2080_trigger_new_measure(a); }, 0, MEASUREMENT_CONFIG, 0xF4, 0xF5},
    };
    for (const Case& c : cases) {
        hold(c.reg, c.held);
        bus.clear_log();
        EXPECT_EQ(c.set(address, c.argument), 0) << c.what;
        EXPECT_EQ(bus.log(), register_read(control, c.reg, c.held) + register_write(control, c.reg, c.written)) << c.what;
        for (int position : {1, 2}) {  // the register byte, the read's control byte
            hold(c.reg, c.held);
            bus.nack_byte(position);
            EXPECT_EQ(c.set(address, c.argument), -3) << c.what;
            EXPECT_EQ(sensor.value(c.reg), c.held) << c.what << ", its read refused at byte " << position;
        }
    }
    hold(DEVICE_CONFIG, 0x00);
    bus.clear_log();
    EXPECT_EQ(HDC2080_set_temperature_limit(address, 0x0B, 24.0f), 0);
    EXPECT_EQ(HDC2080_set_humidity_limit(address, 0x0D, 80.0f), 0);
    EXPECT_EQ(HDC2080_set_interrupt_enable(address, 0x40), 0);
    EXPECT_EQ(HDC2080_set_temperature_offset(address, 0x12), 0);
    EXPECT_EQ(HDC2080_set_humidity_offset(address, 210), 0);
    EXPECT_EQ(HDC2080_software_reset(address), 0);
    EXPECT_EQ(bus.log(), register_write(control, 0x0B, 99) + register_write(control, 0x0D, 204) +
                             register_write(control, 0x07, 0x40) + register_write(control, 0x08, 0x12) +
                             register_write(control, 0x09, 0xD2) + register_write(control, DEVICE_CONFIG, 0x80));
}

// On demand: the trigger sets bit 0 of the measurement configuration; 10 ms later the results
// are in. Each result is two single-register reads, low byte first.
TEST_F(Hdc2080Driver, ReadsWhatTheChipSenses) {
    start();
    const struct {
        double celsius, percent;
    } cases[] = {{22.5, 45.9}, {-3.7, 80.0}, {85.0, 0.0}, {-40.0, 100.0}};
    for (auto c : cases) {
        sensor.set_temperature(c.celsius);
        sensor.set_humidity(c.percent);
        hold(MEASUREMENT_CONFIG, 0x00);
        bus.clear_log();
        EXPECT_EQ(HDC2080_trigger_new_measure(address), 0);
        EXPECT_EQ(bus.log(), register_read(control, MEASUREMENT_CONFIG, 0x00) + register_write(control, MEASUREMENT_CONFIG, 0x01));
        delay_ms(10);
        bus.clear_log();
        float temperature = 0, humidity = 0;
        EXPECT_EQ(HDC2080_get_temperature(address, &temperature), 0);
        EXPECT_EQ(HDC2080_get_humidity(address, &humidity), 0);
        EXPECT_EQ(bus.log(), register_read(control, 0x00, sensor.value(0x00)) + register_read(control, 0x01, sensor.value(0x01)) +
                                 register_read(control, 0x02, sensor.value(0x02)) + register_read(control, 0x03, sensor.value(0x03)));
        EXPECT_NEAR(temperature, c.celsius, 0.02) << c.celsius;
        EXPECT_NEAR(humidity, c.percent, 0.02) << c.percent;
    }
    __u_int16 id = 0, manufacturer = 0;
    bus.clear_log();
    EXPECT_EQ(HDC2080_get_device_ID(address, &id), 0);
    EXPECT_EQ(HDC2080_get_manufacturer_ID(address, &manufacturer), 0);
    EXPECT_EQ(id, 0x07D0);
    EXPECT_EQ(manufacturer, 0x5449);
    EXPECT_EQ(bus.log(), register_read(control, 0xFE, 0xD0) + register_read(control, 0xFF, 0x07) +
                             register_read(control, 0xFC, 0x49) + register_read(control, 0xFD, 0x54));
}

TEST_F(Hdc2080Driver, AnAddressAbove0x7FLosesItsTopBit) {
    start();
    __u_int16 id = 0;
    EXPECT_EQ(HDC2080_get_device_ID(address | 0x80, &id), 0);
    EXPECT_EQ(id, 0x07D0);
}

// Each pass: heater on, 10 ms, heater off. A failure in any pass shows in the result.
TEST_F(Hdc2080Driver, CleaningCycleMakesItsHeaterPulses) {
    start();
    EXPECT_EQ(HDC2080_cleaning_cycle(address, 0), 0);
    EXPECT_TRUE(bus.log().empty());
    const sim::Cycles before = chip.now();
    EXPECT_EQ(HDC2080_cleaning_cycle(address, 3), 0);
    EXPECT_EQ(sensor.heater_pulses(), 3u);
    EXPECT_EQ(bus.log().size(), 3u * 2 * (7 + 5));
    EXPECT_GE(chip.seconds(chip.now() - before), 0.030) << "10 ms a pass, and the transfers";
    EXPECT_LT(chip.seconds(chip.now() - before), 0.036);
    EXPECT_EQ(sensor.value(DEVICE_CONFIG), 0x00) << "off at the end";
    bus.nack_byte(1);  // the register byte of the first pass's first read: no heater that pass
    EXPECT_EQ(HDC2080_cleaning_cycle(address, 2), -3);
    EXPECT_EQ(sensor.heater_pulses(), 4u);
    EXPECT_EQ(sensor.value(DEVICE_CONFIG), 0x00);
}

TEST_F(Hdc2080Driver, FailedReadsGiveZeroBytesAndANegativeStatus) {
    start();
    bus.set_absent(address);
    float temperature = 1, humidity = 1;
    __u_int16 id = 1;
    __u_int8 status = 1;
    EXPECT_EQ(HDC2080_get_temperature(address, &temperature), -3);
    EXPECT_EQ(HDC2080_get_humidity(address, &humidity), -3);
    EXPECT_EQ(HDC2080_get_device_ID(address, &id), -3);
    EXPECT_EQ(HDC2080_get_interrupt_status(address, &status), -3);
    EXPECT_EQ(temperature, -40.0f);
    EXPECT_EQ(humidity, 0.0f);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(status, 0);
}

}  // namespace
