// The BMP280 driver: its integer compensation against the data sheet's worked example and its
// floating-point formulas, and the driver against the BMP280 model on I2C2: what each operation
// puts on the bus, the trimming words, readings from physical values, and failed transfers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "i2c_board.h"
#include "bmp280.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_i2c.h"
#include "pic_32_bits_module_io.h"
#include "sim/board.h"
#include "sim/devices/bmp280.h"

namespace {

using namespace test;
using sim::I2cLog;

// The data sheet's worked example.
constexpr bmx280::TemperatureTrimming example_t = {27504, 26435, -1000};
constexpr bmx280::PressureTrimming example_p = {36477, -10685, 3024, 2855, 140, -7, 15500, -14600, 6000};
constexpr std::uint32_t example_adc_T = 519888, example_adc_P = 415148;

TEST(Bmx280Compensation, GivesTheDatasheetExample) {
    const __s_int32 t_fine = bmx280::fine_temperature(example_adc_T, example_t);
    EXPECT_EQ(t_fine, 128422);
    EXPECT_EQ(bmx280::temperature_of(t_fine), 2508);
    __u_int32 pa = 0;
    ASSERT_TRUE(bmx280::pressure_of(example_adc_P, t_fine, example_p, &pa));
    EXPECT_EQ(pa, 100653u) << "25767236 / 256";
    EXPECT_EQ(bmx280::raw20(0x7E, 0xED, 0x00), 519888u);
    EXPECT_EQ(bmx280::raw20(0x65, 0x5A, 0xC0), 415148u);
}

// The integer formulas follow the data sheet's floating-point ones (as the model computes them)
// over the sensor's range, below 0 degrees too, where t_fine is negative.
TEST(Bmx280Compensation, AgreesWithTheFloatingPointFormulasOverTheRange) {
    sim::Board board{sim::Part::PIC32MX150F128B, 20'000'000};
    sim::Bmp280& reference = board.i2c(2).attach<sim::Bmp280>();
    for (double celsius : {-40.0, -6.33, -0.5, 0.0, 0.5, 25.08, 60.0, 85.0}) {
        for (double pascal : {30000.0, 80000.0, 98765.0, 100653.0, 110000.0}) {
            const std::uint32_t adc_T = reference.raw_temperature(celsius);
            const std::uint32_t adc_P = reference.raw_pressure(pascal, reference.fine_temperature(adc_T));
            const __s_int32 t_fine = bmx280::fine_temperature(adc_T, example_t);
            EXPECT_NEAR(bmx280::temperature_of(t_fine), celsius * 100, 1.0) << celsius;
            __u_int32 pa = 0;
            ASSERT_TRUE(bmx280::pressure_of(adc_P, t_fine, example_p, &pa));
            EXPECT_NEAR(double(pa), pascal, 1.5) << celsius << " °C, " << pascal << " Pa";
        }
    }
    EXPECT_EQ(bmx280::temperature_of(-32410), -633) << "the rounding shift floors below zero";
}

TEST(Bmx280Compensation, HasNoPressureWithoutTrimming) {
    __u_int32 pa = 12345;
    EXPECT_FALSE(bmx280::pressure_of(example_adc_P, 128422, {}, &pa));
    EXPECT_FALSE(bmx280::pressure_of(example_adc_P, 0, {}, &pa));
    EXPECT_EQ(pa, 12345u);
    // Words no chip has, where the data sheet's C would overflow: defined results, no trap.
    const bmx280::PressureTrimming wild = {65535, -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768};
    for (std::uint32_t adc : {0u, 0xFFFFFu})
        for (__s_int32 t_fine : {-2147483647 - 1, 0, 2147483647}) (void)bmx280::pressure_of(adc, t_fine, wild, &pa);
    (void)bmx280::fine_temperature(0xFFFFF, {0, -32768, -32768});
}

class Bmp280Driver : public I2cDriverBoard {
protected:
    Bmp280Driver() : I2cDriverBoard({.part = sim::Part::PIC32MX150F128B, .budget_seconds = 10.0}) {}
    void SetUp() override {
        I2cDriverBoard::SetUp();
        BMP280_t_fine = 0;
        chip.clock().advance(chip.cycles(0.002));  // the chip has started up since power-on
    }
    void start() {
        BMP280_initialize(address, 100);
        bus.clear_log();
    }
    // A forced measurement, waited for as the examples do.
    void measure() {
        ASSERT_EQ(BMP280_trigger_new_measure(address), 0);
        while (BMP280_is_conversion_running(address)) {
        }
    }

    static constexpr std::uint8_t address = 0x77;  // SDO high, so an unshifted or fixed address shows
    static constexpr std::uint8_t control = address << 1;
    sim::Bmp280& sensor = bus.attach<sim::Bmp280>("BMP280", address);
};

// The reset starts the chip's copy of its trimming words from NVM (2 ms): the driver waits for
// it before the download, which a driver going straight on would read as zeros.
TEST_F(Bmp280Driver, InitialiseResetsWaitsForTheNvmCopyDownloadsTheTrimmingSetsX8AndWaits3Ms) {
    sensor.at(0xF4).hw_write(0x03);  // measuring from an earlier program
    BMP280_initialize(address, 100);
    const double waited = chip.seconds(chip.now() - bus.log().back().at);
    const std::size_t reset_stop = register_write(control, 0xE0, 0xB6).size() - 1;
    EXPECT_GE(chip.seconds(bus.log().at(reset_stop + 1).at - bus.log().at(reset_stop).at), 0.002)
        << "the start-up time between the reset and the status read";
    I2cLog expected = register_write(control, 0xE0, 0xB6) + register_read(control, 0xF3, 0x00);
    for (std::uint8_t r = 0x88; r <= 0x9F; ++r) expected = expected + register_read(control, r, sensor.value(r));
    expected = expected + register_read(control, 0xF4, 0x00) + register_write(control, 0xF4, 0x80) +
               register_read(control, 0xF4, 0x80) + register_write(control, 0xF4, 0x90);
    EXPECT_EQ(bus.log(), expected);
    EXPECT_GE(waited, 0.003) << "after the last transfer";
    EXPECT_LT(waited, 0.0032);
    EXPECT_EQ(sensor.mode(), sim::Bmp280::Mode::sleep);
    const sim::Bmp280::Trimming& t = sensor.trimming();
    EXPECT_EQ(BMP280_dig_T1, t.T1);
    EXPECT_EQ(BMP280_dig_T2, t.T2);
    EXPECT_EQ(BMP280_dig_T3, t.T3);
    EXPECT_EQ(BMP280_dig_P1, t.P1);
    const __s_int16 p[] = {BMP280_dig_P2, BMP280_dig_P3, BMP280_dig_P4, BMP280_dig_P5,
                           BMP280_dig_P6, BMP280_dig_P7, BMP280_dig_P8, BMP280_dig_P9};
    const std::int16_t model[] = {t.P2, t.P3, t.P4, t.P5, t.P6, t.P7, t.P8, t.P9};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], model[i]) << "P" << i + 2;
}

// After the reset the driver waits the start-up time, then polls im_update 1 ms apart, at most
// ten times, a refused read counting as a copy still running. The readings show whether the
// trimming words came after the copy: on a part that refuses its address while it starts up and
// on one that answers, with the data sheet's copy, a slower one (also with its first poll refused
// on the bus), one that takes nearly all the driver's polls, and one that never ends (given up
// after ten polls: no pressure, no trimming).
TEST_F(Bmp280Driver, InitialiseWaitsOutTheStartUpAndTheNvmCopyWithABound) {
    const struct {
        bool answers_in_start_up;
        double copy_seconds;
        bool first_poll_refused;
        bool trimming_read;
    } cases[] = {
        {false, 0.002, false, true},
        {true, 0.002, false, true},
        {false, 0.0045, false, true},
        {true, 0.0045, false, true},
        {false, 0.0045, true, true},
        // Read at the last of the ten polls; past them for a driver that skipped the 2 ms wait.
        {false, 0.015, false, true},
        {true, 0.015, false, true},
        {false, 1.0, false, false},
    };
    for (auto c : cases) {
        SCOPED_TRACE(std::string(c.answers_in_start_up ? "answering" : "silent") + " in start-up, copy " +
                     std::to_string(c.copy_seconds) + " s" + (c.first_poll_refused ? ", first poll refused" : ""));
        sensor.set_answers_in_start_up(c.answers_in_start_up);
        sensor.set_start_up_seconds(c.copy_seconds);
        sensor.set_raw(example_adc_T, example_adc_P);
        bus.clear_log();
        const sim::Cycles before = chip.now();
        if (c.first_poll_refused) board.at(before + chip.cycles(0.0015), [this] { bus.nack_byte(0); });
        BMP280_initialize(address, 100);
        int status_reads = 0;
        for (const sim::I2cEvent& e : bus.log())
            if (e.kind == sim::I2cEvent::Kind::write && e.byte == 0xF3) ++status_reads;
        EXPECT_LE(status_reads, 10);
        if (!c.trimming_read) {
            EXPECT_EQ(status_reads, 10) << "given up after ten polls";
        }
        // 2 ms, at most ten polls, the download and the set-up: about 31 ms at most.
        EXPECT_LT(chip.seconds(chip.now() - before), 0.035) << "bounded";
        __s_int32 temperature = 0;
        __u_int32 pressure = 0;
        ASSERT_EQ(BMP280_trigger_new_measure(address), 0);
        while (BMP280_is_conversion_running(address)) {
        }
        EXPECT_EQ(BMP280_get_temperature(address, &temperature), 0);
        if (c.trimming_read) {
            EXPECT_EQ(BMP280_get_pressure(address, &pressure), 0);
            EXPECT_EQ(temperature, 2508);
            EXPECT_EQ(pressure, 100653u);
        } else {
            EXPECT_EQ(BMP280_get_pressure(address, &pressure), -4) << "no trimming, no divisor";
            EXPECT_EQ(BMP280_dig_T1, 0);
        }
        chip.clock().advance(chip.cycles(c.copy_seconds));
    }
}

// Each setter reads its register, replaces its field and writes the byte back.
TEST_F(Bmp280Driver, SettersReplaceTheirFieldOnly) {
    start();
    const struct Case {
        const char* what;
        __s_int8 (*set)(__u_int8, __u_int8);
        __u_int8 argument;
        std::uint8_t reg, held, written;
    } cases[] = {
        {"temperature oversampling", BMP280_set_temperature_oversampling, 5, 0xF4, 0x17, 0xB7},
        {"pressure oversampling", BMP280_set_pressure_oversampling, 5, 0xF4, 0xA3, 0xB7},
        {"mode", BMP280_set_mode, 3, 0xF4, 0xB4, 0xB7},
        {"mode to sleep", BMP280_set_mode, 0, 0xF4, 0xB7, 0xB4},
        {"standby", BMP280_set_time_interval, 0xA0, 0xF5, 0xFD, 0xBD},
        {"filter", BMP280_set_FIR_coefficients, 0x10, 0xF5, 0xFD, 0xF1},
    };
    for (const Case& c : cases) {
        sensor.at(c.reg).hw_write(c.held);
        bus.clear_log();
        EXPECT_EQ(c.set(address, c.argument), 0) << c.what;
        EXPECT_EQ(bus.log(), register_read(control, c.reg, c.held) + register_write(control, c.reg, c.written)) << c.what;
        sensor.at(0xF4).hw_write(0);
    }
    bus.clear_log();
    EXPECT_EQ(BMP280_software_reset(address), 0);
    chip.clock().advance(chip.cycles(0.002));  // the chip starts up again
    __u_int8 id = 0;
    EXPECT_EQ(BMP280_get_device_ID(address, &id), 0);
    EXPECT_EQ(id, 0x58);
    EXPECT_EQ(bus.log(), register_write(control, 0xE0, 0xB6) + register_read(control, 0xD0, 0x58));
}

// Without the old value a setter writes nothing: a guess of 0 would have left forced mode with
// both measurements skipped, or the filter and standby time off.
TEST_F(Bmp280Driver, ASetterWhoseReadFailsLeavesTheRegisterAsItWas) {
    start();
    const struct Case {
        const char* what;
        __s_int8 (*set)(__u_int8);
        std::uint8_t reg;
    } cases[] = {
        {"temperature oversampling", [](__u_int8 a) { return BMP280_set_temperature_oversampling(a, 5); }, 0xF4},
        {"pressure oversampling", [](__u_int8 a) { return BMP280_set_pressure_oversampling(a, 5); }, 0xF4},
        {"mode", [](__u_int8 a) { return BMP280_set_mode(a, 3); }, 0xF4},
        {"trigger", [](__u_int8 a) { return BMP280_trigger_new_measure(a); }, 0xF4},
        {"standby", [](__u_int8 a) { return BMP280_set_time_interval(a, 0xA0); }, 0xF5},
        {"filter", [](__u_int8 a) { return BMP280_set_FIR_coefficients(a, 0x10); }, 0xF5},
    };
    for (const Case& c : cases) {
        for (int position : {1, 2}) {  // the register byte, the read's control byte
            sensor.at(0xF4).hw_write(0x90);  // x4 temperature, x1 pressure, sleeping
            sensor.at(0xF5).hw_write(0x6C);  // 250 ms standby, filter 8
            bus.nack_byte(position);
            EXPECT_EQ(c.set(address), -3) << c.what;
            EXPECT_EQ(sensor.value(c.reg), c.reg == 0xF4 ? 0x90 : 0x6C) << c.what << ", refused at byte " << position;
            EXPECT_EQ(sensor.mode(), sim::Bmp280::Mode::sleep) << c.what;
        }
    }
}

// Temperature reads 0xFC, 0xFB, 0xFA; pressure 0xF9, 0xF8, 0xF7; each one transaction.
TEST_F(Bmp280Driver, ReadsRawValuesLowRegisterFirst) {
    start();
    sensor.set_raw(example_adc_T, example_adc_P);
    measure();
    bus.clear_log();
    __s_int32 temperature = 0;
    __u_int32 pressure = 0;
    EXPECT_EQ(BMP280_get_temperature(address, &temperature), 0);
    EXPECT_EQ(BMP280_get_pressure(address, &pressure), 0);
    // x8 without the filter: 19 bits, the lowest bit of the raw value dropped.
    EXPECT_EQ(bus.log(), register_read(control, 0xFC, 0x00) + register_read(control, 0xFB, 0xED) +
                             register_read(control, 0xFA, 0x7E) + register_read(control, 0xF9, 0xC0) +
                             register_read(control, 0xF8, 0x5A) + register_read(control, 0xF7, 0x65));
    EXPECT_EQ(temperature, 2508);
    EXPECT_EQ(BMP280_t_fine, 128422);
    EXPECT_EQ(pressure, 100653u);
}

TEST_F(Bmp280Driver, ReadsWhatTheChipSenses) {
    start();
    const struct {
        double celsius, pascal;
    } cases[] = {{21.5, 98765}, {-6.33, 101325}, {0.2, 70000}, {40, 105000}};
    for (auto c : cases) {
        sensor.set_temperature(c.celsius);
        sensor.set_pressure(c.pascal);
        measure();
        __s_int32 temperature = 0;
        __u_int32 pressure = 0;
        EXPECT_EQ(BMP280_get_temperature(address, &temperature), 0);
        EXPECT_EQ(BMP280_get_pressure(address, &pressure), 0);
        EXPECT_NEAR(temperature, c.celsius * 100, 1.5) << c.celsius;
        EXPECT_NEAR(double(pressure), c.pascal, 3) << c.pascal;
    }
}

// A pressure before any temperature reading uses a fine temperature of 0: far from the truth.
TEST_F(Bmp280Driver, PressureUsesTheFineTemperatureOfTheLastTemperatureReading) {
    start();
    sensor.set_raw(example_adc_T, example_adc_P);
    measure();
    __u_int32 before = 0, after = 0;
    __s_int32 temperature;
    EXPECT_EQ(BMP280_get_pressure(address, &before), 0);
    EXPECT_EQ(BMP280_get_temperature(address, &temperature), 0);
    EXPECT_EQ(BMP280_get_pressure(address, &after), 0);
    __u_int32 expected = 0;
    ASSERT_TRUE(bmx280::pressure_of(example_adc_P & ~1u, 0, example_p, &expected));
    EXPECT_EQ(before, expected);
    EXPECT_EQ(after, 100653u);
}

TEST_F(Bmp280Driver, WithoutTrimmingThePressureIsNotWrittenAndTheResultFails) {
    I2C2_open(I2C_slew_rate_on);  // the bus alone: the trimming was never downloaded
    I2C2_baud_rate(100);
    BMP280_dig_P1 = 0;
    __u_int32 pressure = 4242;
    EXPECT_EQ(BMP280_get_pressure(address, &pressure), -4);
    EXPECT_EQ(pressure, 4242u);
}

// Reads that fail count as 0 and their statuses are ORed; a failed status read says "not running".
TEST_F(Bmp280Driver, FailedReadsGiveZeroAndANegativeStatus) {
    start();
    bus.set_absent(address);
    __u_int8 value = 0x55;
    EXPECT_EQ(BMP280_get_register(address, 0xD0, &value), -3);
    EXPECT_EQ(value, 0);
    __s_int32 temperature = 99;
    EXPECT_EQ(BMP280_get_temperature(address, &temperature), -3);
    EXPECT_EQ(temperature, bmx280::temperature_of(bmx280::fine_temperature(0, {BMP280_dig_T1, BMP280_dig_T2, BMP280_dig_T3})));
    EXPECT_EQ(BMP280_is_conversion_running(address), 0);
    EXPECT_EQ(BMP280_download_calibration_data(address), -3);
    EXPECT_EQ(BMP280_dig_T1, 0);
    EXPECT_EQ(BMP280_dig_P9, 0);
}

}  // namespace
