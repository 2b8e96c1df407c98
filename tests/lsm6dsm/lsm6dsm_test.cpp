// The LSM6DSM driver against the chip's model on I2C1, at both of the chip's addresses: what each
// operation puts on the bus and returns, readings in g and dps for each full scale from counts
// the model is fed, and the documented results of failed transfers.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "i2c_board.h"
#include "lsm6dsm.h"
#include "norvo_delay.h"
#include "sim/board.h"
#include "sim/devices/lsm6dsm.h"

namespace {

using namespace test;
using sim::I2cCondition;
using sim::I2cLog;

constexpr std::uint8_t INT1_CTRL = 0x0D, INT2_CTRL = 0x0E, WHO_AM_I = 0x0F, CTRL1_XL = 0x10, CTRL2_G = 0x11,
                       CTRL3_C = 0x12, CTRL4_C = 0x13, STATUS_REG = 0x1E, OUT_TEMP_L = 0x20, OUTX_L_G = 0x22,
                       OUTX_L_XL = 0x28;
// The sub-system codes the driver's functions take. The model has enumerators of the same names,
// which the tests write with sim::Lsm6dsm:: in front.
constexpr __u_int8 accelerometer = 1, gyroscope = 2;

// The register reads of three axes from `first` on, low byte then high byte, with the bytes the
// chip holds.
I2cLog axes_reads(std::uint8_t control, std::uint8_t first, const std::vector<std::uint8_t>& bytes) {
    I2cLog log;
    // Six separate transactions, one per register, because the driver reads each byte on its own.
    // From 0x28 on they cover 0x28 to 0x2D, so bytes must hold at least six values.
    for (std::uint8_t i = 0; i < 6; ++i) log = log + register_read(control, static_cast<std::uint8_t>(first + i), bytes[i]);
    return log;
}

// The motion-sensor examples leave the pins as they come out of reset: I2C1's have no analog
// function.
class Lsm6dsmDriver : public I2cDriverBoard, public ::testing::WithParamInterface<std::uint8_t> {
protected:
    // The part and the crystal come from the build, so the same tests can run for different
    // boards. The budget is in simulated seconds and bounds a polling loop that never sees its
    // bit.
    Lsm6dsmDriver()
        : I2cDriverBoard({.part = sim::part_named(TEST_PART), .crystal_hz = TEST_CRYSTAL_HZ, .bus = 1,
                          .budget_seconds = 10.0, .pins_digital = false}) {}
    void SetUp() override {
        I2cDriverBoard::SetUp();
        // The delay routines count in MHz of the crystal and must know it before the driver's
        // start-up waits are timed.
        delay_set_quartz(TEST_CRYSTAL_HZ / 1'000'000);
        // Each test is a fresh program: no full scale set yet.
        LSM6DSM_ACC_active_full_scale = 0.0f;
        // Both sensitivities are globals of the driver and outlive a test. Left as they were, an
        // earlier test's value would scale the readings that are expected to be 0.
        LSM6DSM_GYRO_active_full_scale = 0.0f;
    }
    // Brings the chip up at 400 kHz and empties the log, so a test compares only the traffic it
    // causes itself.
    void start() {
        LSM6DSM_initialize(address, 400);
        bus.clear_log();
    }
    // Polls STATUS_REG as the programs do until the bits are set.
    void wait_for(__u_int8 bits) {
        // Starts at 0, so STATUS_REG is read at least once. All the requested bits must be set
        // together, and a rate must have been set before, since a powered-down sub-system gives no
        // samples. A failed ASSERT leaves only this helper; the calling test goes on.
        __u_int8 status = 0;
        while ((status & bits) != bits) ASSERT_EQ(LSM6DSM_get_interrupt_status(address, &status), 0);
    }
    // Sets a register from the chip's side, with no traffic on the bus, so a test can choose the
    // old value a driver function will find.
    void hold(std::uint8_t reg, std::uint8_t value) { imu.at(reg).hw_write(value); }

    // Members are initialised in the order they are declared, so address has to stay ahead of
    // control and imu, which are both built from it.
    const std::uint8_t address = GetParam();
    // The address byte as it appears on the bus for a write: 0x6A gives 0xD4 and 0x6B gives 0xD6.
    // Bit 0 is the read flag.
    const std::uint8_t control = static_cast<std::uint8_t>(address << 1);
    sim::Lsm6dsm& imu = bus.attach<sim::Lsm6dsm>("IMU", address);
};

// ---- Start-up and register access ------------------------------------------------------------

TEST_P(Lsm6dsmDriver, InitialiseResetsThenPowersBothSubSystemsDownAndWaits55Ms) {
    hold(CTRL1_XL, 0x4C);  // running from an earlier program
    hold(CTRL2_G, 0x48);
    const sim::Cycles before = chip.now();
    LSM6DSM_initialize(address, 400);
    const double took = chip.seconds(chip.now() - before);
    // The reset restores CTRL1_XL and CTRL2_G before they are read.
    EXPECT_EQ(bus.log(), register_read(control, CTRL3_C, 0x04) + register_write(control, CTRL3_C, 0x05) +
                             register_read(control, CTRL1_XL, 0x00) + register_write(control, CTRL1_XL, 0x00) +
                             register_read(control, CTRL2_G, 0x00) + register_write(control, CTRL2_G, 0x00));
    // The lower bound is the wait itself; the 5 ms above it leave room for the six register
    // transactions.
    EXPECT_GE(took, 0.055);
    EXPECT_LT(took, 0.060);
    // The driver wrote 0x05, the held 0x04 with the reset bit 0x01 added. The chip clears that bit
    // itself, which brings the reset value back.
    EXPECT_EQ(imu.value(CTRL3_C), 0x04);
    EXPECT_EQ(imu.output_data_rate(sim::Lsm6dsm::accelerometer), 0.0);
}

TEST_P(Lsm6dsmDriver, RegisterAccessIsOneTransactionPerRegisterAtTheChipsAddress) {
    start();
    EXPECT_EQ(LSM6DSM_set_register(address, INT1_CTRL, 0x81), 0);
    EXPECT_EQ(bus.log(), register_write(control, INT1_CTRL, 0x81));
    bus.clear_log();
    // A value the register does not hold, so an output the driver left untouched would be noticed.
    __u_int8 value = 0xEE;
    EXPECT_EQ(LSM6DSM_get_register(address, INT1_CTRL, &value), 0);
    EXPECT_EQ(value, 0x81);
    EXPECT_EQ(bus.log(), register_read(control, INT1_CTRL, 0x81));
    bus.clear_log();
    // The new value is the old one ANDed with the mask, then ORed with the data: 0x81 & 0x0F is
    // 0x01, and with 0x30 that makes 0x31.
    EXPECT_EQ(LSM6DSM_update_register(address, INT1_CTRL, 0x0F, 0x30), 0) << "the mask names the bits that stay";
    EXPECT_EQ(bus.log(), register_read(control, INT1_CTRL, 0x81) + register_write(control, INT1_CTRL, 0x31));
    bus.clear_log();
    __u_int8 id = 0;
    EXPECT_EQ(LSM6DSM_get_device_ID(address, &id), 0);
    EXPECT_EQ(id, 0x6A);
    EXPECT_EQ(bus.log(), register_read(control, WHO_AM_I, 0x6A));
}

// ---- Full scales and readings ----------------------------------------------------------------

TEST_P(Lsm6dsmDriver, TheFullScaleWritesItsBitsAndKeepsItsSensitivity) {
    start();
    // The rows build on each other: the last two columns hold both sensitivities as they stand
    // after that row, so a row for one sub-system also checks that the other's value stayed.
    // Reordering rows means working these columns out again.
    const struct Case {
        __u_int8 sub_system, code;
        std::uint8_t reg, held, written;
        float accelerometer, gyroscope;  // the sensitivities afterwards
    } cases[] = {
        {accelerometer, 0x00, CTRL1_XL, 0x4F, 0x43, 0.061f, 0.0f},
        {accelerometer, 0x08, CTRL1_XL, 0x43, 0x4B, 0.122f, 0.0f},
        {accelerometer, 0x0C, CTRL1_XL, 0x40, 0x4C, 0.244f, 0.0f},
        {gyroscope, 0x00, CTRL2_G, 0x4E, 0x40, 0.244f, 8.75f},
        {accelerometer, 0x04, CTRL1_XL, 0x4C, 0x44, 0.488f, 8.75f},
        {gyroscope, 0x02, CTRL2_G, 0x40, 0x42, 0.488f, 4.375f},
        {gyroscope, 0x04, CTRL2_G, 0x4E, 0x44, 0.488f, 17.5f},
        {gyroscope, 0x08, CTRL2_G, 0x44, 0x48, 0.488f, 35.0f},
        {gyroscope, 0x0C, CTRL2_G, 0x48, 0x4C, 0.488f, 70.0f},
        {accelerometer, 0x02, CTRL1_XL, 0x4C, 0x42, 0.488f, 70.0f},  // no such code: written, nothing kept
        {gyroscope, 0x01, CTRL2_G, 0x40, 0x41, 0.488f, 70.0f},
    };
    for (const Case& c : cases) {
        // The held bits show which ones survive. For the accelerometer only bits 2 and 3 are
        // replaced (0x4F with code 0x00 gives 0x43); for the gyroscope bits 1 to 3 are (0x4E gives
        // 0x40).
        hold(c.reg, c.held);
        bus.clear_log();
        EXPECT_EQ(LSM6DSM_set_full_scale(address, c.sub_system, c.code), 0);
        EXPECT_EQ(bus.log(), register_read(control, c.reg, c.held) + register_write(control, c.reg, c.written))
            << int(c.sub_system) << " " << int(c.code) << ": ";
        EXPECT_EQ(LSM6DSM_ACC_active_full_scale, c.accelerometer) << int(c.sub_system) << " " << int(c.code);
        EXPECT_EQ(LSM6DSM_GYRO_active_full_scale, c.gyroscope) << int(c.sub_system) << " " << int(c.code);
    }
}

// Counts fed to the chip read as count x sensitivity / 1000 in single precision, for each full
// scale, through the chip's data-ready bit as the programs wait for it.
TEST_P(Lsm6dsmDriver, ReadingsInGAndDpsForEachFullScale) {
    start();
    const sim::Lsm6dsm::Counts fed = {0x1234, -32768, -1};
    imu.set_acceleration_counts(fed);
    // The same three counts, but on other axes: X gets -1, Y 0x1234 and Z -32768. Reading the
    // accelerometer's registers for the gyroscope would therefore give wrong values.
    imu.set_angular_rate_counts({fed.z, fed.x, fed.y});
    const struct Case {
        __u_int8 sub_system, code;
        float sensitivity;
    } cases[] = {
        {accelerometer, 0x00, 0.061f}, {accelerometer, 0x08, 0.122f}, {accelerometer, 0x0C, 0.244f},
        {accelerometer, 0x04, 0.488f}, {gyroscope, 0x02, 4.375f},     {gyroscope, 0x00, 8.75f},
        {gyroscope, 0x04, 17.5f},      {gyroscope, 0x08, 35.0f},      {gyroscope, 0x0C, 70.0f},
    };
    // Uses the same single-precision steps in the same order as the driver, so results can be
    // compared for equality. 0x1234 is 4660, and at 0.061 that gives about 0.284 g.
    const auto expected = [](std::int16_t count, float sensitivity) { return static_cast<float>(count) * sensitivity / 1000.0f; };
    for (const Case& c : cases) {
        ASSERT_EQ(LSM6DSM_set_full_scale(address, c.sub_system, c.code), 0);
        ASSERT_EQ(LSM6DSM_set_sampling_frequency(address, c.sub_system, 0x80), 0);  // 1.66 kHz
        // Waits for the flag of the sub-system under test only; the other may not be running yet.
        wait_for(c.sub_system == accelerometer ? 0x01 : 0x02);
        float x = 1, y = 1, z = 1;
        // Cleared after the wait, because the number of STATUS_REG polls depends on timing and
        // would spoil the comparison.
        bus.clear_log();
        if (c.sub_system == accelerometer) {
            EXPECT_EQ(LSM6DSM_get_acceleration(address, &x, &y, &z), 0);
            // Low byte first on each axis: 0x1234 is sent as 0x34 0x12, -32768 as 0x00 0x80 and -1
            // as 0xFF 0xFF.
            EXPECT_EQ(bus.log(), axes_reads(control, OUTX_L_XL, {0x34, 0x12, 0x00, 0x80, 0xFF, 0xFF}));
            EXPECT_EQ(x, expected(fed.x, c.sensitivity)) << "+-" << int(c.code);
            EXPECT_EQ(y, expected(fed.y, c.sensitivity));
            EXPECT_EQ(z, expected(fed.z, c.sensitivity));
        } else {
            EXPECT_EQ(LSM6DSM_get_angular_speed(address, &x, &y, &z), 0);
            EXPECT_EQ(bus.log(), axes_reads(control, OUTX_L_G, {0xFF, 0xFF, 0x34, 0x12, 0x00, 0x80}));
            EXPECT_EQ(x, expected(fed.z, c.sensitivity));
            EXPECT_EQ(y, expected(fed.x, c.sensitivity)) << "code " << int(c.code);
            EXPECT_EQ(z, expected(fed.y, c.sensitivity));
        }
    }
}

// A physical input comes out as itself, to within a count, at the full scale in force.
TEST_P(Lsm6dsmDriver, PhysicalInputsReadBackInGAndDps) {
    start();
    LSM6DSM_set_full_scale(address, accelerometer, 0x08);  // +-4 g
    LSM6DSM_set_full_scale(address, gyroscope, 0x04);      // +-500 dps
    LSM6DSM_set_sampling_frequency(address, accelerometer, 0x40);
    LSM6DSM_set_sampling_frequency(address, gyroscope, 0x40);
    imu.set_acceleration({0.25, -1.5, 3.9});
    imu.set_angular_rate({-120.0, 0.5, 499.0});
    wait_for(0x01);
    wait_for(0x02);  // as the data logger waits: the accelerometer, then the gyroscope
    float ax, ay, az, gx, gy, gz;
    EXPECT_EQ(LSM6DSM_get_acceleration(address, &ax, &ay, &az), 0);
    EXPECT_EQ(LSM6DSM_get_angular_speed(address, &gx, &gy, &gz), 0);
    // The tolerance is one count at the scale in force: 0.122 mg here and 17.5 mdps for the rates
    // below. The inputs 3.9 g and 499 dps lie close to full scale yet still fit in 16 bits.
    EXPECT_NEAR(ax, 0.25, 0.000122);
    EXPECT_NEAR(ay, -1.5, 0.000122);
    EXPECT_NEAR(az, 3.9, 0.000122);
    EXPECT_NEAR(gx, -120.0, 0.0175);
    EXPECT_NEAR(gy, 0.5, 0.0175);
    EXPECT_NEAR(gz, 499.0, 0.0175);
}

TEST_P(Lsm6dsmDriver, WithoutAFullScaleEveryReadingIs0) {
    start();
    // None of the fed counts is 0, so a reading of 0 can only come from the sensitivity of 0.
    imu.set_acceleration_counts({1000, -1000, 32767});
    imu.set_angular_rate_counts({1000, -1000, 32767});
    // Mode 4 starts both sub-systems without setting a full scale, which would store a
    // sensitivity.
    LSM6DSM_set_power_mode(address, 4);
    wait_for(0x03);
    float v[6] = {1, 1, 1, 1, 1, 1};
    EXPECT_EQ(LSM6DSM_get_acceleration(address, &v[0], &v[1], &v[2]), 0);
    EXPECT_EQ(LSM6DSM_get_angular_speed(address, &v[3], &v[4], &v[5]), 0);
    // The negative count may give -0.0f, which still compares equal to 0.0f.
    for (float f : v) EXPECT_EQ(f, 0.0f);
}

TEST_P(Lsm6dsmDriver, TheTemperatureIsTheRawSignedCount) {
    start();
    // Mode 6 changes the gyroscope's rate alone, and that is enough to make the thermometer run.
    LSM6DSM_set_power_mode(address, 6);
    for (auto [celsius, counts] : {std::pair{30.5, 1408}, std::pair{24.0, -256}}) {
        imu.set_temperature(celsius);
        // Reading the high byte in the previous pass cleared the flag, so this waits for a sample
        // taken at the new temperature.
        wait_for(0x04);
        __s_int16 t = 0;
        bus.clear_log();
        EXPECT_EQ(LSM6DSM_get_temperature(address, &t), 0);
        EXPECT_EQ(t, counts);
        // The count goes out as two one-byte reads, low byte first: 1408 is 0x0580, read as 0x80
        // then 0x05, and -256 is read as 0x00 then 0xFF.
        EXPECT_EQ(bus.log(), register_read(control, OUT_TEMP_L, counts & 0xFF) + register_read(control, OUT_TEMP_L + 1, (counts >> 8) & 0xFF));
    }
}

// ---- Rates and power modes -------------------------------------------------------------------

TEST_P(Lsm6dsmDriver, PowerModesSetTheRatesOfOneOrBothSubSystems) {
    start();
    // Modes 1 to 3 put 0 in the rate nibble, modes 4 to 6 put 1, and the low nibble with the full
    // scale stays. Each register changed costs a read and a write, hence 4 transactions for both
    // sub-systems and 2 for one. Modes 0 and 7 do nothing, yet still return 0.
    const struct Case {
        __u_int8 mode;
        std::uint8_t accelerometer, gyroscope;  // CTRL1_XL and CTRL2_G afterwards, from 0x4C and 0x48
        std::size_t transactions;
    } cases[] = {{1, 0x0C, 0x08, 4}, {2, 0x0C, 0x48, 2}, {3, 0x4C, 0x08, 2}, {4, 0x1C, 0x18, 4},
                 {5, 0x1C, 0x48, 2}, {6, 0x4C, 0x18, 2}, {0, 0x4C, 0x48, 0}, {7, 0x4C, 0x48, 0}};
    for (const Case& c : cases) {
        hold(CTRL1_XL, 0x4C);
        hold(CTRL2_G, 0x48);
        bus.clear_log();
        EXPECT_EQ(LSM6DSM_set_power_mode(address, c.mode), 0);
        EXPECT_EQ(imu.value(CTRL1_XL), c.accelerometer) << "mode " << int(c.mode);
        EXPECT_EQ(imu.value(CTRL2_G), c.gyroscope) << "mode " << int(c.mode);
        std::size_t frames = 0;
        // A repeated START is an event of its own kind and is not counted, so a register read is
        // one transaction although it addresses the chip twice.
        for (const auto& e : bus.log()) frames += e.kind == sim::I2cEvent::Kind::start;
        EXPECT_EQ(frames, c.transactions) << "mode " << int(c.mode);
    }
}

TEST_P(Lsm6dsmDriver, TheRateCodeIsOredOverTheLowNibble) {
    start();
    // The old rate nibble 9 must go and the C must stay: 0x9C & 0x0F is 0x0C, and with 0x30 that
    // gives 0x3C.
    hold(CTRL1_XL, 0x9C);
    EXPECT_EQ(LSM6DSM_set_sampling_frequency(address, accelerometer, 0x30), 0);
    EXPECT_EQ(bus.log(), register_read(control, CTRL1_XL, 0x9C) + register_write(control, CTRL1_XL, 0x3C));
    EXPECT_EQ(imu.output_data_rate(sim::Lsm6dsm::accelerometer), 52.0);
    hold(CTRL1_XL, 0x90);
    // The code is not masked, so its low nibble reaches the register: 0x00 kept from 0x90, ORed
    // with 0x44, puts 01 in the full-scale bits, which selects 16 g.
    EXPECT_EQ(LSM6DSM_set_sampling_frequency(address, accelerometer, 0x44), 0);
    EXPECT_EQ(imu.value(CTRL1_XL), 0x44);
    EXPECT_EQ(imu.full_scale(sim::Lsm6dsm::accelerometer), 16.0) << "low bits in the rate code change the full scale";
    bus.clear_log();
    // Codes other than 1 and 2 return 0, just as a success does, so only the empty log shows that
    // nothing was written.
    for (__u_int8 other : {0, 3, 255}) {
        EXPECT_EQ(LSM6DSM_set_sampling_frequency(address, other, 0x40), 0);
        EXPECT_EQ(LSM6DSM_set_full_scale(address, other, 0x0C), 0);
    }
    EXPECT_TRUE(bus.log().empty()) << "no register 0x00 write for an unknown sub-system: ";
}

// ---- Interrupt pins ----------------------------------------------------------------------------

TEST_P(Lsm6dsmDriver, InterruptRoutesAreAddedAndClearedByThePinsOwnCode) {
    start();
    // Each pin has its own clearing code, 0xAA for pin 1 and 0x55 for pin 2, which writes 0x00
    // without reading first. The other pin's code is an ordinary set of routes, ORed onto the old
    // ones: 0x02 with 0x55 gives 0x57, and 0x01 with 0xAA gives 0xAB. Any other pin number causes
    // no traffic and returns 0.
    const struct Case {
        __u_int8 pin, signal;
        std::uint8_t reg, held;
        I2cLog traffic;
        std::uint8_t after;
    } cases[] = {
        {1, 0x55, INT1_CTRL, 0x02, register_read(control, INT1_CTRL, 0x02) + register_write(control, INT1_CTRL, 0x57), 0x57},
        {1, 0xAA, INT1_CTRL, 0x57, register_write(control, INT1_CTRL, 0x00), 0x00},
        {2, 0xAA, INT2_CTRL, 0x01, register_read(control, INT2_CTRL, 0x01) + register_write(control, INT2_CTRL, 0xAB), 0xAB},
        {2, 0x55, INT2_CTRL, 0xAB, register_write(control, INT2_CTRL, 0x00), 0x00},
        {3, 0x01, INT1_CTRL, 0x00, {}, 0x00},
        {0, 0xAA, INT1_CTRL, 0x00, {}, 0x00},
    };
    for (const Case& c : cases) {
        hold(c.reg, c.held);
        bus.clear_log();
        EXPECT_EQ(LSM6DSM_set_interrupt_pin_signals(address, c.pin, c.signal), 0);
        EXPECT_EQ(bus.log(), c.traffic) << "pin " << int(c.pin) << " signal " << int(c.signal) << ": ";
        EXPECT_EQ(imu.value(c.reg), c.after);
    }
}

// The routing and pin mode as the interrupt-pin example uses them: the accelerometer's data
// ready on INT1, active high, then active low.
TEST_P(Lsm6dsmDriver, TheRoutedDataReadyDrivesTheInterruptPin) {
    const sim::Pin int1 = sim::pin("RB5");
    imu.wire_interrupt(1, int1);
    start();
    LSM6DSM_set_full_scale(address, accelerometer, 0x00);
    EXPECT_EQ(LSM6DSM_set_interrupt_pin_signals(address, 1, 0x01), 0);
    bus.clear_log();
    // With both arguments 0 the two registers are still read and written back, CTRL4_C before
    // CTRL3_C, and the 0x04 in CTRL3_C is kept.
    EXPECT_EQ(LSM6DSM_set_interrupt_pin_mode(address, 0x00, 0x00), 0);
    EXPECT_EQ(bus.log(), register_read(control, CTRL4_C, 0x00) + register_write(control, CTRL4_C, 0x00) +
                             register_read(control, CTRL3_C, 0x04) + register_write(control, CTRL3_C, 0x04));
    LSM6DSM_set_sampling_frequency(address, accelerometer, 0x40);
    EXPECT_FALSE(board.pins().level(int1));
    // One period at 104 Hz is 9.6 ms, so exactly one sample arrives. The next is due at 19.2 ms,
    // which leaves time to read this one and see the pin fall before another raises it.
    delay_ms(10);
    EXPECT_TRUE(board.pins().level(int1)) << "a sample is ready";
    float x, y, z;
    LSM6DSM_get_acceleration(address, &x, &y, &z);
    EXPECT_FALSE(board.pins().level(int1)) << "and taken";
    // Adds 0x20 to both registers: in CTRL3_C it makes the pads active low, in CTRL4_C it moves
    // INT2's signals to INT1. No sample is waiting at this point, so the pin shows its idle level.
    EXPECT_EQ(LSM6DSM_set_interrupt_pin_mode(address, 0x20, 0x20), 0);
    EXPECT_EQ(imu.value(CTRL3_C), 0x24);
    EXPECT_EQ(imu.value(CTRL4_C), 0x20);
    EXPECT_TRUE(board.pins().level(int1)) << "active low, idle high";
}

// ---- Failed transfers ------------------------------------------------------------------------

TEST_P(Lsm6dsmDriver, AFailedReadGives0AndTheStatusTellsIt) {
    start();
    LSM6DSM_set_full_scale(address, accelerometer, 0x00);
    LSM6DSM_set_full_scale(address, gyroscope, 0x00);
    // From here on nothing acknowledges the address, and the driver returns -3 for that.
    bus.set_absent(address);
    __u_int8 value = 0xEE;
    EXPECT_EQ(LSM6DSM_get_register(address, WHO_AM_I, &value), -3);
    EXPECT_EQ(value, 0x00) << "written with 0";
    EXPECT_EQ(LSM6DSM_get_device_ID(address, &value), -3);
    EXPECT_EQ(LSM6DSM_get_interrupt_status(address, &value), -3);
    EXPECT_EQ(value, 0x00);
    // Starting from 1 shows that all three outputs are overwritten with 0 when the reads fail,
    // instead of keeping what the caller had in them.
    float x = 1, y = 1, z = 1;
    EXPECT_EQ(LSM6DSM_get_acceleration(address, &x, &y, &z), -3);
    EXPECT_EQ(x + y + z, 0.0f);
    x = y = z = 1;
    EXPECT_EQ(LSM6DSM_get_angular_speed(address, &x, &y, &z), -3);
    EXPECT_EQ(x + y + z, 0.0f);
    __s_int16 t = 99;
    EXPECT_EQ(LSM6DSM_get_temperature(address, &t), -3);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(LSM6DSM_set_register(address, INT1_CTRL, 0x01), -3);
    EXPECT_EQ(LSM6DSM_software_reset(address), -3);
    EXPECT_EQ(LSM6DSM_set_power_mode(address, 1), -3);
    EXPECT_EQ(LSM6DSM_set_interrupt_pin_mode(address, 0, 0), -3);
    // The chip has to answer again, so that the next results come from the bus collisions and not
    // from a missing acknowledge.
    bus.set_absent(address, false);
    bus.collide(I2cCondition::start);
    EXPECT_EQ(LSM6DSM_set_register(address, CTRL1_XL, 0x10), -1);
    // Only a register read contains a repeated START, so this collision needs a reading function,
    // whereas the one at the START is tried with a write.
    bus.collide(I2cCondition::restart);
    EXPECT_EQ(LSM6DSM_get_device_ID(address, &value), -1);
}

// Without the old value an update writes nothing, and a full scale the chip did not take leaves
// the sensitivity in use: at 16 g and 2000 dps, 104 Hz, a refused read in any setter leaves every
// register as it was and 1 g and 100 dps reading as themselves (a guess of 0 would have dropped
// the chip to 2 g or powered it down).
TEST_P(Lsm6dsmDriver, ASetterWhoseReadFailsLeavesTheChipAndTheSensitivityAsTheyWere) {
    start();
    ASSERT_EQ(LSM6DSM_set_full_scale(address, accelerometer, 0x04), 0);
    ASSERT_EQ(LSM6DSM_set_full_scale(address, gyroscope, 0x0C), 0);
    ASSERT_EQ(LSM6DSM_set_sampling_frequency(address, accelerometer, 0x40), 0);
    ASSERT_EQ(LSM6DSM_set_sampling_frequency(address, gyroscope, 0x40), 0);
    ASSERT_EQ(LSM6DSM_set_interrupt_pin_signals(address, 1, 0x03), 0);
    imu.set_acceleration({0.0, 0.0, 1.0});
    imu.set_angular_rate({100.0, 0.0, 0.0});
    const std::uint8_t registers[] = {INT1_CTRL, INT2_CTRL, CTRL1_XL, CTRL2_G, CTRL3_C, CTRL4_C};
    // Every entry is a setter that reads a register before it writes. Each asks for a value
    // different from the one in force, so a write made in spite of the failed read would show up
    // in the registers.
    const struct Case {
        const char* what;
        std::function<__s_int8()> set;
    } cases[] = {
        {"accelerometer rate", [this] { return LSM6DSM_set_sampling_frequency(address, accelerometer, 0x60); }},
        {"gyroscope rate", [this] { return LSM6DSM_set_sampling_frequency(address, gyroscope, 0x60); }},
        {"accelerometer full scale", [this] { return LSM6DSM_set_full_scale(address, accelerometer, 0x00); }},
        {"gyroscope full scale", [this] { return LSM6DSM_set_full_scale(address, gyroscope, 0x00); }},
        {"software reset", [this] { return LSM6DSM_software_reset(address); }},
        {"INT1 routes", [this] { return LSM6DSM_set_interrupt_pin_signals(address, 1, 0x80); }},
        {"update register", [this] { return LSM6DSM_update_register(address, CTRL3_C, 0x00, 0x44); }},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> before;
        // Taken from the model directly, without bus traffic, and afresh for each case.
        for (std::uint8_t r : registers) before.push_back(imu.value(r));
        // Counted from 0: the address byte, the register number, then this one. The refusal hits
        // only the setter; the readings further down succeed again.
        bus.nack_byte(2);  // the read address after the repeated START
        EXPECT_EQ(c.set(), -3) << c.what;
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(imu.value(registers[i]), before[i]) << c.what << ": register 0x" << std::hex << int(registers[i]);
        EXPECT_EQ(LSM6DSM_ACC_active_full_scale, LSM6DSM_ACC_sensitivity_16g) << c.what;
        EXPECT_EQ(LSM6DSM_GYRO_active_full_scale, LSM6DSM_GYRO_sensitivity_2000) << c.what;
        delay_ms(20);  // two samples at 104 Hz
        float ax, ay, az, gx, gy, gz;
        EXPECT_EQ(LSM6DSM_get_acceleration(address, &ax, &ay, &az), 0);
        EXPECT_EQ(LSM6DSM_get_angular_speed(address, &gx, &gy, &gz), 0);
        // The margins are about one count at these scales, 0.488 mg and 70 mdps. If the driver had
        // taken over the 2 g sensitivity while the chip stayed at 16 g, 1 g would read as 0.125 g.
        EXPECT_NEAR(az, 1.0, 0.0005) << c.what;
        EXPECT_NEAR(gx, 100.0, 0.07) << c.what;
    }
}

// ---- Figures -----------------------------------------------------------------------------------

// A six-axis reading is 12 one-byte register reads, each about 40 SCL periods (four bytes of nine
// bits, and the START, repeated START and STOP).
TEST_P(Lsm6dsmDriver, ASixAxisReadingAt100And400KHz) {
    if (address != 0x6A) return;  // one address is enough for the figure
    for (__u_int16 khz : {100, 400}) {
        LSM6DSM_initialize(address, khz);
        LSM6DSM_set_full_scale(address, accelerometer, 0x00);
        LSM6DSM_set_full_scale(address, gyroscope, 0x00);
        float v[6];
        // No rate is set, so the samples are not fresh; the figure covers only the time the twelve
        // reads take.
        const sim::Cycles before = chip.now();
        LSM6DSM_get_acceleration(address, &v[0], &v[1], &v[2]);
        LSM6DSM_get_angular_speed(address, &v[3], &v[4], &v[5]);
        const double ms = 1000 * chip.seconds(chip.now() - before);
        // 12 x 40 periods are 4.8 ms at 100 kHz and 1.2 ms at 400 kHz, so the upper limits below
        // are 6.24 ms and 1.56 ms.
        const double line_ms = 12 * 40.0 / khz;
        std::printf("LSM6DSM six-axis reading at %u kHz (%d MHz divider): %.2f ms (line time %.2f ms)\n", khz,
                    TEST_CRYSTAL_HZ / 1000000, ms, line_ms);
        EXPECT_GT(ms, line_ms);
        EXPECT_LT(ms, 1.3 * line_ms);  // the divider rounds the speed down, and the module polls between bytes
    }
}

INSTANTIATE_TEST_SUITE_P(Addresses, Lsm6dsmDriver, ::testing::Values(0x6A, 0x6B),
                         [](const ::testing::TestParamInfo<std::uint8_t>& info) {
                             // The returned text becomes the last part of the test's name, where
                             // only letters, digits and underscores are allowed.
                             return info.param == 0x6A ? std::string("SA0Low") : std::string("SA0High");
                         });

// Two chips on one bus: the operations at 0x6B reach that chip only, so neither an address nor a
// register number can stand for the other.
TEST(Lsm6dsmTwoChips, OperationsAtTheAlternativeAddressReachOnlyThatChip) {
    // Builds its own board instead of using the fixture, which attaches a single chip, and
    // therefore also sets the time budget and the crystal for the delays itself.
    sim::Board board{sim::part_named(TEST_PART), TEST_CRYSTAL_HZ};
    sim::I2cBus& bus = board.i2c(1);
    auto& low = bus.attach<sim::Lsm6dsm>("IMU_6A", 0x6A);
    auto& high = bus.attach<sim::Lsm6dsm>("IMU_6B", 0x6B);
    board.set_time_budget(board.chip().cycles(5.0));
    delay_set_quartz(TEST_CRYSTAL_HZ / 1'000'000);
    // The two chips carry different counts, so a reading taken from the wrong one would not match.
    low.set_acceleration_counts({1, 2, 3});
    high.set_acceleration_counts({-100, 200, -300});
    low.at(CTRL3_C).hw_write(0x44);  // BDU set: a reset would clear it
    LSM6DSM_initialize(0x6B, 100);
    LSM6DSM_set_full_scale(0x6B, accelerometer, 0x0C);
    LSM6DSM_set_sampling_frequency(0x6B, accelerometer, 0x60);
    LSM6DSM_set_interrupt_pin_signals(0x6B, 1, 0x01);
    __u_int8 status = 0;
    while (!(status & 0x01)) LSM6DSM_get_interrupt_status(0x6B, &status);
    float x, y, z;
    EXPECT_EQ(LSM6DSM_get_acceleration(0x6B, &x, &y, &z), 0);
    EXPECT_EQ(x, -100 * 0.244f / 1000.0f);
    EXPECT_EQ(y, 200 * 0.244f / 1000.0f);
    EXPECT_EQ(z, -300 * 0.244f / 1000.0f);
    // Rate code 0x60 together with full-scale code 0x0C, both of which went to the chip at 0x6B.
    EXPECT_EQ(high.value(CTRL1_XL), 0x6C);
    EXPECT_EQ(high.value(INT1_CTRL), 0x01);
    for (std::uint8_t reg : {INT1_CTRL, CTRL1_XL, CTRL2_G}) EXPECT_EQ(low.value(reg), 0x00) << std::hex << int(reg);
    EXPECT_EQ(low.value(CTRL3_C), 0x44) << "the chip at 0x6A was not reset";
    EXPECT_EQ(low.samples(sim::Lsm6dsm::accelerometer), 0u);
    // Tells whether the next event is the byte right after a START or repeated START, which is an
    // address byte. The log is not cleared in this test, so the check covers every frame since the
    // initialisation.
    bool address_byte = false;
    for (const auto& e : bus.log()) {
        // The shift drops the read flag, so 0xD6 and 0xD7 both give 0x6B. The test comes before
        // the flag is updated, because the flag describes the event before this one.
        if (address_byte && (e.byte >> 1) != 0x6B) ADD_FAILURE() << "a frame to " << e;
        address_byte = e.kind == sim::I2cEvent::Kind::start || e.kind == sim::I2cEvent::Kind::restart;
    }
}

}  // namespace
