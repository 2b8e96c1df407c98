// The port-expander examples on their boards: the LEDs on the expanders' pins after the one-shot
// set-ups, and the keys on the PCF8574 lighting port A.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/image_run.h"

namespace {

// Which of LED1..LED8 are lit at the end of the run, LED1 in bit 0.
int lit_leds(const sim::ImageRun& run) {
    int lit = 0;
    for (int i = 0; i < 8; ++i) {
        const auto trace = run.led("LED" + std::to_string(i + 1));
        EXPECT_FALSE(trace.empty()) << run.text;
        if (!trace.empty() && trace.back().lit) lit |= 1 << i;
    }
    return lit;
}

// "i2c I2C2 frames <n> bytes <n> refused <n> collisions <n>": frames, bytes, refused.
std::vector<int> bus_counts(const sim::ImageRun& run) {
    const auto bus = run.lines("i2c", "I2C2").at(0);
    return {std::stoi(bus.at(3)), std::stoi(bus.at(5)), std::stoi(bus.at(7))};
}

TEST(ExpanderLedsDemo, LightsTheLedsOnGP0GP2GP4AndGP6Once) {
    const sim::ImageRun run = sim::run_image("expander_leds_demo", {.time = "100ms", .script = {}});
    ASSERT_EQ(run.ended, "idle") << run.text;
    EXPECT_EQ(lit_leds(run), 0x55) << run.text;
    for (int i = 0; i < 8; i += 2) EXPECT_LT(run.led("LED" + std::to_string(i + 1)).back().seconds, 0.001);
    EXPECT_EQ(bus_counts(run), (std::vector<int>{2, 6, 0})) << "IODIR, then GPIO, and nothing after";
    const auto regs = run.lines("mcp23008", "U2").at(0);  // mcp23008 U2 IODIR 00 ... GPIO 55 OLAT 55
    EXPECT_EQ(regs.at(3), "00") << "IODIR: all outputs";
    EXPECT_EQ(regs.at(23), "55") << "OLAT";
}

// The LEDs hang from the supply (the chip sinks their current): lit where the pin is low.
TEST(Pcf8574LedsDemo, DrivesP4ToP7LowAndLeavesP0ToP3High) {
    const sim::ImageRun run = sim::run_image("pcf8574_leds_demo", {.time = "100ms", .script = {}});
    ASSERT_EQ(run.ended, "idle") << run.text;
    const auto pins = run.lines("pins", "U2").at(0);  // pins U2 P0 1 P1 1 ...
    std::string levels;
    for (int i = 0; i < 8; ++i) levels += pins.at(3 + 2 * i);
    EXPECT_EQ(levels, "11110000") << "P0 first";
    EXPECT_EQ(lit_leds(run), 0xF0);
    EXPECT_EQ(bus_counts(run), (std::vector<int>{1, 2, 0}));
}

// Port A (RA0, RA1, RA4) lit from shortly after a key goes down to shortly after it comes up:
// the reads run back to back, one every 0.2 ms or so.
TEST(Pcf8574KeysLedsDemo, AnyKeyDownLightsPortA) {
    std::vector<std::string> script;
    for (int k = 1; k <= 8; ++k) {
        script.push_back(std::to_string(2 * k) + "ms K" + std::to_string(k) + " press");
        script.push_back(std::to_string(2 * k + 1) + "ms K" + std::to_string(k) + " release");
    }
    script.insert(script.end(), {"20ms K1 press", "21ms K8 press", "22ms K1 release", "23ms K8 release"});
    const sim::ImageRun run = sim::run_image("pcf8574_keys_leds_demo", {.time = "25ms", .script = script});
    ASSERT_EQ(run.ended, "time budget") << run.text;
    for (const char* led : {"LED1", "LED2", "LED5"}) {
        const auto t = run.led(led);
        ASSERT_EQ(t.size(), 1u + 2 * 9) << led << "\n" << run.text;  // off at reset, then on and off per key and once more
        EXPECT_FALSE(t[0].lit);
        for (int k = 0; k < 9; ++k) {
            const double down = k < 8 ? 0.002 * (k + 1) : 0.020, up = k < 8 ? down + 0.001 : 0.023;
            EXPECT_TRUE(t[1 + 2 * k].lit);
            EXPECT_NEAR(t[1 + 2 * k].seconds, down + 0.00025, 0.00025) << led << " key " << k + 1;
            EXPECT_FALSE(t[2 + 2 * k].lit);
            EXPECT_NEAR(t[2 + 2 * k].seconds, up + 0.00025, 0.00025) << led << " key " << k + 1;
        }
    }
    const std::vector<int> bus = bus_counts(run);
    EXPECT_GT(bus[0], 110) << "back-to-back reads";
    EXPECT_EQ(bus[2], 0);
}

// Without an answer the reads fail, data keeps its last value, and so do the LEDs.
TEST(Pcf8574KeysLedsDemo, WhileTheExpanderDoesNotAnswerTheLedsKeepTheirState) {
    const sim::ImageRun run = sim::run_image(
        "pcf8574_keys_leds_demo",
        {.time = "12ms", .script = {"2ms K4 press", "4ms I2C2 absent 0x20", "6ms K4 release", "8ms I2C2 present 0x20"}});
    ASSERT_EQ(run.ended, "time budget") << run.text;
    const auto t = run.led("LED1");
    ASSERT_EQ(t.size(), 3u) << run.text;
    EXPECT_NEAR(t[1].seconds, 0.002, 0.0005);
    EXPECT_FALSE(t[2].lit);
    EXPECT_NEAR(t[2].seconds, 0.008, 0.0005) << "off only once the expander answers again";
}

}  // namespace
