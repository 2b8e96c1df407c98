// The HMC5883L model at register level, through the chip's I2C2 module: power-on registers and
// the single measurement, continuous measurements at the output rate, the gain's lag, the data
// lock, RDY and the pointer.
#include <gtest/gtest.h>

#include <vector>

#include "i2c_board.h"
#include "sim/devices/hmc5883.h"

namespace {

// Control byte for writing: the 7-bit address 0x1E shifted left by one.
constexpr __u_int8 MAG = 0x3C;  // 0x1E
// Each data register named here holds a high byte, with its low byte at the next number; Z comes
// before Y.
constexpr __u_int8 CRA = 0, CRB = 1, MODE = 2, X_HIGH = 3, Z_HIGH = 5, Y_HIGH = 7, STATUS = 9;

// Tests set the field and count samples directly on the model, but read and write registers over
// the bus.
class Hmc5883Model : public test::I2cDriverBoard {
protected:
    Hmc5883Model() : I2cDriverBoard({.part = sim::Part::PIC32MX220F032B, .control_byte = MAG}) {}
    void SetUp() override {
        I2cDriverBoard::SetUp();
        open_bus(100);
    }
    // Joins the two bytes before the cast, which restores the sign: 0xFF and 0x93 give 0xFF93, or
    // -109. These reads cover only two of the six data registers, so they leave the data locked.
    __s_int16 axis(__u_int8 high_register) {
        const __u_int8 high = read_register(high_register);
        return static_cast<__s_int16>(high << 8 | read_register(high_register + 1));
    }
    // The values are dropped; the reads matter because covering registers 3 to 8 releases the data
    // lock.
    void read_all_data() {
        for (__u_int8 r = X_HIGH; r < X_HIGH + 6; ++r) read_register(r);
    }

    sim::Hmc5883& compass = bus.attach<sim::Hmc5883>("MAG");
};

TEST_F(Hmc5883Model, PowersOnWithOneMeasurementThenIdles) {
    compass.set_field(0.5, 0, 0);
    EXPECT_EQ(read_register(CRA), 0x10);
    EXPECT_EQ(read_register(CRB), 0x20);
    EXPECT_EQ(read_register(10), 'H');
    EXPECT_EQ(read_register(11), '4');
    EXPECT_EQ(read_register(12), '3');
    wait(0.01);
    EXPECT_EQ(compass.samples(), 1u);
    EXPECT_EQ(read_register(MODE), 0x03) << "idle after the single measurement";
    EXPECT_EQ(axis(X_HIGH), 545) << "0.5 G at 1090 counts a gauss";
    wait(1.0);
    EXPECT_EQ(compass.samples(), 1u);
}

TEST_F(Hmc5883Model, UndefinedBitsIgnoreWrites) {
    write_register(CRA, 0xFF);
    write_register(CRB, 0x3F);
    write_register(MODE, 0xFF);
    write_register(STATUS, 0xFF);
    write_register(10, 0x00);
    EXPECT_EQ(read_register(CRA), 0x7F);
    EXPECT_EQ(read_register(CRB), 0x20);
    EXPECT_EQ(read_register(MODE), 0x83);
    EXPECT_EQ(read_register(10), 'H');
}

// Measurements fall at periods 2, 3, 4 and so on after the mode is written. The waits end at 1.9,
// 2.1 and 10.1 periods, giving 0, 1 and then 9 measurements.
TEST_F(Hmc5883Model, ContinuousModeMeasuresAtTheOutputRateFromTwoPeriodsOn) {
    const double rates[] = {0.75, 1.5, 3, 7.5, 15, 30, 75};
    for (unsigned code = 0; code < 7; ++code) {
        write_register(CRA, static_cast<__u_int8>(code << 2));
        write_register(MODE, 0x00);
        const std::uint64_t before = compass.samples();
        wait(1.9 / rates[code]);
        EXPECT_EQ(compass.samples(), before) << rates[code] << " Hz: nothing before two periods";
        wait(0.2 / rates[code]);
        EXPECT_EQ(compass.samples(), before + 1) << rates[code] << " Hz";
        wait(8 / rates[code]);
        EXPECT_EQ(compass.samples(), before + 9) << rates[code] << " Hz";
        read_all_data();
    }
}

// Counts are gauss times the gain's counts per gauss, and must fit -2048 to 2047. At 1090 counts,
// 1.9 G would be 2071 and -1.88 G about -2049, so both read -4096; at 230 counts, -8.8 G is -2024
// and still fits.
TEST_F(Hmc5883Model, ReadingsAreTwelveBitCountsOfTheGainOrMinus4096OutOfRange) {
    const struct {
        __u_int8 gain;
        double gauss;
        __s_int16 counts;
    } cases[] = {{0x00, 1.0, 1370}, {0x20, -1.0, -1090}, {0x40, 2.0, 1640}, {0x60, 3.1, 2046},
                 {0x80, 4.65, 2046}, {0xA0, -5.0, -1950}, {0xC0, 6.0, 1980}, {0xE0, 8.1, 1863},
                 {0x20, 1.9, -4096}, {0x20, -1.88, -4096}, {0xE0, -8.8, -2024}};
    write_register(CRA, 0x18);  // 75 Hz
    write_register(MODE, 0x00);
    for (auto c : cases) {
        write_register(CRB, c.gain);
        compass.set_field(0, 0, c.gauss);
        // Over three periods at 75 Hz, enough for the new gain to take effect.
        wait(0.05);
        read_all_data();
        wait(0.03);
        EXPECT_EQ(axis(Z_HIGH), c.counts) << c.gauss << " G at gain " << (c.gain >> 5);
        // Reading Z alone locks the data; without this the next case could see old counts.
        read_all_data();
    }
}

TEST_F(Hmc5883Model, ANewGainTakesFromTheSecondMeasurementAfterItIsWritten) {
    compass.set_field(1.0, 0, 0);
    write_register(CRA, 0x18);
    write_register(MODE, 0x00);
    wait(0.03);
    read_all_data();
    write_register(CRB, 0xE0);
    // One period takes in one measurement, still at the power-on gain of 1090 counts; the next
    // wait brings the first at 230.
    wait(1 / 75.0);
    EXPECT_EQ(axis(X_HIGH), 1090) << "the first measurement keeps the old gain";
    read_all_data();
    wait(1 / 75.0);
    EXPECT_EQ(axis(X_HIGH), 230);
}

TEST_F(Hmc5883Model, TheDataLockUntilAllSixRegistersAreRead) {
    compass.set_field(0.1, 0.2, 0.3);
    write_register(CRA, 0x18);
    write_register(MODE, 0x00);
    wait(0.03);
    EXPECT_EQ(axis(X_HIGH), 109);
    EXPECT_EQ(read_register(STATUS) & 0x02, 0x02) << "two of six read: locked";
    // The field is reversed while the data are locked, so a leak of newer measurements would show
    // as negative Y and Z.
    compass.set_field(-0.1, -0.2, -0.3);
    wait(0.1);
    EXPECT_EQ(axis(Y_HIGH), 218) << "still the locked measurement";
    EXPECT_EQ(axis(Z_HIGH), 327);
    EXPECT_EQ(read_register(STATUS) & 0x02, 0x00) << "all six read";
    EXPECT_EQ(axis(X_HIGH), -109) << "the measurement held back came in";
    read_all_data();

    read_register(MODE);
    EXPECT_EQ(read_register(STATUS) & 0x02, 0x02) << "reading the mode register locks too";
    compass.set_field(0.5, 0, 0);
    wait(0.05);
    // Without the lock, 0.5 G would read 545 here.
    EXPECT_EQ(axis(X_HIGH), -109);
    write_register(MODE, 0x00);
    EXPECT_EQ(read_register(STATUS) & 0x02, 0x00) << "writing the mode register unlocks";
}

TEST_F(Hmc5883Model, ReadyDropsFor250MicrosecondsWhileNewDataArePlaced) {
    write_register(CRA, 0x18);  // 75 Hz
    write_register(MODE, 0x00);
    wait(0.03);  // the first measurement is in
    // RDY every 10 µs for 100 ms: the stretches where it is low.
    std::vector<double> low_stretches;
    bool was_low = false;
    for (int i = 0; i < 10000; ++i) {
        // Taken straight from the model, so no bus transfer stretches the 10 µs step.
        const bool low = !(compass.value(STATUS) & 0x01);
        if (low && !was_low) low_stretches.push_back(0);
        // Each low sample adds 10 µs to the current stretch, so 25 samples make 250 µs; the
        // tolerance below is one sample.
        if (low) low_stretches.back() += 10e-6;
        was_low = low;
        wait(10e-6);
    }
    // Polling runs from about 30 to 130 ms, and measurements every 13.3 ms put periods 3 to 9
    // inside it.
    ASSERT_EQ(low_stretches.size(), 7u) << "one a measurement";
    for (double s : low_stretches) EXPECT_NEAR(s, 250e-6, 10e-6);
}

TEST_F(Hmc5883Model, ThePointerMovesOnAfterEachByteAndWrapsFromRegister12To0) {
    __u_int16 word = 0;
    ASSERT_EQ(I2C2_read_word_from_external_device(MAG, 10, &word), 0);
    EXPECT_EQ(word, 'H' << 8 | '4');
    // The second byte comes from register 0, still at its power-on value 0x10.
    ASSERT_EQ(I2C2_read_word_from_external_device(MAG, 12, &word), 0);
    EXPECT_EQ(word, '3' << 8 | 0x10);
}

}  // namespace
