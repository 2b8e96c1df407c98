// The MCP4822 driver against the chip's model on SPI2, chip select RB4, LDAC RA0: the commands
// it sends, its latch pulses and the output voltages they give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mcp4822.h"
#include "sim/devices/mcp4822.h"
#include "spi_word_board.h"

namespace {

using Words = std::vector<std::uint16_t>;

// Checks the driver at two levels: the 16-bit commands it sends, and the outputs the model gives
// once LDAC has latched them. Most tests call start() first, so that sent() holds only their own
// commands.
class Mcp4822Driver : public test::SpiWordBoard<sim::Mcp4822> {
protected:
    Mcp4822Driver() : SpiWordBoard(2, "DAC", sim::pin("RB4"), sim::pin("RA0"), 5.0) {}
    // Initializing also zeroes the driver's gain and power settings, which would otherwise carry
    // over from an earlier test or loop round.
    void start() {
        MCP4822_initialize(9);
        mark_words();
    }

    sim::Mcp4822& dac = model;
};

TEST_F(Mcp4822Driver, InitializeShutsBothChannelsDownAtZeroEachWithItsOwnLatch) {
    MCP4822_initialize(9);
    // Bit 15 picks the channel, and bit 12 clear shuts it down, so these words are zero for
    // channel A and then for channel B.
    EXPECT_EQ(dac.word_values(), (Words{0x0000, 0x8000})) << sim::hex_words(dac.word_values());
    ASSERT_EQ(dac.ldac_pulses().size(), 2u);
    // Each command is latched before the next one goes out.
    EXPECT_LT(dac.words()[0].at, dac.words()[1].at - dac.ldac_pulses()[0]);
    for (int channel : {0, 1}) EXPECT_FALSE(dac.volts(channel).has_value()) << "shut down";
    for (const sim::SpiTransfer& t : board.spi(2).log()) {
        EXPECT_EQ(t.mode, 0);
        EXPECT_NEAR(t.hz, 1e6, 1) << "divisor 9 at 20 MHz";
    }
    EXPECT_TRUE(board.pins().level(sim::pin("RB4"))) << "CS idles high";
    EXPECT_TRUE(board.pins().level(sim::pin("RA0"))) << "LDAC idles high";
    // The OR is zero only if all four settings are zero.
    EXPECT_EQ(gain_value_DAC_A_MCP4822 | gain_value_DAC_B_MCP4822 | power_mode_DAC_A_MCP4822 | power_mode_DAC_B_MCP4822, 0);
}

TEST_F(Mcp4822Driver, SetAmplitudeSendsTheCommandHighByteFirstAndLatchesItForAMillisecond) {
    start();
    // This only stores the settings; they go out with the next value.
    MCP4822_set_options(0, 0x10, 0);
    board.spi(2).clear_log();
    MCP4822_set_amplitude(1800, 0);
    // 1800 is 0x708, and the power setting 0x10 becomes 0x1000 in the command, giving 0x1708.
    EXPECT_EQ(board.spi(2).sent(), (std::vector<std::uint8_t>{0x17, 0x08}));
    // Two pulses come from the initialization and one from the new amplitude.
    ASSERT_EQ(dac.ldac_pulses().size(), 3u);
    const double low = board.chip().seconds(dac.ldac_pulses().back());
    EXPECT_GE(low, 1e-3);
    EXPECT_LT(low, 1.01e-3);
    ASSERT_TRUE(dac.volts(0).has_value());
    EXPECT_NEAR(*dac.volts(0), 1.8, 1e-9) << "2 x 2.048 V x 1800 / 4096";
    EXPECT_FALSE(dac.volts(1).has_value());
}

// The channel, gain and power bytes form the command's high bits: 0x80, 0x20 and 0x10 with 4095
// give 0x8000 + 0x2000 + 0x1000 + 0x0FFF = 0xBFFF. The value keeps 12 bits, so 4096 goes out as 0.
TEST_F(Mcp4822Driver, SetValueLoadsTheChannelsInputRegisterWithItsSettingsAndWaitsForALatch) {
    const struct {
        __u_int16 value;
        __u_int8 channel, gain, power;
        std::uint16_t command;
    } cases[] = {
        {1800, 0x00, 0x00, 0x10, 0x1708},
        {4095, 0x80, 0x20, 0x10, 0xBFFF},
        {0x0ABC, 0x80, 0x00, 0x00, 0x8ABC},  // shut down
        {0x1234, 0x00, 0x20, 0x10, 0x3234},  // bits above 11 are lost
        {4096, 0x00, 0x00, 0x10, 0x1000},
    };
    for (auto c : cases) {
        // Each round starts again, so sent() holds one command and the channel is shut down at
        // zero before it.
        start();
        const sim::Mcp4822::Channel output_before = dac.output(c.channel ? 1 : 0);
        MCP4822_set_options(c.gain, c.power, c.channel);
        MCP4822_set_value(c.value, c.channel);
        EXPECT_EQ(sent(), Words{c.command}) << "value " << c.value << " channel " << int{c.channel} << ": " << sim::hex_words(sent());
        EXPECT_EQ(dac.output(c.channel ? 1 : 0), output_before) << "no output change before the latch";
        MCP4822_latch_pulse();
        EXPECT_EQ(dac.output(c.channel ? 1 : 0).value, c.command & 0x0FFF);
    }
}

// Only 0 and 0x80 name a channel. The whole byte counts: 0x81 is refused although its top bit is
// set.
TEST_F(Mcp4822Driver, OtherChannelValuesSendAndChangeNothing) {
    start();
    MCP4822_set_options(0x20, 0x10, 0x40);
    MCP4822_set_options(0x20, 0x10, 0x01);
    EXPECT_EQ(gain_value_DAC_A_MCP4822 | gain_value_DAC_B_MCP4822 | power_mode_DAC_A_MCP4822 | power_mode_DAC_B_MCP4822, 0);
    for (__u_int8 channel : {0x40, 0x01, 0x81, 0xFF}) MCP4822_set_value(0x0123, channel);
    EXPECT_EQ(sent(), Words{}) << "ORed into the command they would change the value, gain or shutdown bits: " << sim::hex_words(sent());
}

// The gain is masked with 0x20 and the power with 0x10: 0xA0 and 0xFF leave 0x20 and 0x10, so the
// value 5 goes out as 0x3005.
TEST_F(Mcp4822Driver, OnlyTheGainAndShutdownBitsOfTheSettingsReachTheCommand) {
    start();
    MCP4822_set_options(0xA0, 0xFF, 0);  // the channel bit and value bits set as well
    MCP4822_set_value(5, 0);
    MCP4822_set_options(0x00, 0x1F, 0x80);
    MCP4822_set_value(5, 0x80);
    EXPECT_EQ(sent(), (Words{0x3005, 0x9005})) << sim::hex_words(sent());
}

// Values wait in the input registers until LDAC pulses, so one pulse changes both outputs
// together.
TEST_F(Mcp4822Driver, BothChannelsGoOutWithOneLatch) {
    start();
    MCP4822_set_options(0, 0x10, 0);
    MCP4822_set_options(0x20, 0x10, 0x80);
    MCP4822_set_value(1000, 0);
    MCP4822_set_value(3000, 0x80);
    EXPECT_FALSE(dac.volts(0).has_value());
    MCP4822_latch_pulse();
    // Gain 0 doubles the reference, making a step 1 mV and this output 1.0 V; gain 0x20 does not,
    // so channel B gets 0.5 mV a step and 1.5 V.
    EXPECT_NEAR(*dac.volts(0), 2 * 2.048 * 1000 / 4096, 1e-9);
    EXPECT_NEAR(*dac.volts(1), 2.048 * 3000 / 4096, 1e-9);
}

}  // namespace
