// The TMP1075 model as the I2C2 master sees it: its register map after power-up, the bits a
// write cannot change, conversions in virtual time at each rate, shut-down and one-shot
// conversions, and the encoding of temperatures.
#include <gtest/gtest.h>

#include "tmp1075_chip.h"

namespace {

constexpr __u_int8 ADDRESS = Tmp1075Chip::address;

class Tmp1075Model : public test::WordSensorTest<Tmp1075Chip> {
protected:
    // Virtual time from power-up.
    void run_until(double seconds) { chip.clock().advance_to(chip.cycles(seconds)); }
};

TEST_F(Tmp1075Model, PowersUpConvertingWithTheDatasheetResetValues) {
    const struct {
        __u_int8 reg;
        __u_int16 value;
    } cases[] = {{0x00, 0x0000}, {0x01, 0x00FF}, {0x02, 0x4B00}, {0x03, 0x5000}, {0x0F, 0x7500}, {0x04, 0x0000}};
    for (auto c : cases) EXPECT_EQ(get(c.reg), c.value) << "register " << int(c.reg);
    run_until(0.027);
    EXPECT_EQ(get(0x00), 0x0000) << "no conversion has ended yet";
    run_until(0.0285);
    EXPECT_EQ(get(0x00), 0x1900) << "25 °C after the first conversion of 27.5 ms";
}

TEST_F(Tmp1075Model, WritesChangeOnlyTheWritableBits) {
    set(0x01, 0x0000);
    EXPECT_EQ(get(0x01), 0x00FF) << "the reserved low byte reads as ones";
    set(0x03, 0x1234);
    EXPECT_EQ(get(0x03), 0x1230) << "limits hold 12 bits, like the temperature";
    set(0x00, 0x1234);
    set(0x0F, 0x1234);
    run_until(0.001);
    EXPECT_EQ(get(0x00), 0x0000);
    EXPECT_EQ(get(0x0F), 0x7500);
}

TEST_F(Tmp1075Model, ConversionsFollowTheRateTheConfigurationSets) {
    const struct {
        __u_int16 config;
        double period;
    } cases[] = {{0x0000, 27.5e-3}, {0x2000, 55e-3}, {0x4000, 110e-3}, {0x6000, 220e-3}};
    double t = 0.0;
    for (auto c : cases) {
        run_until(t += 1.0);  // the conversion under way ends at the old rate
        set(0x01, c.config);
        run_until(t += 0.3);
        const auto before = sensor.conversions();
        run_until(t += 2.2);
        EXPECT_NEAR(static_cast<double>(sensor.conversions() - before), 2.2 / c.period, 1.0) << std::hex << c.config;
        EXPECT_NEAR(sensor.conversion_seconds(), c.period, 1e-9);
    }
}

TEST_F(Tmp1075Model, ShutDownEndsTheConversionUnderWayAndOneShotStartsASingleOne) {
    run_until(0.010);
    set(0x01, 0x0100);  // shut down during the first conversion
    sensor.set_celsius(-0.5);
    run_until(1.0);
    EXPECT_EQ(sensor.conversions(), 1u) << "the conversion under way ended";
    EXPECT_EQ(get(0x00), 0xFF80);
    sensor.set_celsius(-25);
    set(0x01, 0x8100);  // one shot, staying shut down
    EXPECT_EQ(get(0x01), 0x01FF) << "the one-shot bit reads 0";
    run_until(2.0);
    EXPECT_EQ(sensor.conversions(), 2u);
    EXPECT_EQ(get(0x00), 0xE700);
    set(0x01, 0x0000);  // converting again
    run_until(3.0);
    EXPECT_GT(sensor.conversions(), 30u);
}

TEST_F(Tmp1075Model, TemperaturesAreRoundedToSixteenthsAndHeldToTheRegistersRange) {
    const struct {
        double celsius;
        __u_int16 word;
    } cases[] = {{25, 0x1900},     {25.9375, 0x19F0}, {-0.5, 0xFF80}, {-25, 0xE700}, {0.03, 0x0000},
                 {0.04, 0x0010},   {-0.04, 0xFFF0},   {127.9375, 0x7FF0}, {200, 0x7FF0}, {-128, 0x8000}, {-200, 0x8000}};
    for (auto c : cases) {
        EXPECT_EQ(sim::Tmp1075::encode(c.celsius), c.word) << c.celsius << " °C";
    }
    sensor.set_celsius(-25.5);
    run_until(0.1);
    __s_int16 degrees = 0;
    EXPECT_EQ(TMP1075_get_temperature(ADDRESS, &degrees), 0);
    EXPECT_EQ(degrees, -26) << "through the driver";
}

}  // namespace
