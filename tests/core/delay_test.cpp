// Delays against the core timer model: tick counts per delay clock, short requests that return
// at once instead of waiting for a wrapped count, and microsecond requests beyond the 16-bit tick
// range.
#include <gtest/gtest.h>

#include "norvo_delay.h"
#include "sim/chip.h"

namespace {

struct DelayCase {
    const char* what;
    unsigned clock_mhz;
    void (*call)();
    uint32_t ticks;
};

class DelayTicks : public ::testing::TestWithParam<DelayCase> {};

// Count restarts at 0 with every delay and the wait ends when Count reaches the tick count, so
// Count after the call is the number of ticks the delay waited.
TEST_P(DelayTicks, WaitsTheTicksOfItsClock) {
    const DelayCase& c = GetParam();
    sim::Chip chip(sim::Part::PIC32MX150F128D, c.clock_mhz * 1'000'000);
    delay_set_quartz(static_cast<__u_int8>(c.clock_mhz));
    c.call();
    EXPECT_EQ(chip.count_now(), c.ticks) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DelayTicks,
    ::testing::Values(DelayCase{"delay_ms(1) at 20 MHz", 20, [] { delay_ms(1); }, 10000},
                      DelayCase{"delay_ms(1) at 32 MHz", 32, [] { delay_ms(1); }, 16000},
                      DelayCase{"delay_ms(1) at 16 MHz", 16, [] { delay_ms(1); }, 8000},
                      DelayCase{"delay_ms(1) at 25 MHz", 25, [] { delay_ms(1); }, 12500},
                      DelayCase{"delay_ms(65535) at 32 MHz", 32, [] { delay_ms(65535); }, 65535u * 16000u},
                      DelayCase{"delay_us(1000) at 20 MHz", 20, [] { delay_us(1000); }, 9960},
                      DelayCase{"delay_us(500) at 16 MHz", 16, [] { delay_us(500); }, 3968},
                      DelayCase{"delay_us(100) at 25 MHz drops the half MHz", 25, [] { delay_us(100); }, 12 * 100 - 48},
                      // Beyond the 16-bit tick range: 10 x 9996 ticks, not wrapped at 65536.
                      DelayCase{"delay_us(10000) at 20 MHz", 20, [] { delay_us(10000); }, 99960},
                      DelayCase{"delay_us(65535) at 32 MHz", 32, [] { delay_us(65535); }, 16u * 65531u}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Delay, ShortAndZeroRequestsReturnAtOnce) {
    sim::Chip chip(sim::Part::PIC32MX150F128D, 20'000'000);
    delay_set_quartz(20);
    for (auto call : {+[] { delay_us(0); }, +[] { delay_us(3); }, +[] { delay_us(4); }, +[] { delay_ms(0); },
                      +[] { delay_s(0); }}) {
        const sim::Cycles before = chip.now();
        call();
        EXPECT_LT(chip.now() - before, 40u) << "a short request must not wait (a wrapped count would)";
    }
    delay_set_quartz(0);
    const sim::Cycles before = chip.now();
    delay_ms(1000);
    delay_us(1000);
    EXPECT_LT(chip.now() - before, 40u) << "a delay clock of 0 makes every delay return at once";
}

TEST(Delay, VirtualTimeMatchesTheRequest) {
    sim::Chip chip(sim::Part::PIC32MX220F032B, 20'000'000);
    delay_set_quartz(20);
    sim::Cycles before = chip.now();
    delay_ms(1);
    EXPECT_NEAR(chip.seconds(chip.now() - before), 0.001, 0.000002);
    before = chip.now();
    delay_s(3);
    EXPECT_NEAR(chip.seconds(chip.now() - before), 3.0, 0.0001);
    // A delay clock that is not the crystal scales every wait by the ratio.
    delay_set_quartz(10);
    before = chip.now();
    delay_ms(100);
    EXPECT_NEAR(chip.seconds(chip.now() - before), 0.05, 0.00001);
}

TEST(Delay, DelaySecondsIsOneThousandMillisecondsPerSecond) {
    sim::Chip chip(sim::Part::PIC32MX220F032B, 20'000'000);
    delay_set_quartz(20);
    const sim::Cycles before = chip.now();
    delay_s(255);
    EXPECT_EQ(chip.count_now(), 10'000'000u) << "each second restarts the count";
    EXPECT_NEAR(chip.seconds(chip.now() - before), 255.0, 0.01);
}

TEST(Delay, StartsAtTwentyMegahertz) { EXPECT_EQ(delay_quartz_frequency_value, 20); }

}  // namespace
