// The I2C and SPI master and slave examples on a bench of two boards, both real images, the
// master's I2C1 (SCL, SDA) or SPI1 (SCK, SDO to SDI) wired to the slave's: each single button on
// the master's board shows its code on the slave's LEDs (D0-D3 on RB0-RB3); two buttons show
// nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "led_number.h"
#include "sim/bench_run.h"

namespace {

using test::leds_as_number;

struct Pair {
    const char* wire;
    const char* master;
    const char* slave;
};
const Pair pairs[] = {{"i2c1", "i2c_master_demo", "i2c_slave_demo"}, {"spi1", "spi_master_demo", "spi_slave_demo"}};

// S1 to S4 (codes 1, 2, 4, 8) held one after the other, 2 ms each, 2 ms apart, from 2 ms on; then
// S1 and S3 together.
std::vector<std::string> one_button_after_the_other() {
    std::vector<std::string> script;
    for (int i = 0; i < 4; ++i) {
        script.push_back(std::to_string(2 + 4 * i) + "ms master.S" + std::to_string(i + 1) + " press");
        script.push_back(std::to_string(4 + 4 * i) + "ms master.S" + std::to_string(i + 1) + " release");
    }
    script.insert(script.end(), {"18ms master.S1 press", "18ms master.S3 press", "20ms master.S1 release",
                                 "20ms master.S3 release"});
    return script;
}

sim::BenchRun pair_bench(const Pair& p) {
    return sim::run_bench({.boards = {{"master", p.master}, {"slave", p.slave}},
                           .wires = {std::string(p.wire) + " master slave"},
                           .time = "24ms",
                           .script = one_button_after_the_other()});
}

double last_change(const sim::ImageRun& run) {
    double last = 0;
    for (int bit = 0; bit < 4; ++bit)
        for (const auto& c : run.led("D" + std::to_string(bit))) last = std::max(last, c.seconds);
    return last;
}

TEST(BusBench, EachSingleButtonShowsItsCodeOnTheSlaveAndTwoButtonsShowNothing) {
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.wire);
        const sim::BenchRun run = pair_bench(p);
        ASSERT_EQ(run.exit_code, 0) << run.text;
        const sim::ImageRun& slave = run.board("slave");
        ASSERT_EQ(slave.ended, "time budget") << run.text;
        EXPECT_EQ(leds_as_number(slave, 0.0019), 0);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(leds_as_number(slave, 0.0039 + 0.004 * i), 1 << i) << "S" << i + 1;
        EXPECT_LT(last_change(slave), 0.0145) << "S1 and S3 together send nothing\n" << slave.text;
        EXPECT_EQ(leds_as_number(slave, 0.0239), 8);
    }
}

// The slave's own hardware acknowledges: the master's bus sees every byte taken, and a slave
// board whose I2C1 module is off leaves every byte refused.
TEST(BusBench, TheSlavesHardwareAcknowledgesAndABoardWithNoSlaveRefusesEveryByte) {
    const sim::BenchRun run = pair_bench(pairs[0]);
    const auto bus = run.board("master").lines("i2c", "I2C1").at(0);  // i2c I2C1 frames <n> bytes <n> refused <n> ...
    EXPECT_GT(std::stoi(bus.at(3)), 30) << run.text;
    EXPECT_EQ(bus.at(7), "0") << "refused";

    // The same master against a board whose I2C1 is wired but whose image is no slave.
    const sim::BenchRun none = sim::run_bench({.boards = {{"master", "i2c_master_demo"}, {"slave", "spi_slave_demo"}},
                                               .wires = {"i2c1 master slave"},
                                               .time = "4ms",
                                               .script = {"1ms master.S2 press"}});
    ASSERT_EQ(none.exit_code, 0) << none.text;
    const auto refused = none.board("master").lines("i2c", "I2C1").at(0);
    EXPECT_GT(std::stoi(refused.at(3)), 5) << none.text;
    EXPECT_EQ(refused.at(5), refused.at(7)) << "every byte refused";
}

// The bench file names the boards and the wire; the command line adds to it.
TEST(BusBench, ABenchFileSetsUpThePair) {
    const sim::BenchRun run = sim::run_bench({.file = NORVO_SOURCE_DIR "/sim/bench/spi_pair.bench",
                                              .boards = {},
                                              .wires = {},
                                              .time = "6ms",
                                              .script = {"2ms master.S4 press", "4ms master.S4 release"}});
    ASSERT_EQ(run.exit_code, 0) << run.text;
    EXPECT_EQ(leds_as_number(run.board("slave"), 0.0059), 8) << run.text;
}

TEST(BusBench, TheI2cPairGivesTheSameResultEveryTime) {
    EXPECT_EQ(pair_bench(pairs[0]).text, pair_bench(pairs[0]).text);
}

}  // namespace
