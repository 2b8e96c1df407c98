// The TMP1075 driver: whole degrees to and from the chip's temperature format, and its register
// transactions against the TMP1075 model on I2C2 (what crossed the bus, what came back, and what
// a failed read hands on).
#include <gtest/gtest.h>

#include "word_sensor_driver_tests.h"
#include "tmp1075_chip.h"
#include "tmp1075.h"

namespace {

// ---- Conversions ------------------------------------------------------------------------------

TEST(Tmp1075Conversion, TheHighByteIsTheTemperatureWithItsFractionFlooredAway) {
    const struct {
        __u_int16 word;
        __s_int16 degrees;
    } cases[] = {
        {0x1900, 25},  {0x19F0, 25},  // 25.9375 °C
        {0xFF00, -1},  {0xFF80, -1},  // -0.5 °C
        {0xE700, -25}, {0xE680, -26}, // -25.5 °C
        {0x0000, 0},   {0x00F0, 0},   {0x7FF0, 127}, {0x8000, -128}, {0xC900, -55},
    };
    for (auto c : cases) EXPECT_EQ(tmp1075::whole_degrees(c.word), c.degrees) << std::hex << c.word;
}

TEST(Tmp1075Conversion, LimitsPutTheDegreesIntoTheHighByte) {
    const struct {
        __s_int16 degrees;
        __u_int16 word;
    } cases[] = {
        {25, 0x1900}, {22, 0x1600}, {-5, 0xFB00}, {0, 0x0000}, {-1, 0xFF00}, {127, 0x7F00}, {-128, 0x8000},
        // Outside the register's range: its nearest end, not a wrapped value of the other sign.
        {128, 0x7F00}, {200, 0x7F00}, {32767, 0x7F00}, {-129, 0x8000}, {-300, 0x8000}, {-32768, 0x8000},
    };
    for (auto c : cases) EXPECT_EQ(tmp1075::limit_word(c.degrees), c.word) << c.degrees << " °C";
}

// ---- Register transactions ------------------------------------------------------------------

INSTANTIATE_TYPED_TEST_SUITE_P(Tmp1075, WordSensorDriver, Tmp1075Chip);

}  // namespace
