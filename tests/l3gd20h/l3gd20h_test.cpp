// The L3GD20H driver in the edition it is built for, against the gyroscope model on I2C2: the
// bytes of each operation, the conversions with the datasheet's sensitivities, and failed reads.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "i2c_board.h"
#include "l3gd20h.h"
#include "sim/devices/l3gd20h.h"

namespace {

using Frames = std::vector<std::string>;

// SDO high: an address that is neither the examples' 0x6A nor the identity 0xD7.
constexpr __u_int8 ADDRESS = 0x6B;

// The base class takes the shifted control byte, 0xD6, while the driver calls and the model take
// the 7-bit address. The driver keeps its sensitivity and thresholds in globals that outlive a
// fixture, so SetUp has to clear them for the tests to be independent of their order.
class L3gd20hTest : public test::I2cDriverBoard {
protected:
    L3gd20hTest() : I2cDriverBoard({.part = sim::Part::PIC32MX150F128B, .control_byte = ADDRESS << 1}) {}
    void SetUp() override {
        I2cDriverBoard::SetUp();
        // The module's state as after start-up, whatever an earlier test in this process left.
        L3GD20H_active_full_scale = L3GD20H_active_threshold_X = L3GD20H_active_threshold_Y =
            L3GD20H_active_threshold_Z = 0.0f;
    }
    // Leaves the chip sampling at 100 Hz and ±2000 dps with zero thresholds, and the log empty, so
    // that frames() starts with the operation under test. Tests that want 8.75 mdps a count must
    // select full scale 0x00 themselves.
    void initialize() {
        L3GD20H_initialize(ADDRESS, 100);
        bus.clear_log();
    }

    sim::L3gd20h& gyro = bus.attach<sim::L3gd20h>("GYRO", ADDRESS);
};

TEST_F(L3gd20hTest, InitialiseResetsTheChipTurnsItOnAt2000DpsAndWaits55Milliseconds) {
    const sim::Cycles before = chip.now();
    L3GD20H_initialize(ADDRESS, 100);
    // The read of 0x20 returns the power-on value 0x07, which shows that the reset took effect
    // before the mode was set. The thresholds go out as zeros because SetUp cleared the stored
    // ones.
    EXPECT_EQ(frames(), (Frames{"R39=00", "W39=04",                            // software reset
                                "R20=07", "W20=0F",                            // normal mode, X Y Z on
                                "R23=00", "W23=20",                            // ±2000 dps
                                "W32=00", "W33=00", "W34=00", "W35=00", "W36=00", "W37=00"}));  // thresholds
    EXPECT_EQ(gyro.value(0x39), 0x00) << "the reset bit clears itself";
    EXPECT_EQ(gyro.value(0x20), 0x0F);
    EXPECT_EQ(gyro.value(0x23), 0x20);
    EXPECT_EQ(L3GD20H_active_full_scale, 70.0f);
    const double seconds = chip.seconds(chip.now() - before);
    EXPECT_GE(seconds, 0.055);
    // Nine writes of about 29 bit times and three reads of about 39 make some 3.8 ms at 10 µs a
    // bit, which leaves room below the limit of 60 ms.
    EXPECT_LT(seconds, 0.060) << "12 transactions at 100 kHz and the 55 ms wait";
}

// The datasheet's sensitivities: 8.75, 17.5 and 70 mdps a count.
TEST_F(L3gd20hTest, CountsAndDegreesPerSecondConvertWithTheSensitivityOfTheFullScale) {
    // Whole degrees are cut off towards zero, not rounded: -2293.76 becomes -2293 and 17.5 becomes
    // 17. The integer conversion has to agree with the one through float for every row. A
    // sensitivity of 0, the state before initialisation, gives 0.
    const struct {
        __s_int16 raw;
        float sensitivity, dps;
        __s_int16 whole;
    } rates[] = {{-32768, 70.0f, -2293.76f, -2293}, {32767, 70.0f, 2293.69f, 2293}, {1, 8.75f, 0.00875f, 0},
                 {-115, 8.75f, -1.00625f, -1},      {-28000, 8.75f, -245.0f, -245}, {1000, 17.5f, 17.5f, 17},
                 {0, 0.0f, 0.0f, 0}};
    for (auto r : rates) {
        EXPECT_FLOAT_EQ(l3gd20h::rate_dps(r.raw, r.sensitivity), r.dps) << r.raw << " at " << r.sensitivity;
        EXPECT_EQ(l3gd20h::whole_dps(l3gd20h::rate_dps(r.raw, r.sensitivity)), r.whole) << r.raw;
        EXPECT_EQ(l3gd20h::whole_dps_of_raw(r.raw, r.sensitivity), r.whole) << r.raw << " in integers";
    }
    // Counts are truncated: 200 dps at 17.5 mdps is 11428.57 and gives 11428. A sensitivity of 0
    // has a defined result too: the largest threshold for a positive rate, and 0 for a rate of 0.
    const struct {
        float dps, sensitivity;
        __s_int16 counts;
    } thresholds[] = {{200.0f, 8.75f, 22857}, {200.0f, 17.5f, 11428}, {200.0f, 70.0f, 2857}, {0.0f, 8.75f, 0},
                      // beyond the 15-bit field: held at its ends instead of wrapping
                      {300.0f, 8.75f, 32767}, {1e9f, 8.75f, 32767}, {-200.0f, 8.75f, 0}, {200.0f, 0.0f, 32767},
                      {0.0f, 0.0f, 0}};
    for (auto t : thresholds)
        EXPECT_EQ(l3gd20h::threshold_counts(t.dps, t.sensitivity), t.counts) << t.dps << " dps at " << t.sensitivity;
}

TEST_F(L3gd20hTest, TheTemperatureIsTheChipsByteNegated) {
    // The byte is read as signed and then negated: 0xE7 is -25 and gives 25. 0x80 stays -128,
    // since +128 does not fit in a signed byte.
    const struct {
        __u_int8 byte;
        __s_int8 celsius;
    } cases[] = {{0xF0, 16}, {0x00, 0}, {0x01, -1}, {0x7F, -127}, {0x80, -128}, {0xE7, 25}};
    for (auto c : cases) EXPECT_EQ(l3gd20h::temperature_of(c.byte), c.celsius) << std::hex << int(c.byte);
}

TEST_F(L3gd20hTest, IdentityAndTemperatureComeFromTheirRegistersAndReadAsZeroWhenTheChipIsAbsent) {
    initialize();
    // The reading is relative to the part's zero: 31 °C on a part whose zero is 40 °C reads -9.
    gyro.set_temperature_zero(40);
    gyro.set_celsius(31);
    // The temperature register changes with a sample, so at least one 10 ms period has to pass
    // before it is read.
    wait(0.02);
    __u_int8 id = 0;
    __s_int8 celsius = 0;
    EXPECT_EQ(L3GD20H_get_device_ID(ADDRESS, &id), 0);
    EXPECT_EQ(L3GD20H_get_temperature(ADDRESS, &celsius), 0);
    EXPECT_EQ(frames(), (Frames{"R0F=D7", "R26=09"}));
    EXPECT_EQ(id, 0xD7);
    EXPECT_EQ(celsius, -9);

    // Both variables still hold the good readings, so the zeros expected below show that a failed
    // read overwrites its output.
    bus.set_absent(ADDRESS);
    EXPECT_EQ(L3GD20H_get_device_ID(ADDRESS, &id), -3);
    EXPECT_EQ(L3GD20H_get_temperature(ADDRESS, &celsius), -3);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(celsius, 0);
}

// Each operation reads its register, keeps the bits of its mask and ORs its argument in unshifted;
// without the old value it writes nothing (a guess of 0 would disable every axis, or silence
// INT1).
TEST_F(L3gd20hTest, ReadModifyWritesKeepTheirMaskAndOrInTheArgument) {
    initialize();
    // Each result is the old value ANDed with the mask, then ORed with the argument. For the
    // interrupt pin, 0x7F & 0x30 = 0x30, and with 0x80 that is 0xB0; for the event enables, 0xFF &
    // 0xC0 = 0xC0, and with 0x2A that is 0xEA.
    const struct {
        const char* what;
        __u_int8 address, before;
        std::function<__s_int8()> run;
        __u_int8 after;
    } cases[] = {
        {"mode 0x00 only clears the power bit", 0x20, 0xFF, [] { return L3GD20H_set_mode(ADDRESS, 0x00); }, 0xF7},
        {"mode 0x08 powers up, axes kept", 0x20, 0x05, [] { return L3GD20H_set_mode(ADDRESS, 0x08); }, 0x0D},
        {"interrupt pin keeps only bits 5:4", 0x22, 0x7F, [] { return L3GD20H_set_interrupt_pin(ADDRESS, 0x80); }, 0xB0},
        {"pin mode keeps all but bits 5:4", 0x22, 0xFF, [] { return L3GD20H_set_interrupt_pin_mode(ADDRESS, 0x10); }, 0xDF},
        {"event enables keep AND/OR and latch", 0x30, 0xFF, [] { return L3GD20H_set_interrupt_enabled(ADDRESS, 0x2A); }, 0xEA},
        {"interrupt mode keeps the enables", 0x30, 0x7F, [] { return L3GD20H_set_interrupt_mode(ADDRESS, 0x80); }, 0xBF},
        {"full scale keeps all but bits 5:4", 0x23, 0xCF, [] { return L3GD20H_set_full_scale(ADDRESS, 0x10); }, 0xDF},
#if !defined(L3GD20H_EDITION_OLDER)
        {"update register", 0x25, 0x5A, [] { return L3GD20H_update_register(ADDRESS, 0x25, 0x0F, 0x30); }, 0x3A},
#endif
    };
    for (const auto& c : cases) {
        // Sets the register inside the model, without bus traffic, so the old value is known and
        // adds no frame.
        gyro.at(c.address).hw_write(c.before);
        bus.clear_log();
        EXPECT_EQ(c.run(), 0) << c.what;
        // Just the first two frames are compared, because setting the full scale goes on to
        // rewrite the six threshold registers.
        EXPECT_EQ(frames().at(0), "R" + test::hex_byte(c.address) + "=" + test::hex_byte(c.before)) << c.what;
        EXPECT_EQ(frames().at(1), "W" + test::hex_byte(c.address) + "=" + test::hex_byte(c.after)) << c.what;
        EXPECT_EQ(gyro.value(c.address), c.after) << c.what;
        // Both positions fall within the read, before any write has started. The old value is put
        // back each time, since the successful run above changed it.
        for (int position : {1, 2}) {  // the register byte, the read address after the repeated START
            gyro.at(c.address).hw_write(c.before);
            bus.nack_byte(position);
            EXPECT_EQ(c.run(), -3) << c.what;
            EXPECT_EQ(gyro.value(c.address), c.before) << c.what << ", its read refused at byte " << position;
        }
    }
}

TEST_F(L3gd20hTest, AFullScaleSetsItsSensitivityAndRewritesTheThresholdsInDegreesPerSecond) {
    initialize();
    // The threshold is stored in degrees per second, so each later change of range can convert it
    // afresh: 200 dps is 22857 counts (0x5949), 11428 (0x2CA4) or 2857 (0x0B29).
    EXPECT_EQ(L3GD20H_set_interrupt_threshold(ADDRESS, 1, 200.0f), 0);
    const struct {
        __u_int8 code;
        float sensitivity;
        Frames x_threshold;  // 200 dps in counts
    } cases[] = {{0x00, 8.75f, {"W32=59", "W33=49"}},
                 {0x10, 17.5f, {"W32=2C", "W33=A4"}},
                 {0x20, 70.0f, {"W32=0B", "W33=29"}},
                 {0x00, 8.75f, {"W32=59", "W33=49"}},
                 {0x30, 70.0f, {"W32=0B", "W33=29"}},  // FS 11: the chip is at ±2000 dps too
                 {0x00, 8.75f, {"W32=59", "W33=49"}},
                 {0x40, 8.75f, {"W32=59", "W33=49"}}};  // no full scale: written, the sensitivity kept
    for (const auto& c : cases) {
        // Taken before the call, because the first frame expected is the read of the old value.
        const __u_int8 before = gyro.value(0x23);
        bus.clear_log();
        EXPECT_EQ(L3GD20H_set_full_scale(ADDRESS, c.code), 0);
        EXPECT_EQ(L3GD20H_active_full_scale, c.sensitivity) << std::hex << int(c.code);
        EXPECT_EQ(L3GD20H_active_full_scale, gyro.sensitivity_mdps()) << "the chip's own range, " << std::hex << int(c.code);
        // The written byte equals the code only while the old value has no bits set outside 5:4.
        // The row with 0x40 leaves bit 6 set, so it has to stay last; it also follows a row with
        // 0x00 so that the sensitivity it keeps matches the chip's range.
        Frames expected = {"R23=" + test::hex_byte(before), "W23=" + test::hex_byte(c.code)};
        expected.insert(expected.end(), c.x_threshold.begin(), c.x_threshold.end());
        expected.insert(expected.end(), {"W34=00", "W35=00", "W36=00", "W37=00"});
        EXPECT_EQ(frames(), expected) << std::hex << int(c.code);
    }
}

TEST_F(L3gd20hTest, AFullScaleReportsOnlyItsOwnRegistersTransfers) {
    initialize();
    // Refuses the read address after the repeated START. Without the old value nothing is written,
    // and the driver's sensitivity must stay at 70 along with the chip's.
    bus.nack_byte(2);
    EXPECT_EQ(L3GD20H_set_full_scale(ADDRESS, 0x00), -3) << "the read of the full-scale register";
    EXPECT_EQ(gyro.sensitivity_mdps(), 70.0f) << "not written: the chip stays at 2000 dps";
    gyro.set_rates(1000, -300, 0);
    wait(0.02);  // two samples at 100 Hz
    __s_int16 whole[3] = {0, 0, 0};
    EXPECT_EQ(L3GD20H_get_angular_speed(ADDRESS, &whole[0], &whole[1], &whole[2]), 0);
    // 1000 dps is 14286 counts at 70 mdps. Had the driver already moved to 8.75, the same counts
    // would read as 125.
    EXPECT_EQ(whole[0], 1000) << "read at the sensitivity the chip still has";
    EXPECT_EQ(whole[1], -300);

    // The chip goes away once the full-scale register is written: the thresholds fail unseen.
    bus.clear_log();
    // A rehearsal: the time from the start of the call to the second STOP, the end of the write
    // after the read, is measured here and used to time the disappearance in the next, identical
    // call.
    const sim::Cycles first = chip.now();
    L3GD20H_set_full_scale(ADDRESS, 0x00);
    sim::Cycles second_stop = 0;
    int stops = 0;
    for (const sim::I2cEvent& e : bus.log())
        if (e.kind == sim::I2cEvent::Kind::stop && ++stops == 2) second_stop = e.at;
    bus.clear_log();
    // One cycle after the second STOP the register write is complete and the first threshold write
    // has not yet got its address acknowledged.
    board.at(chip.now() + (second_stop - first) + 1, [this] { bus.set_absent(ADDRESS); });
    // The result covers the read and write of the full-scale register alone, so it is 0 although
    // the threshold writes that follow are refused.
    EXPECT_EQ(L3GD20H_set_full_scale(ADDRESS, 0x00), 0);
    EXPECT_EQ(frames().at(1), "W23=00");
    EXPECT_EQ(frames().at(2), "S, W D6-, P") << "the first threshold write was refused";
}

TEST_F(L3gd20hTest, ThresholdsGoToTheirAxisRegistersAndAreKeptEvenWhenTheWriteFails) {
    initialize();
    EXPECT_EQ(L3GD20H_set_full_scale(ADDRESS, 0x00), 0);
    // Components are 1 to 3 for X, Y and Z. Others report success and send nothing.
    for (__u_int8 component : {0, 4, 255}) {
        bus.clear_log();
        EXPECT_EQ(L3GD20H_set_interrupt_threshold(ADDRESS, component, 100.0f), 0);
        EXPECT_TRUE(bus.log().empty()) << "component " << int(component);
    }
    bus.clear_log();
    EXPECT_EQ(L3GD20H_set_interrupt_threshold(ADDRESS, 1, 200.0f), 0);
    EXPECT_EQ(L3GD20H_set_interrupt_threshold(ADDRESS, 2, 100.0f), 0);
    EXPECT_EQ(L3GD20H_set_interrupt_threshold(ADDRESS, 3, 0.00875f), 0);
    // The high byte goes to the lower address. 100 dps is 11428 counts, 0x2CA4, and 0.00875 dps is
    // exactly one count.
    EXPECT_EQ(frames(), (Frames{"W32=59", "W33=49", "W34=2C", "W35=A4", "W36=00", "W37=01"}));
    EXPECT_EQ(L3GD20H_active_threshold_X, 200.0f);
    EXPECT_EQ(L3GD20H_active_threshold_Y, 100.0f);
    EXPECT_EQ(L3GD20H_active_threshold_Z, 0.00875f);

    // Out of the register's range: the largest threshold, and the counter-mode bit stays clear.
    bus.clear_log();
    EXPECT_EQ(L3GD20H_set_interrupt_threshold(ADDRESS, 1, 300.0f), 0);
    EXPECT_EQ(L3GD20H_set_interrupt_threshold(ADDRESS, 2, -200.0f), 0);
    // 300 dps would be 34285 counts and is held at 0x7FFF. A negative threshold becomes 0, not its
    // magnitude.
    EXPECT_EQ(frames(), (Frames{"W32=7F", "W33=FF", "W34=00", "W35=00"}));

    bus.set_absent(ADDRESS);
    EXPECT_EQ(L3GD20H_set_interrupt_threshold(ADDRESS, 3, 150.0f), -3);
    // The value is stored despite the refused write, so a later full-scale change can still send
    // it to the chip.
    EXPECT_EQ(L3GD20H_active_threshold_Z, 150.0f);
}

TEST_F(L3gd20hTest, RatesAreSixRegisterReadsConvertedAtTheFullScaleInUse) {
    initialize();
    // At 8.75 mdps, 400 dps stops at 32767 counts, 286.71 dps, and -400 at -32768, -286.72 dps. At
    // 17.5 mdps, 499.9 dps rounds to 28566 counts, which convert back to 499.905.
    const struct {
        __u_int8 full_scale;
        double x, y, z;  // dps the chip turns at
        __s_int16 whole[3];
        float dps[3];
    } cases[] = {
        {0x20, -2293.76, 2293.69, 0, {-2293, 2293, 0}, {-2293.76f, 2293.69f, 0.0f}},
        {0x00, 0.00875, -1.00625, -245, {0, -1, -245}, {0.00875f, -1.00625f, -245.0f}},
        {0x00, 400, -400, 17.5, {286, -286, 17}, {286.71124f, -286.72f, 17.5f}},  // the chip saturates
        {0x10, 17.5, -17.5, 499.9, {17, -17, 499}, {17.5f, -17.5f, 499.905f}},
    };
    for (const auto& c : cases) {
        L3GD20H_set_full_scale(ADDRESS, c.full_scale);
        gyro.set_rates(c.x, c.y, c.z);
        // The outputs are counts of the range in force when the sample was taken, so a fresh
        // sample is needed after the full scale changes.
        wait(0.02);  // two samples at 100 Hz
        bus.clear_log();
        // Starts at 1 so that an expected 0 shows the driver has written the variable.
        __s_int16 whole[3] = {1, 1, 1};
        EXPECT_EQ(L3GD20H_get_angular_speed(ADDRESS, &whole[0], &whole[1], &whole[2]), 0);
        ASSERT_EQ(frames().size(), 6u);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(frames()[i].substr(0, 3), "R" + test::hex_byte(0x28 + i)) << "in order";
        for (int i = 0; i < 3; ++i) EXPECT_EQ(whole[i], c.whole[i]) << "axis " << i << " at " << c.x;
#if !defined(L3GD20H_EDITION_OLDER)
        float dps[3] = {1, 1, 1};
        EXPECT_EQ(L3GD20H_get_angular_speed_float(ADDRESS, &dps[0], &dps[1], &dps[2]), 0);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(dps[i], c.dps[i]) << "axis " << i << " at " << c.x;
#endif
    }
}

TEST_F(L3gd20hTest, AFailedRateByteReadsAsZeroAndShowsInTheStatus) {
    initialize();
    L3GD20H_set_full_scale(ADDRESS, 0x00);
    gyro.set_rates(0x1234 * 8.75 / 1000, 0, 0);
    wait(0.02);
    __s_int16 x = 0, y = 0, z = 0;
    // The refusal applies once, so the five reads after it succeed; the status must still report
    // the first failure, not the result of the last read.
    bus.nack_byte(2);  // the first frame: X low
    EXPECT_EQ(L3GD20H_get_angular_speed(ADDRESS, &x, &y, &z), -3);
    EXPECT_EQ(x, 40) << "0x1200 counts: 40.32 dps";
    bus.set_absent(ADDRESS);
    // Non-zero again, so that the zeros below come from this call.
    x = y = z = 1;
    EXPECT_EQ(L3GD20H_get_angular_speed(ADDRESS, &x, &y, &z), -3);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, 0);
}

TEST_F(L3gd20hTest, EventDurationAndInterruptStatusAreSingleRegisterTransfers) {
    initialize();
    EXPECT_EQ(L3GD20H_set_event_duration(ADDRESS, 0x80, 2), 0);
    // The duration is limited to its seven bits: 0xFF becomes 0x7F and does not set the wait bit,
    // which comes from the other argument.
    EXPECT_EQ(L3GD20H_set_event_duration(ADDRESS, 0x00, 0xFF), 0);
    __u_int8 status = 0xFF;
    EXPECT_EQ(L3GD20H_get_interrupt_status(ADDRESS, &status), 0);
    EXPECT_EQ(frames(), (Frames{"W38=82", "W38=7F", "R31=00"}));
    EXPECT_EQ(status, 0x00);
}

}  // namespace
