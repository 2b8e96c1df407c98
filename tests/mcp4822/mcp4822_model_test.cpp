// The MCP4822 model on its own: 16-bit commands framed by CS, the input and output registers, the
// two ways LDAC updates the outputs, the output voltage, and the faults it reports.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "sim/devices/mcp4822.h"
#include "sim/spi_bus.h"

namespace {

// Exercises the converter model without any driver: the tests act as the bus master, moving CS and
// LDAC by hand and passing bytes straight to the model with a 1 MHz clock of the chosen mode. A
// 16-bit word is taken into a channel's input register when CS rises, and a falling LDAC copies
// both input registers to the outputs. If LDAC is already low, the output changes at the CS edge
// itself. Malformed frames and short pulses are counted as faults, which the tests read back.
sim::SpiClock spi_mode(int mode) { return sim::SpiClock::of_mode(mode, 1e6); }

class Mcp4822Model : public ::testing::Test {
protected:
    // Both lines must idle high before the first frame: the model works on edges, and a low LDAC
    // would let commands through to the outputs at once.
    void SetUp() override {
        pins.drive(cs, sim::Drive::high);
        pins.drive(ldac, sim::Drive::high);
    }
    // Takes a list of any length, even an empty one, so that tests can build wrong frames as well;
    // the final rise of CS is what ends the command.
    void frame(const std::vector<std::uint8_t>& bytes, const sim::SpiClock& clock = spi_mode(0)) {
        pins.drive(cs, sim::Drive::low);
        for (std::uint8_t b : bytes) dac.exchange(b, clock);
        pins.drive(cs, sim::Drive::high);
    }
    void command(std::uint16_t word) { frame({static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)}); }
    void pulse_ldac(double seconds = 1e-3) {
        pins.drive(ldac, sim::Drive::low);
        // Simulated time has to pass between the two edges, as the model measures the pulse width
        // from it.
        board.chip().clock().advance(board.chip().cycles(seconds));
        pins.drive(ldac, sim::Drive::high);
    }

    sim::Board board{sim::Part::PIC32MX220F032B, 20'000'000};
    sim::Pins& pins = board.pins();
    sim::Pin cs = sim::pin("RB4"), ldac = sim::pin("RA0");
    // Uses cs and ldac, so it must stay below them. The last argument is the supply in volts,
    // which caps the output.
    sim::Mcp4822& dac = board.spi(2).attach<sim::Mcp4822>("DAC", cs, ldac, 3.3);
};

TEST_F(Mcp4822Model, PowersUpWithBothChannelsShutDownAtZero) {
    for (int channel : {0, 1}) {
        EXPECT_EQ(dac.output(channel), sim::Mcp4822::Channel{});
        EXPECT_FALSE(dac.volts(channel).has_value());
    }
}

TEST_F(Mcp4822Model, ACommandWaitsInTheInputRegisterUntilLdacFalls) {
    command(0x1708);  // A, gain 2, active, 1800
    EXPECT_EQ(dac.input(0), (sim::Mcp4822::Channel{1800, false, true}));
    EXPECT_FALSE(dac.volts(0).has_value());
    command(0xB400);  // B, gain 1, active, 1024
    pulse_ldac();
    // Gain 2 doubles the 2.048 V reference: 4.096 x 1800 / 4096 = 1.8 V. Channel B at gain 1 gives
    // 2.048 x 1024 / 4096 = 0.512 V, from the same latch.
    EXPECT_NEAR(*dac.volts(0), 1.8, 1e-12);
    EXPECT_NEAR(*dac.volts(1), 0.512, 1e-12);
    EXPECT_EQ(dac.latches(), 1u);
    ASSERT_EQ(dac.ldac_pulses().size(), 1u);
    EXPECT_EQ(dac.ldac_pulses()[0], board.chip().cycles(1e-3));
}

TEST_F(Mcp4822Model, WithLdacHeldLowTheOutputFollowsEachCommandAtCsRising) {
    pins.drive(ldac, sim::Drive::low);
    command(0x1000 | 2048);
    EXPECT_NEAR(*dac.volts(0), 2.048, 1e-12);
    // Bit 12 is clear, so the channel goes off although the value bits still hold 2048; volts() is
    // then empty, which differs from an active channel at 0 V.
    command(0x0000 | 2048);  // shut down
    EXPECT_FALSE(dac.volts(0).has_value());
}

TEST_F(Mcp4822Model, OutputVoltsFromTheReferenceAndGainUpToTheSupply) {
    const struct {
        std::uint16_t command;
        double volts;
    } cases[] = {
        {0x3000 | 4095, 2.048 * 4095 / 4096},  // gain 1, full scale
        {0x1000 | 1000, 2 * 2.048 * 1000 / 4096},
        {0x1000 | 4095, 3.3},                  // 4.094 V at gain 2, but the supply is 3.3 V
        {0x5000 | 100, 2 * 2.048 * 100 / 4096},  // bit 14 is ignored
        {0x3000, 0.0},
    };
    for (auto c : cases) {
        command(c.command);
        pulse_ldac();
        ASSERT_TRUE(dac.volts(0).has_value()) << std::hex << c.command;
        EXPECT_NEAR(*dac.volts(0), c.volts, 1e-12) << std::hex << c.command;
    }
}

TEST_F(Mcp4822Model, FramesOfOtherThan16BitsOrInAWrongModeAreIgnoredAndReported) {
    frame({0x17});
    frame({0x17, 0x08, 0x00});
    frame({0x17, 0x08}, spi_mode(1));
    frame({});  // CS pulsed without a clock: no command, no fault
    EXPECT_TRUE(dac.words().empty());
    EXPECT_EQ(dac.input(0), sim::Mcp4822::Channel{});
    EXPECT_EQ(dac.faults().count(), 5u);  // two lengths; two bytes in mode 1 and the word they made
    frame({0x17, 0x08}, spi_mode(3));
    EXPECT_EQ(dac.word_values(), std::vector<std::uint16_t>{0x1708}) << "mode 3 samples on rising edges too";
}

TEST_F(Mcp4822Model, AShortLdacPulseIsReported) {
    // At 20 MHz this is a single cycle and the next pulse is two; the count stays at 1 after the
    // second, so 100 ns is long enough.
    pulse_ldac(50e-9);
    EXPECT_EQ(dac.faults().count(), 1u);
    pulse_ldac(100e-9);
    EXPECT_EQ(dac.faults().count(), 1u);
}

TEST_F(Mcp4822Model, TheReportShowsBothOutputsAndEveryCommand) {
    // Only channel A is commanded, so the latch leaves B at its power-up state, and the report
    // prints it as off.
    command(0x1708);
    pulse_ldac();
    std::ostringstream report;
    dac.report(report);
    EXPECT_EQ(report.str(),
              "dac DAC chip MCP4822 commands 1 latches 1 ldac_low_us 1000.000 1000.000 faults 0\n"
              "dac DAC A 1.8000 V value 1800 gain 2\n"
              "dac DAC B off value 0 gain 2\n"
              "dac DAC sent 1708\n");
}

}  // namespace
