// eeprom_demo on its board: one byte written and read back, the outcome on RA0 (read back as
// written) or RA1 (not), with the EEPROM healthy, missing, worn, slow or already programmed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/image_run.h"

namespace {

struct Outcome {
    bool ra0, ra1;
    double at;  // when the LED came on
};

// The state of both LEDs at the end of the run; each changes at most once.
Outcome shown(const sim::ImageRun& run) {
    const auto led1 = run.led("LED1"), led2 = run.led("LED2");
    EXPECT_LE(led1.size(), 2u) << run.text;
    EXPECT_LE(led2.size(), 2u) << run.text;
    const bool ra0 = led1.back().lit, ra1 = led2.back().lit;
    return {ra0, ra1, ra0 ? led1.back().seconds : ra1 ? led2.back().seconds : 0};
}

TEST(EepromDemo, WritesTheByteAndLightsRA0WhenItReadsBack) {
    const sim::ImageRun run = sim::run_image("eeprom_demo", {.time = "50ms", .script = {}});
    ASSERT_EQ(run.ended, "idle") << run.text;
    const Outcome o = shown(run);
    EXPECT_TRUE(o.ra0) << run.text;
    EXPECT_FALSE(o.ra1);
    // 10 ms of write cycle plus the two transactions (0.4 and 0.5 ms at the fixed divider).
    EXPECT_GT(o.at, 0.0105);
    EXPECT_LT(o.at, 0.0115);
    const auto written = run.lines("eeprom-write", "EEPROM");  // eeprom-write EEPROM at <s> address 0010 bytes AA
    ASSERT_EQ(written.size(), 1u) << run.text;
    EXPECT_EQ(written[0].at(5) + " " + written[0].at(7), "0010 AA");
    EXPECT_EQ(run.lines("eeprom-data", "EEPROM").at(0).at(3), "AA") << "cell 0x10 holds the byte";
    const auto bus = run.lines("i2c", "I2C2").at(0);  // i2c I2C2 frames 2 bytes 9 refused 0 collisions 0
    EXPECT_EQ(bus.at(3) + " " + bus.at(5) + " " + bus.at(7), "2 9 0") << "one write, one random read, nothing else";
}

// Failures show only as RA1; only the byte read back decides, not the statuses.
TEST(EepromDemo, AnythingButTheByteReadBackLightsRA1) {
    const struct Case {
        const char* what;
        std::vector<std::string> script;
        bool ra0;
    } cases[] = {
        {"no EEPROM", {"0ms I2C2 absent 0x50"}, false},
        {"a worn cell", {"0ms EEPROM stuck 0x10 3 0"}, false},
        {"a write cycle longer than the 10 ms waited", {"0ms EEPROM write-cycle 12ms"}, false},
        {"the write refused, the cell already holding 0xAA", {"0ms EEPROM load 0x10 AA", "0ms I2C2 nack 3"}, true},
        {"the write refused, the cell erased", {"0ms I2C2 nack 3"}, false},
    };
    for (const Case& c : cases) {
        const sim::ImageRun run = sim::run_image("eeprom_demo", {.time = "50ms", .script = c.script});
        ASSERT_EQ(run.ended, "idle") << c.what << "\n" << run.text;
        const Outcome o = shown(run);
        EXPECT_EQ(o.ra0, c.ra0) << c.what << "\n" << run.text;
        EXPECT_EQ(o.ra1, !c.ra0) << c.what;
        EXPECT_LT(o.at, 0.0115) << c.what;
    }
}

}  // namespace
