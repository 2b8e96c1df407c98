// The BME280 driver and model: the humidity compensation against the data sheet's floating-point
// formula and its clamps, what the driver's initialisation and humidity reading put on I2C1, the
// humidity trimming with its shared nibbles, readings of what the chip senses, and the model's
// ctrl_hum rule, humidity timing and standby codes.
#include <gtest/gtest.h>

#include <cstdint>

#include "i2c_board.h"
#include "bme280.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_i2c.h"
#include "sim/board.h"
#include "sim/devices/bme280.h"

namespace {

using namespace test;
using sim::I2cLog;

constexpr std::uint8_t CTRL_HUM = 0xF2, CTRL_MEAS = 0xF4, CONFIG = 0xF5, HUM_MSB = 0xFD;

// Fixture with the driver on I2C1 and a simulated chip at 0x77. The driver keeps its trimming
// words and fine temperature in globals, which outlive a test, so a test that depends on them must
// set or download them itself.
class Bme280Test : public I2cDriverBoard {
protected:
    Bme280Test() : I2cDriverBoard({.part = sim::Part::PIC32MX150F128D, .crystal_hz = 16'000'000, .bus = 1, .budget_seconds = 10.0}) {}
    void SetUp() override {
        I2cDriverBoard::SetUp();
        // A fine temperature left by an earlier test would otherwise enter this test's pressure
        // and humidity.
        BME280_t_fine = 0;
        delay_set_quartz(16);                      // the board's clock
        chip.clock().advance(chip.cycles(0.002));  // the chip has started up since power-on
    }
    // A failed trigger ends only this helper, not the calling test, and skips the polling loop.
    void measure() {
        ASSERT_EQ(BME280_trigger_new_measure(address), 0);
        while (BME280_is_conversion_running(address)) {
        }
    }
    // The words as the driver holds them, in the order H1 to H6 that the aggregate expects, so an
    // expected humidity rests on what was downloaded.
    bmx280::HumidityTrimming driver_trimming() const {
        return {BME280_dig_H1, BME280_dig_H2, BME280_dig_H3, BME280_dig_H4, BME280_dig_H5, BME280_dig_H6};
    }

    static constexpr std::uint8_t address = 0x77;
    // The control byte of a write, 0x77 << 1 = 0xEE; the driver's functions take the unshifted
    // address.
    static constexpr std::uint8_t control = address << 1;
    sim::Bme280& sensor = bus.attach<sim::Bme280>("BME280", address);
};

// The integer formula follows the floating-point one over the range, and clamps at 0 and 100 %.
TEST_F(Bme280Test, HumidityCompensationFollowsTheDatasheetAndClamps) {
    const bmx280::HumidityTrimming h = {75, 362, 0, 313, 50, 30};
    for (double celsius : {-20.0, 0.0, 14.0, 25.0, 60.0}) {
        // Going through the raw value gives the fine temperature the chip's own reading would
        // yield. The same value then serves both the encoding and the compensation.
        const double t_fine = sensor.fine_temperature(sensor.raw_temperature(celsius));
        for (double percent : {0.5, 10.0, 45.0, 80.0, 99.5}) {
            const std::uint16_t adc_H = sensor.raw_humidity(percent, t_fine);
            // The result counts in 1/1024 %, so 45 % is 46080 and the upper clamp below is 100 x
            // 1024 = 102400.
            EXPECT_NEAR(bmx280::humidity_of(adc_H, static_cast<__s_int32>(t_fine), h) / 1024.0, percent, 0.02)
                << celsius << " °C " << percent << " %";
        }
        EXPECT_EQ(bmx280::humidity_of(0, static_cast<__s_int32>(t_fine), h), 0u) << "below 0 %";
        EXPECT_EQ(bmx280::humidity_of(0xFFFF, static_cast<__s_int32>(t_fine), h), 102400u) << "above 100 %";
    }
    EXPECT_EQ(bmx280::humidity_of(0x8000, 0, {}), 0u) << "no trimming";
}

// Both blocks after the chip's NVM copy (status read once its 2 ms are over): read straight after
// the reset they would be zeros.
TEST_F(Bme280Test, InitialiseWaitsForTheNvmCopyDownloadsBothBlocksAndSetsHumidityFirst) {
    sim::Bme280::HumidityTrimming h;
    // H4 is 0xE4 plus the low half of 0xE5, H5 is 0xE6 plus its high half: 0xAB, 0x3C, 0x12.
    // Swapped halves would give 0xAB3 and 0x12C.
    h.H4 = 0xABC;  // nibbles that show a mix-up of 0xE5's halves
    h.H5 = 0x123;
    // Negative words show that the sign survives, for H2 from two bytes and for H6 from a single
    // one.
    h.H2 = -300;
    h.H6 = -7;
    sensor.set_humidity_trimming(h);
    BME280_initialize(address, 100);
    // Time since the last bus event, so it measures the driver's closing delay alone; it must be
    // taken before anything else moves the clock.
    const double waited = chip.seconds(chip.now() - bus.log().back().at);
    I2cLog expected = register_write(control, 0xE0, 0xB6) + register_read(control, 0xF3, 0x00);
    for (std::uint8_t r = 0x88; r <= 0x9F; ++r) expected = expected + register_read(control, r, sensor.value(r));
    // 0xE5 comes twice because H4 and H5 each fetch it for their half. The log comparison pins
    // this order.
    for (std::uint8_t r : {0xA1, 0xE1, 0xE2, 0xE3, 0xE5, 0xE4, 0xE5, 0xE6, 0xE7})
        expected = expected + register_read(control, r, sensor.value(r));
    // 0x04 is humidity x8. ctrl_meas then goes from 0x00 to 0x80 (temperature x8) to 0x90
    // (pressure x8 too), with the mode bits left at sleep.
    expected = expected + register_write(control, CTRL_HUM, 0x04) + register_read(control, CTRL_MEAS, 0x00) +
               register_write(control, CTRL_MEAS, 0x80) + register_read(control, CTRL_MEAS, 0x80) +
               register_write(control, CTRL_MEAS, 0x90);
    EXPECT_EQ(bus.log(), expected);
    EXPECT_GE(waited, 0.005);
    EXPECT_LT(waited, 0.0052);
    EXPECT_EQ(BME280_dig_H1, h.H1);
    EXPECT_EQ(BME280_dig_H2, -300);
    EXPECT_EQ(BME280_dig_H3, h.H3);
    EXPECT_EQ(BME280_dig_H4, 0xABC);
    EXPECT_EQ(BME280_dig_H5, 0x123);
    EXPECT_EQ(BME280_dig_H6, -7);
    EXPECT_EQ(BME280_dig_T1, sensor.trimming().T1);
    EXPECT_EQ(BME280_dig_P9, sensor.trimming().P9);
    EXPECT_EQ(sensor.humidity_oversampling(), 8) << "taken at the ctrl_meas writes";
}

TEST_F(Bme280Test, ReadsWhatTheChipSensesHumidityLsbFirst) {
    BME280_initialize(address, 100);
    const struct {
        double celsius, pascal, percent;
    } cases[] = {{22.5, 101325, 45}, {-5, 95000, 80}, {35, 105000, 12.5}};
    for (auto c : cases) {
        sensor.set_temperature(c.celsius);
        sensor.set_pressure(c.pascal);
        sensor.set_humidity(c.percent);
        measure();
        __s_int32 temperature = 0;
        __u_int32 pressure = 0, humidity = 0;
        // Temperature has to be read first: it sets BME280_t_fine, which the pressure and humidity
        // compensation use.
        EXPECT_EQ(BME280_get_temperature(address, &temperature), 0);
        EXPECT_EQ(BME280_get_pressure(address, &pressure), 0);
        bus.clear_log();
        EXPECT_EQ(BME280_get_humidity(address, &humidity), 0);
        EXPECT_EQ(bus.log(), register_read(control, HUM_MSB + 1, sensor.value(HUM_MSB + 1)) +
                                 register_read(control, HUM_MSB, sensor.value(HUM_MSB)));
        EXPECT_NEAR(temperature, c.celsius * 100, 1.5);
        EXPECT_NEAR(double(pressure), c.pascal, 3);
        EXPECT_NEAR(humidity / 1024.0, c.percent, 0.05);
        const auto adc_H = static_cast<std::uint16_t>(sensor.value(HUM_MSB) << 8 | sensor.value(HUM_MSB + 1));
        // Exact equality holds because both sides use the same integer formula, raw value, fine
        // temperature and trimming words.
        EXPECT_EQ(humidity, bmx280::humidity_of(adc_H, BME280_t_fine, driver_trimming()));
    }
    __u_int8 id = 0;
    EXPECT_EQ(BME280_get_device_ID(address, &id), 0);
    EXPECT_EQ(id, 0x60);
}

TEST_F(Bme280Test, FailedReadsGiveZeroAndANegativeStatus) {
    I2C1_open(I2C_slew_rate_on);
    I2C1_baud_rate(100);
    bus.set_absent(address);
    BME280_dig_P1 = 0;  // never downloaded
    __u_int32 humidity = 77, pressure = 77;
    EXPECT_EQ(BME280_get_humidity(address, &humidity), -3);
    // The failed bytes count as 0 and the result is still written, so the 77 is replaced.
    EXPECT_EQ(humidity, bmx280::humidity_of(0, 0, driver_trimming()));
    // ORed in two's complement, -3 | -4 is -3 again, so the status hides the missing divisor; the
    // untouched 77 below shows it.
    EXPECT_EQ(BME280_get_pressure(address, &pressure), -3 | -4);
    EXPECT_EQ(pressure, 77u) << "no trimming: no divisor";
    EXPECT_EQ(BME280_set_humidity_oversampling(address, 1), -3);
}

// Without the old value a setter writes nothing: the chip keeps its settings and its sleep.
TEST_F(Bme280Test, ASetterWhoseReadFailsLeavesTheRegisterAsItWas) {
    BME280_initialize(address, 100);
    // The lambdas capture nothing, so they convert to plain function pointers and give the setters
    // one signature.
    const struct Case {
        const char* what;
        __s_int8 (*set)(__u_int8);
        std::uint8_t reg;
    } cases[] = {
        {"temperature oversampling", [](__u_int8 a) { return BME280_set_temperature_oversampling(a, 5); }, CTRL_MEAS},
        {"pressure oversampling", [](__u_int8 a) { return BME280_set_pressure_oversampling(a, 5); }, CTRL_MEAS},
        {"mode", [](__u_int8 a) { return BME280_set_mode(a, 3); }, CTRL_MEAS},
        {"trigger", [](__u_int8 a) { return BME280_trigger_new_measure(a); }, CTRL_MEAS},
        {"standby", [](__u_int8 a) { return BME280_set_time_interval(a, 0xA0); }, CONFIG},
        {"filter", [](__u_int8 a) { return BME280_set_FIR_coefficients(a, 0x10); }, CONFIG},
    };
    for (const Case& c : cases) {
        // Both registers are set behind the bus before each case, to non-zero values with the mode
        // bits at sleep, so a write based on a guessed 0 would show.
        sensor.at(CTRL_MEAS).hw_write(0x90);
        sensor.at(CONFIG).hw_write(0x6C);
        // Bytes count from 0: the write's control byte, the register, then this one.
        bus.nack_byte(2);  // the read's control byte
        EXPECT_EQ(c.set(address), -3) << c.what;
        EXPECT_EQ(sensor.value(c.reg), c.reg == CTRL_MEAS ? 0x90 : 0x6C) << c.what;
        EXPECT_EQ(sensor.mode(), sim::Bmp280::Mode::sleep) << c.what;
    }
}

// ctrl_hum takes effect at the next ctrl_meas write; humidity x8 adds 16.5 ms to a measurement.
TEST_F(Bme280Test, TheModelTakesCtrlHumAtTheNextCtrlMeasWrite) {
    DirectMaster master{bus, address};
    sensor.set_raw_humidity(0x6543);
    master.write(CTRL_MEAS, 0x25);  // x1, x1, forced; humidity skipped
    chip.clock().advance(chip.cycles(0.1));
    EXPECT_EQ(master.read(HUM_MSB, 2), (std::vector<std::uint8_t>{0x80, 0x00})) << "skipped";
    master.write(CTRL_HUM, 0x04);
    EXPECT_EQ(sensor.humidity_oversampling(), 0);
    // Still 1 + 2x1 + 2x1 + 0.5 = 5.5 ms; once humidity x8 is taken, 2x8 + 0.5 more make 22 ms.
    EXPECT_DOUBLE_EQ(sensor.measurement_seconds(), 0.0055);
    master.write(CTRL_MEAS, 0x25);
    EXPECT_EQ(sensor.humidity_oversampling(), 8);
    EXPECT_DOUBLE_EQ(sensor.measurement_seconds(), 0.022);
    // 21.5 ms is just short of the 22 ms; the further 1 ms passes the end.
    chip.clock().advance(chip.cycles(0.0215));
    EXPECT_TRUE(sensor.measuring());
    chip.clock().advance(chip.cycles(0.001));
    EXPECT_EQ(master.read(HUM_MSB, 2), (std::vector<std::uint8_t>{0x65, 0x43}));
    // The standby code is the top three bits: 0xC0 is code 6 and 0xE0 code 7, which mean 10 and 20
    // ms here but 2 and 4 s on a BMP280.
    const struct {
        std::uint8_t config;
        double seconds;
    } standby[] = {{0x00, 0.0005}, {0xA0, 1.0}, {0xC0, 0.010}, {0xE0, 0.020}};
    for (auto s : standby) {
        master.write(CONFIG, s.config);
        EXPECT_DOUBLE_EQ(sensor.standby_seconds(), s.seconds) << std::hex << int(s.config);
    }
    expect_registers(master, {{0xD0, 0x60}, {CTRL_HUM, 0x04}});
}

}  // namespace
