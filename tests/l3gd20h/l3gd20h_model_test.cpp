// The L3GD20H model at register level, through the chip's I2C2 module: power-on registers, the
// pointer rule, sampling at the configured rates, the output format, the software reset and
// interrupt generator 1 on INT1.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "i2c_board.h"
#include "sim/devices/l3gd20h.h"

namespace {

// The control byte as the driver functions take it: the 7-bit address shifted left by one, with
// the read/write bit clear. The model itself is attached under the unshifted address.
constexpr __u_int8 GYRO = 0xD4;  // 0x6A
// IG_THS_XH is the first of six threshold registers, high byte before low byte for each axis: +1
// is X low, +2 and +3 are Y, +4 and +5 are Z.
constexpr __u_int8 CTRL1 = 0x20, CTRL2 = 0x21, CTRL3 = 0x22, CTRL4 = 0x23, OUT_TEMP = 0x26, STATUS = 0x27,
                   OUT_X_L = 0x28, IG_CFG = 0x30, IG_SRC = 0x31, IG_THS_XH = 0x32, IG_DURATION = 0x38, LOW_ODR = 0x39;

// The base class is constructed before the members, so the bus already exists when the initialiser
// of gyro attaches the model to it. Each test gets a new fixture and with it a model at its
// power-on values.
class L3gd20hModel : public test::I2cDriverBoard {
protected:
    L3gd20hModel() : I2cDriverBoard({.part = sim::Part::PIC32MX150F128B, .control_byte = GYRO}) {}
    void SetUp() override {
        I2cDriverBoard::SetUp();
        open_bus(100);
    }

    sim::L3gd20h& gyro = bus.attach<sim::L3gd20h>("GYRO", 0x6A);
};

TEST_F(L3gd20hModel, PowersOnWithTheDatasheetsRegisterValuesAndIgnoresWritesToReadOnlyOnes) {
    const struct {
        __u_int8 address, value;
    } cases[] = {{0x0F, 0xD7}, {CTRL1, 0x07}, {CTRL2, 0x00}, {CTRL3, 0x00}, {CTRL4, 0x00}, {IG_CFG, 0x00},
                 {IG_SRC, 0x00}, {IG_THS_XH, 0x00}, {IG_DURATION, 0x00}, {LOW_ODR, 0x00}, {0x10, 0x00}};
    for (auto c : cases) EXPECT_EQ(read_register(c.address), c.value) << std::hex << int(c.address);
    write_register(0x0F, 0x12);
    write_register(0x10, 0x34);  // reserved
    EXPECT_EQ(read_register(0x0F), 0xD7);
    EXPECT_EQ(read_register(0x10), 0x00);
    // CTRL1 powers on as 0x07: all three axes enabled but the power bit, bit 3, clear, so a whole
    // second must pass without a sample.
    wait(1.0);
    EXPECT_EQ(gyro.samples(), 0u) << "powered down at power-on";
}

TEST_F(L3gd20hModel, TheRegisterAddressMovesOnOnlyWhenItsBit7IsSet) {
    write_register(CTRL2, 0x11);
    write_register(CTRL3, 0x22);
    __u_int16 word = 0;
    // The word functions put the first byte on the bus into the high half of the word, which is
    // how the order of the registers shows in 0x1122 below.
    ASSERT_EQ(I2C2_read_word_from_external_device(GYRO, CTRL2, &word), 0);
    EXPECT_EQ(word, 0x1111) << "both bytes from CTRL2";
    ASSERT_EQ(I2C2_read_word_from_external_device(GYRO, 0x80 | CTRL2, &word), 0);
    EXPECT_EQ(word, 0x1122) << "CTRL2, then CTRL3";
    ASSERT_EQ(I2C2_write_word_to_external_device(GYRO, 0x80 | CTRL2, 0x3344), 0);
    EXPECT_EQ(gyro.value(CTRL2), 0x33);
    EXPECT_EQ(gyro.value(CTRL3), 0x44);
    // 0x55 goes out first and is overwritten by 0x66, because without bit 7 the pointer stays on
    // CTRL2.
    ASSERT_EQ(I2C2_write_word_to_external_device(GYRO, CTRL2, 0x5566), 0);
    EXPECT_EQ(gyro.value(CTRL2), 0x66) << "the second byte lands on the same register";
    EXPECT_EQ(gyro.value(CTRL3), 0x44);
}

TEST_F(L3gd20hModel, SamplesInNormalModeAtTheRateOfItsRateBits) {
    // Bits 7:6 of CTRL1 choose the rate, bit 3 powers the chip and bits 2:0 enable the axes. Bit 0
    // of Low_ODR switches to the slow rates, where both 0x8F and 0xCF give 50 Hz.
    const struct {
        __u_int8 ctrl1, low_odr;
        double hz;
    } cases[] = {{0x0F, 0, 100},  {0x4F, 0, 200}, {0x8F, 0, 400}, {0xCF, 0, 800}, {0x0F, 1, 12.5}, {0x4F, 1, 25},
                 {0x8F, 1, 50},   {0xCF, 1, 50},  {0x09, 0, 100},                  // one axis is enough
                 {0x08, 0, 0},    {0x07, 0, 0}};  // sleep (no axis), power-down
    for (auto c : cases) {
        write_register(LOW_ODR, c.low_odr);
        write_register(CTRL1, c.ctrl1);
        // Counted from after both writes, so samples of the previous row stay out. The tolerance
        // of one sample is needed because a second need not hold a whole number of periods: 12.5
        // Hz gives 12 or 13.
        const std::uint64_t before = gyro.samples();
        wait(1.0);
        EXPECT_NEAR(static_cast<double>(gyro.samples() - before), c.hz, 1.0)
            << "CTRL1 " << std::hex << int(c.ctrl1) << " Low_ODR " << int(c.low_odr);
        EXPECT_EQ(gyro.output_data_rate(), c.hz);
    }
}

TEST_F(L3gd20hModel, OutputsAreCountsOfTheFullScaleLowByteFirstUnlessBleIsSet) {
    // At 8.75 mdps a count, 200 dps is 22857 counts, 0x5949, so 0x49 comes first. The model rounds
    // to the nearest count: at 17.5 mdps, 11428.57 becomes 11429, 0x2CA5.
    const struct {
        __u_int8 ctrl4;
        double dps;
        __u_int8 first, second;  // at 0x28 and 0x29
    } cases[] = {{0x00, 200, 0x49, 0x59},    {0x00, -1.00625, 0x8D, 0xFF}, {0x00, 300, 0xFF, 0x7F},  // saturated
                 {0x00, -300, 0x00, 0x80},   {0x10, 200, 0xA5, 0x2C},      {0x20, 200, 0x29, 0x0B},
                 {0x30, 200, 0x29, 0x0B},    {0x40, 200, 0x59, 0x49}};      // BLE: high byte first
    write_register(CTRL1, 0x0F);
    for (auto c : cases) {
        write_register(CTRL4, c.ctrl4);
        gyro.set_rates(c.dps, 0, 0);
        // Longer than the 10 ms period at 100 Hz, so at least one sample is taken with the new
        // rate and range before the output is read.
        wait(0.011);
        EXPECT_EQ(read_register(OUT_X_L), c.first) << c.dps << " dps, CTRL4 " << std::hex << int(c.ctrl4);
        EXPECT_EQ(read_register(OUT_X_L + 1), c.second) << c.dps << " dps, CTRL4 " << std::hex << int(c.ctrl4);
    }
    EXPECT_EQ(sim::L3gd20h::counts(200, 8.75), 22857);
}

TEST_F(L3gd20hModel, StatusShowsNewDataUntilTheHighByteIsReadAndAnOverrunAfterAMissedSample) {
    write_register(CTRL1, 0x0B);  // X and Y on
    wait(0.011);
    EXPECT_EQ(read_register(STATUS), 0x0B) << "XDA, YDA and ZYXDA";
    wait(0.01);
    EXPECT_EQ(read_register(STATUS), 0xBB) << "each missed once: overrun";
    read_register(OUT_X_L + 1);
    // Reading the X high byte clears the two X bits, 0x10 and 0x01. The summary bits 0x80 and 0x08
    // stay until Y, the last enabled axis, has been read too.
    EXPECT_EQ(read_register(STATUS), 0xAA);
    read_register(OUT_X_L + 3);
    EXPECT_EQ(read_register(STATUS), 0x00);
    gyro.set_rates(10, 10, 10);
    wait(0.01);
    EXPECT_EQ(read_register(OUT_X_L + 4), 0x00) << "Z is off and keeps its output";
    EXPECT_NE(read_register(OUT_X_L), 0x00);
}

// Relative to the part's zero, 40 °C unless set: a reader that takes the negated byte for
// degrees Celsius is 40 degrees off.
TEST_F(L3gd20hModel, TheTemperatureOutputFallsOneCountPerDegreeFromThePartsZero) {
    write_register(CTRL1, 0x0F);
    // The output is the zero minus the temperature, rounded and held within a signed byte: 25 -
    // 31.4 gives -6, and -10 - 150 = -160 stops at -128.
    const struct {
        std::optional<double> zero;
        double celsius;
        int output;
    } cases[] = {{{}, 40.0, 0},    {{}, 25.0, 15},   {{}, 0.0, 40},      {{}, -10.0, 50},  {{}, 127.0, -87},
                 {25.0, 25.0, 0}, {25.0, 31.4, -6}, {-10.0, 150.0, -128}, {0.0, -5.0, 5}};
    for (auto c : cases) {
        // A zero once set stays for the following rows, so the rows that rely on the default must
        // come first.
        if (c.zero) gyro.set_temperature_zero(*c.zero);
        gyro.set_celsius(c.celsius);
        wait(0.011);
        EXPECT_EQ(static_cast<__s_int8>(read_register(OUT_TEMP)), c.output) << c.celsius << " °C";
    }
}

TEST_F(L3gd20hModel, ASoftwareResetRestoresThePowerOnValuesAndClearsItself) {
    write_register(CTRL1, 0xCF);
    write_register(CTRL4, 0x30);
    write_register(IG_CFG, 0x7F);
    write_register(LOW_ODR, 0x01);
    // Bit 2 is the reset. Every register written above must fall back, including Low_ODR itself.
    write_register(LOW_ODR, 0x04);
    EXPECT_EQ(read_register(LOW_ODR), 0x00);
    EXPECT_EQ(read_register(CTRL1), 0x07);
    EXPECT_EQ(read_register(CTRL4), 0x00);
    EXPECT_EQ(read_register(IG_CFG), 0x00);
    const std::uint64_t before = gyro.samples();
    wait(0.1);
    EXPECT_EQ(gyro.samples(), before) << "powered down again";
}

// Interrupt generator 1 with the X threshold at 200 dps (±245 dps) and INT1 routed to it: steps
// of rates held for some samples, and the INT1 level after them.
TEST_F(L3gd20hModel, Int1FollowsTheEventsThroughDurationWaitLatchAndCombination) {
    struct Step {
        double x, y;
        int samples;
        bool int1;
        bool read_source = false;  // before the step
    };
    // A duration of 2 needs the event in two samples running. With bit 7 set as well (0x82), INT1
    // also stays on until two samples without the event have passed. With duration 3, the counter
    // reset case drops 2 to 0 at the quiet sample and then reaches only 2, while the decrement
    // case goes 2, 1, 2, 3 and fires. Thresholds compare magnitudes, so -250 dps is a high event
    // as well.
    const struct {
        const char* what;
        __u_int8 cfg, duration, ctrl3;
        bool decrement;
        std::vector<Step> steps;
    } cases[] = {
        {"at once", 0x02, 0x00, 0x80, false, {{250, 0, 1, true}, {150, 0, 1, false}}},
        {"duration 2", 0x02, 0x02, 0x80, false, {{250, 0, 1, false}, {250, 0, 1, true}, {150, 0, 1, false}}},
        {"duration 2, wait", 0x02, 0x82, 0x80, false,
         {{250, 0, 2, true}, {150, 0, 1, true}, {150, 0, 1, false}}},
        {"latched", 0x42, 0x00, 0x80, false, {{250, 0, 1, true}, {0, 0, 3, true}, {0, 0, 1, false, true}}},
        {"AND of X and Y", 0x8A, 0x00, 0x80, false, {{250, 0, 2, false}, {250, 250, 1, true}, {0, 250, 1, false}}},
        {"OR of X and Y", 0x0A, 0x00, 0x80, false, {{0, -250, 1, true}, {0, 0, 1, false}}},
        {"active low", 0x02, 0x00, 0xA0, false, {{0, 0, 1, true}, {-250, 0, 1, false}}},
        {"not routed", 0x02, 0x00, 0x00, false, {{250, 0, 2, false}}},
        {"counter reset", 0x02, 0x03, 0x80, false, {{250, 0, 2, false}, {150, 0, 1, false}, {250, 0, 2, false}}},
        {"counter decrement", 0x02, 0x03, 0x80, true, {{250, 0, 2, false}, {150, 0, 1, false}, {250, 0, 2, true}}},
    };
    for (const auto& c : cases) {
        write_register(LOW_ODR, 0x04);  // from power-on values
        write_register(CTRL4, 0x00);
        // The counter mode shares this register with the upper seven threshold bits. 0x5949 is
        // 22857 counts, 200 dps at the ±245 dps range that CTRL4 = 0 selects.
        write_register(IG_THS_XH, 0x59 | (c.decrement ? 0x80 : 0x00));
        write_register(IG_THS_XH + 1, 0x49);
        write_register(IG_THS_XH + 2, 0x59);
        write_register(IG_THS_XH + 3, 0x49);
        write_register(IG_CFG, c.cfg);
        write_register(IG_DURATION, c.duration);
        write_register(CTRL3, c.ctrl3);
        gyro.set_rates(0, 0, 0);
        // Written last: sampling starts here, with the generator fully set up and the rates at
        // zero.
        write_register(CTRL1, 0x0F);
        // Half a period puts each change of rates midway between two samples, so a step of n times
        // 10 ms covers exactly n samples.
        wait(0.005);  // between samples from here on
        int n = 0;
        for (const Step& s : c.steps) {
            // Reading the source releases a latched interrupt. It has to happen after the event
            // has ended, or the next sample would latch it again.
            if (s.read_source) read_register(IG_SRC);
            gyro.set_rates(s.x, s.y, 0);
            wait(0.01 * s.samples);
            EXPECT_EQ(gyro.int1(), s.int1) << c.what << ", step " << n;
            ++n;
        }
    }
}

TEST_F(L3gd20hModel, TheSourceRegisterShowsTheEventsOfTheLastSample) {
    write_register(IG_THS_XH, 0x59);
    write_register(IG_THS_XH + 1, 0x49);
    write_register(IG_THS_XH + 4, 0x00);
    write_register(IG_THS_XH + 5, 0x10);  // Z: 16 counts
    write_register(IG_CFG, 0x22);         // ZH, XH
    write_register(CTRL1, 0x0F);
    gyro.set_rates(250, 0, -1);  // Z: -114 counts at ±245 dps
    wait(0.011);
    // Z turns at only -1 dps, but 114 counts exceed its threshold of 16. A negative rate sets the
    // high flag, since the sign is ignored.
    EXPECT_EQ(read_register(IG_SRC), 0x62) << "IA, ZH, XH";
    gyro.set_rates(0, 0, 0);
    wait(0.01);
    // The low flags appear although IG_CFG enables only the high events; IA (0x40) stays clear
    // because neither of the enabled events is present.
    EXPECT_EQ(read_register(IG_SRC), 0x11) << "ZL, XL";
}

}  // namespace
