// The ADXL345 model at register level, through the chip's I2C2 module: power-on registers, the
// sample clock in each power mode, the data formats, and data that hold still while one
// transaction reads them.
#include <gtest/gtest.h>

#include <set>

#include "i2c_board.h"
#include "sim/devices/adxl345.h"

namespace {

// The 7-bit address moved up one bit, with the read/write bit 0.
constexpr __u_int8 ACCEL = 0xA6;  // 0x53
constexpr __u_int8 BW_RATE = 0x2C, POWER_CTL = 0x2D, INT_SOURCE = 0x30, DATA_FORMAT = 0x31, DATAX0 = 0x32;

// The accelerometer is attached while the fixture's members are built, so it is on the bus before
// SetUp opens the bus at 400 kHz.
class Adxl345Model : public test::I2cDriverBoard {
protected:
    Adxl345Model() : I2cDriverBoard({.part = sim::Part::PIC32MX220F032B, .control_byte = ACCEL}) {}
    void SetUp() override {
        I2cDriverBoard::SetUp();
        open_bus(400);
    }
    // Counts by difference, because the model's counter runs on through the whole test. The result
    // is a double so that it can be compared with rates such as 12.5 Hz.
    double samples_in(double seconds) {
        const std::uint64_t before = accel.samples();
        wait(seconds);
        return static_cast<double>(accel.samples() - before);
    }

    sim::Adxl345& accel = bus.attach<sim::Adxl345>("ACCEL");
};

TEST_F(Adxl345Model, PowersOnInStandbyWithTheDatasheetsRegisterValues) {
    const struct {
        __u_int8 address, value;
    } cases[] = {{0x00, 0xE5}, {BW_RATE, 0x0A}, {POWER_CTL, 0x00}, {INT_SOURCE, 0x02}, {DATA_FORMAT, 0x00},
                 {0x38, 0x00}, {0x10, 0x00}};
    for (auto c : cases) EXPECT_EQ(read_register(c.address), c.value) << std::hex << int(c.address);
    // Register 0 is read-only: the write goes out, but the identity stays.
    write_register(0x00, 0x12);
    EXPECT_EQ(read_register(0x00), 0xE5);
    EXPECT_EQ(samples_in(1.0), 0) << "standby";
}

TEST_F(Adxl345Model, MeasuresAtTheRateCodeOrAsleepAtTheWakeUpRate) {
    // 0x1A is rate code 0x0A with the low-power bit, which leaves the rate alone. In POWER_CTL,
    // 0x08 measures and 0x04 sleeps, and the low two bits then choose 8, 4, 2 or 1 Hz. 0x07 lacks
    // the measure bit, so it takes no samples.
    const struct {
        __u_int8 bw_rate, power_ctl;
        double hz;
    } cases[] = {{0x0A, 0x08, 100}, {0x1A, 0x08, 100}, {0x0F, 0x08, 3200}, {0x0D, 0x08, 800}, {0x07, 0x08, 12.5},
                 {0x0A, 0x0C, 8},   {0x0A, 0x0D, 4},   {0x0A, 0x0E, 2},    {0x0A, 0x0F, 1},   {0x0A, 0x07, 0}};
    for (auto c : cases) {
        // Standby between the cases ends the previous mode before the rate changes.
        write_register(POWER_CTL, 0x00);
        write_register(BW_RATE, c.bw_rate);
        write_register(POWER_CTL, c.power_ctl);
        EXPECT_EQ(accel.output_data_rate(), c.hz);
        // The two seconds may begin anywhere within a sample period, hence the tolerance of one
        // sample.
        EXPECT_NEAR(samples_in(2.0), 2 * c.hz, 1.0)
            << "BW_RATE " << std::hex << int(c.bw_rate) << " POWER_CTL " << int(c.power_ctl);
    }
}

TEST_F(Adxl345Model, WritingTheSamePowerModeAgainDoesNotRestartTheSampleClock) {
    write_register(POWER_CTL, 0x0F);  // asleep, 1 Hz
    double samples = 0;
    // Thirty waits of 0.1 s make three seconds. If each write restarted the one-second period, no
    // sample would ever be taken.
    for (int i = 0; i < 30; ++i) {
        write_register(POWER_CTL, 0x0F);
        samples += samples_in(0.1);
    }
    EXPECT_NEAR(samples, 3, 1) << "one a second while the program rewrites the register";
}

TEST_F(Adxl345Model, DataAreCountsInTheFormatOfDataFormat) {
    // In 10 bits, 1 g is 256 counts at ±2 g and halves with each wider range, and the ends
    // saturate at 511 and -512. Full resolution (0x08) keeps 256 counts per g and widens the
    // limits instead: 15.9 x 256 = 4070. Left-justified (0x04) moves the result to the top of the
    // word: 256 << 6 = 0x4000.
    const struct {
        __u_int8 format;
        double g;
        __s_int16 counts;
    } cases[] = {
        {0x00, 1.0, 256},   {0x00, -1.0, -256},  {0x00, 2.5, 511},   {0x00, -2.5, -512},   // 10 bits, ±2 g
        {0x01, 1.0, 128},   {0x02, 1.0, 64},     {0x03, -16.0, -512}, {0x03, 20.0, 511},
        {0x08, 1.0, 256},   {0x0B, 15.9, 4070},  {0x0B, 17.0, 4095},  {0x09, -4.5, -1024},  // full resolution
        {0x04, 1.0, 0x4000}, {0x04, -1.0, -0x4000}, {0x0F, 1.0, 256 << 3},               // left-justified
    };
    write_register(POWER_CTL, 0x08);
    for (auto c : cases) {
        write_register(DATA_FORMAT, c.format);
        accel.set_acceleration(c.g, 0, -c.g);
        // Longer than one 10 ms period at the power-on rate of 100 Hz, so the data come from a
        // sample taken with the new format and acceleration.
        wait(0.011);
        // Reading the two bytes in separate transactions does no harm here, since the acceleration
        // stays constant meanwhile.
        const auto x = static_cast<__s_int16>(read_register(DATAX0) | read_register(DATAX0 + 1) << 8);
        const auto z = static_cast<__s_int16>(read_register(DATAX0 + 4) | read_register(DATAX0 + 5) << 8);
        EXPECT_EQ(x, c.counts) << c.g << " g, format " << std::hex << int(c.format);
        EXPECT_EQ(x, sim::Adxl345::counts(c.g, c.format));
        EXPECT_EQ(z, sim::Adxl345::counts(-c.g, c.format));
    }
}

TEST_F(Adxl345Model, DataReadyComesWithEachSampleAndGoesWhenTheDataAreRead) {
    write_register(POWER_CTL, 0x08);
    wait(0.011);
    // 0x80 is data ready, on top of the 0x02 present since power-on. The 0x01 expected further
    // down marks an overrun.
    EXPECT_EQ(read_register(INT_SOURCE), 0x82);
    wait(0.01);
    EXPECT_EQ(read_register(INT_SOURCE), 0x83) << "a sample replaced an unread one";
    // One data byte is enough to clear both data ready and the overrun.
    read_register(DATAX0);
    EXPECT_EQ(read_register(INT_SOURCE), 0x02);
}

// At 3200 samples a second and 400 kHz, samples land inside reads. The accelerations flip
// every 100 µs between 1 g (bytes 00 01) and -0.5 g (bytes 80 FF).
TEST_F(Adxl345Model, TheDataHoldStillWhileOneTransactionReadsThem) {
    write_register(BW_RATE, 0x0F);
    write_register(POWER_CTL, 0x08);
    bool positive = true;
    // The function captures itself by reference to schedule its next run, so it and the flag must
    // stay in scope as long as the test lets time pass.
    std::function<void()> flip = [&] {
        positive = !positive;
        accel.set_acceleration(positive ? 1.0 : -0.5, 0, 0);
        board.at(chip.now() + chip.cycles(100e-6), flip);
    };
    flip();
    // About three samples pass before the first read. Otherwise a word could still hold the zeros
    // from power-on.
    wait(0.001);
    std::set<__u_int16> words, pairs;
    for (int i = 0; i < 200; ++i) {
        __u_int16 word = 0;
        // The first byte read lands in the high half: 1 g (0x0100) reads as 0x0001 and -0.5 g
        // (0xFF80) as 0x80FF. A mixture of two samples would give 0x00FF or 0x8001.
        ASSERT_EQ(I2C2_read_word_from_external_device(ACCEL, DATAX0, &word), 0);
        words.insert(word);
        const __u_int8 low = read_register(DATAX0);
        pairs.insert(static_cast<__u_int16>(low << 8 | read_register(DATAX0 + 1)));
    }
    EXPECT_EQ(words, (std::set<__u_int16>{0x0001, 0x80FF})) << "one sample's bytes in each transaction";
    // More than two values prove that samples really did change between reads, so the check above
    // was put to the test.
    EXPECT_GT(pairs.size(), 2u) << "two transactions may straddle a sample";
}

}  // namespace
