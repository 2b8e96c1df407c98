// The OPT3001 model as the I2C2 master sees it: its register map after power-up, the bits a
// write cannot change, conversions in virtual time in each mode, and the encoding of light.
#include <gtest/gtest.h>

#include "opt3001_chip.h"

namespace {

constexpr __u_int8 ADDRESS = Opt3001Chip::address;
constexpr __u_int16 CRF = 1u << 7, OVF = 1u << 8, MODE = 3u << 9;

class Opt3001Model : public test::WordSensorTest<Opt3001Chip> {
protected:
    // Virtual time from the last configuration write.
    void run_until(double seconds) { chip.clock().advance_to(origin + chip.cycles(seconds)); }
    void configure(__u_int16 word) {
        set(0x01, word);
        origin = chip.now();
    }
    sim::Cycles origin = 0;
};

TEST_F(Opt3001Model, PowersUpShutDownWithTheDatasheetResetValues) {
    const struct {
        __u_int8 reg;
        __u_int16 value;
    } cases[] = {{0x00, 0x0000}, {0x01, 0xC810}, {0x02, 0xC000}, {0x03, 0xBFFF}, {0x7E, 0x5449}, {0x7F, 0x3001},
                 {0x04, 0x0000}, {0x0F, 0x0000}};
    for (auto c : cases) EXPECT_EQ(get(c.reg), c.value) << "register " << int(c.reg);
    sensor.set_lux(500);
    chip.clock().advance(chip.cycles(2.0));
    EXPECT_EQ(sensor.conversions(), 0u) << "shut down: no conversion";
    EXPECT_EQ(get(0x00), 0x0000);
}

TEST_F(Opt3001Model, WritesChangeOnlyTheWritableBits) {
    configure(0xFFFF);
    EXPECT_EQ(get(0x01), 0xFE1F) << "the flags are read-only";
    set(0x00, 0x1234);
    set(0x7F, 0x1234);
    set(0x7E, 0x1234);
    set(0x02, 0x1234);
    EXPECT_EQ(get(0x00), 0x0000);
    EXPECT_EQ(get(0x7F), 0x3001);
    EXPECT_EQ(get(0x7E), 0x5449);
    EXPECT_EQ(get(0x02), 0x1234);
}

// Continuous conversions end every 100 ms (800 ms with CT set); each one sets CRF, which a
// read of the configuration clears.
TEST_F(Opt3001Model, ContinuousConversionsEndAtTheirConversionTime) {
    for (__u_int16 config : {0xC600, 0xCE00}) {
        const double period = (config & 0x0800) ? 0.8 : 0.1;
        sensor.set_lux(1000);
        set(0x00, 0);  // ignored: the result is read-only
        configure(config);
        const __u_int16 before = sensor.value(0x00);
        run_until(period - 0.002);
        EXPECT_EQ(get(0x01) & CRF, 0) << "not ready before " << period << " s";
        EXPECT_EQ(get(0x00), before);
        run_until(period + 0.002);
        EXPECT_EQ(get(0x00), 0x5C35) << "1000 lux after " << period << " s";
        EXPECT_EQ(get(0x01) & CRF, CRF);
        EXPECT_EQ(get(0x01) & CRF, 0) << "cleared by the read before";
        sensor.set_lux(40.95);
        run_until(2 * period + 0.002);
        EXPECT_EQ(get(0x00), 0x0FFF) << "the next conversion";
        EXPECT_EQ(get(0x01) & MODE, 0x0600) << "still continuous";
        configure(0xC000);  // shut down for the next case
    }
}

TEST_F(Opt3001Model, ASingleShotConvertsOnceAndShutsDown) {
    sensor.set_lux(50);
    configure(0xC200);
    run_until(0.102);
    EXPECT_EQ(get(0x00), 0x19C4);
    EXPECT_EQ(get(0x01), 0xC000 | CRF) << "back in shut-down mode, CRF set";
    run_until(1.0);
    EXPECT_EQ(sensor.conversions(), 1u);
}

TEST_F(Opt3001Model, ShuttingDownStopsTheConversionUnderWay) {
    sensor.set_lux(1000);
    configure(0xC600);
    run_until(0.05);
    set(0x01, 0xC000);
    run_until(1.0);
    EXPECT_EQ(sensor.conversions(), 0u);
    EXPECT_EQ(get(0x00), 0x0000);
}

TEST_F(Opt3001Model, ConfiguringAgainLetsTheConversionUnderWayEnd) {
    sensor.set_lux(1000);
    configure(0xC600);
    run_until(0.06);
    set(0x01, 0xC600);
    run_until(0.102);
    EXPECT_EQ(sensor.conversions(), 1u) << "the rewrite did not restart the conversion";
}

TEST_F(Opt3001Model, ConversionReadyStaysWhenShutDownIsWritten) {
    sensor.set_lux(1000);
    configure(0xC200);
    run_until(0.2);
    set(0x01, 0xC000);
    EXPECT_EQ(sensor.value(0x01) & CRF, CRF) << "a shut-down write leaves CRF";
    set(0x01, 0xC200);
    EXPECT_EQ(sensor.value(0x01) & CRF, 0) << "a conversion-mode write clears it";
}

// The automatic range takes the smallest exponent whose mantissa holds the light; a manual
// range keeps its exponent and overflows above its full scale; the mask-exponent bit clears
// the exponent field at a manual range only.
TEST_F(Opt3001Model, LightIsEncodedAtTheRangeTheConfigurationSets) {
    const struct {
        double lux;
        __u_int16 config;
        __u_int16 result;
        bool overflow;
    } cases[] = {
        {0, 0xC600, 0x0000, false},        {40.95, 0xC600, 0x0FFF, false},  {41, 0xC600, 0x1802, false},
        {1000, 0xC600, 0x5C35, false},     {83865.6, 0xC600, 0xBFFF, false}, {200000, 0xC600, 0xBFFF, true},
        {0.004, 0xC600, 0x0000, false},    {0.006, 0xC600, 0x0001, false},
        {100, 0x0600, 0x0FFF, true},       {1000, 0x5600, 0x5C35, false},   {1000, 0x5604, 0x0C35, false},
        {1000, 0xC604, 0x5C35, false},     {10, 0xB600, 0xB000, false},     {-5, 0xC600, 0x0000, false},
    };
    for (auto c : cases) {
        sensor.set_lux(c.lux);
        configure(c.config);
        run_until(0.101);
        EXPECT_EQ(get(0x00), c.result) << c.lux << " lux, configuration " << std::hex << c.config;
        EXPECT_EQ((get(0x01) & OVF) != 0, c.overflow) << c.lux << " lux, configuration " << std::hex << c.config;
        configure(0xC000);
    }
}

TEST_F(Opt3001Model, TheDriverReadsTheLightTheModelWasGiven) {
    sensor.set_lux(1000);
    configure(0xC500);
    run_until(0.15);
    float lux = 0;
    EXPECT_EQ(OPT3001_get_lux(ADDRESS, &lux), 0);
    EXPECT_FLOAT_EQ(lux, 1000.0f);
}

}  // namespace
