// The OPT3001 driver: its lux conversions with the datasheet's numbers, and its register
// transactions against the OPT3001 model on I2C2 (what crossed the bus, what came back, and what
// a failed read hands on).
#include <gtest/gtest.h>

#include <cmath>

#include "word_sensor_driver_tests.h"
#include "opt3001_chip.h"
#include "opt3001.h"

namespace {

// ---- Conversions ------------------------------------------------------------------------------

TEST(Opt3001Conversion, LuxBecomesExponentAndMantissa) {
    const struct {
        __u_int32 lux;
        __u_int16 word;
    } cases[] = {
        {0, 0x0000},     {1, 0x0064},     {39, 0x0F3C},
        {40, 0x17D0},    // a value equal to a bound takes the next exponent
        {50, 0x19C4},    {1000, 0x5C35},  {83864, 0xBFFE},
        // Beyond the last range: the largest word the limit format holds.
        {83865, 0xBFFF}, {100000, 0xBFFF}, {0xFFFFFFFF, 0xBFFF},
    };
    for (auto c : cases) EXPECT_EQ(OPT3001_lux_converter(c.lux), c.word) << c.lux << " lux";
}

// Over the whole range: the exponent is the first whose bound lies above the value, the
// mantissa fits its 12 bits, and the word stands for the value less at most one step.
TEST(Opt3001Conversion, EveryLuxBelowTheLastBoundGetsTheSmallestRangeThatHoldsIt) {
    unsigned expected_exponent = 0;
    for (__u_int32 lux = 0; lux < 83865; ++lux) {
        while (lux >= OPT3001_full_scales[expected_exponent]) ++expected_exponent;
        const __u_int16 word = OPT3001_lux_converter(lux);
        const unsigned exponent = word >> 12;
        ASSERT_EQ(exponent, expected_exponent) << lux << " lux";
        const double step = 0.01 * std::ldexp(1.0, static_cast<int>(exponent));
        const double back = (word & 0x0FFF) * step;
        ASSERT_LE(back, lux + 1e-3) << lux << " lux";
        ASSERT_GT(back, lux - step - 1e-3) << lux << " lux";
    }
    EXPECT_EQ(expected_exponent, 11u);
}

TEST(Opt3001Conversion, ResultWordsBecomeLux) {
    const struct {
        __u_int16 word;
        float lux;
    } cases[] = {
        {0x0000, 0.0f},   {0x5C35, 1000.0f}, {0x0FFF, 40.95f}, {0xBFFF, 83865.6f},
        {0x17D0, 40.0f},  {0x0001, 0.01f},   {0xB000, 0.0f},   {0x8001, 2.56f},
    };
    for (auto c : cases) EXPECT_FLOAT_EQ(opt3001::lux_of(c.word), c.lux) << std::hex << c.word;
}

TEST(Opt3001Conversion, TheFullScaleTableHoldsTheWholeLuxOfEachRange) {
    for (unsigned e = 0; e < 12; ++e)
        EXPECT_EQ(OPT3001_full_scales[e], static_cast<__u_int32>(40.95 * std::ldexp(1.0, static_cast<int>(e)))) << e;
}

// ---- Register transactions ------------------------------------------------------------------

INSTANTIATE_TYPED_TEST_SUITE_P(Opt3001, WordSensorDriver, Opt3001Chip);

}  // namespace
