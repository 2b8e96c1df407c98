// The AD9833 model on its own: words framed by FSYNC (driven from outside the chip), the
// frequency and phase registers, what VOUT shows for each control setting, and the faults it
// reports.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "sim/devices/ad9833.h"
#include "sim/spi_bus.h"

namespace {

using Words = std::vector<std::uint16_t>;

// The clock rate is fixed at 20e6 / 6, about 3.33 MHz, so a test varies the SPI mode alone.
sim::SpiClock spi_mode(int mode) { return sim::SpiClock::of_mode(mode, 20e6 / 6); }

// GoogleTest builds a new fixture for each test, so registers, recorded words and the fault count
// start from power-up. Bytes go straight to the model through exchange(), with no firmware
// running.
class Ad9833Model : public ::testing::Test {
protected:
    // FSYNC must idle high, or the first frame() would have no falling edge to open it.
    void SetUp() override { board.pins().drive(fsync, sim::Drive::high); }
    // One FSYNC frame: low, the bytes of each word high first, high again.
    void frame(const Words& words, const sim::SpiClock& clock = spi_mode(2)) {
        board.pins().drive(fsync, sim::Drive::low);
        for (std::uint16_t w : words) {
            dds.exchange(static_cast<std::uint8_t>(w >> 8), clock);
            dds.exchange(static_cast<std::uint8_t>(w & 0xFF), clock);
        }
        board.pins().drive(fsync, sim::Drive::high);
    }
    // Gives each word its own FSYNC frame; use frame() to put several words inside one.
    void send(const Words& words) {
        for (std::uint16_t w : words) frame({w});
    }

    // Declaration order matters: dds is initialised from board and fsync, so both must come before
    // it.
    sim::Board board{sim::Part::PIC32MX220F032B, 20'000'000};
    sim::Pin fsync = sim::pin("RA0");
    sim::Ad9833& dds = board.spi(1).attach<sim::Ad9833>("DDS", fsync, 25e6);
};

TEST_F(Ad9833Model, PowersUpInResetWithEveryRegisterZero) {
    EXPECT_EQ(dds.output(), "reset");
    for (int n : {0, 1}) {
        EXPECT_EQ(dds.frequency_register(n), 0u);
        EXPECT_EQ(dds.phase_register(n), 0u);
    }
}

TEST_F(Ad9833Model, WithB28TwoWritesLoadOne28BitWordAfterTheSecond) {
    // 0x2000 sets B28. The prefix 0x4000 addresses FREQ0 and 0x8000 FREQ1, leaving 14 data bits in
    // each write, low half first.
    send({0x2000, 0x4000 | 0x1234});
    EXPECT_EQ(dds.frequency_register(0), 0u) << "the low half waits for the high half";
    send({0x4000 | 0x0ABC});
    EXPECT_EQ(dds.frequency_register(0), (0x0ABCu << 14) | 0x1234);
    send({0x8000 | 0x3FFF, 0x8000 | 0x3FFF});
    EXPECT_EQ(dds.frequency_register(1), 0x0FFFFFFFu);
    EXPECT_EQ(dds.frequency_register(0), (0x0ABCu << 14) | 0x1234);
}

TEST_F(Ad9833Model, WithoutB28EachWriteLoadsTheHalfThatHlbNames) {
    send({0x2000, 0x8000 | 0x1111, 0x8000 | 0x2222});  // FREQ1 = 0x2222 << 14 | 0x1111
    const struct {
        std::uint16_t control, write;
        std::uint32_t freq1;
    } cases[] = {
        {0x0000, 0x8000 | 0x3333, (0x2222u << 14) | 0x3333},  // HLB 0: bits 13-0
        {0x1000, 0x8000 | 0x0444, (0x0444u << 14) | 0x3333},  // HLB 1: bits 27-14
        {0x1000, 0x8000 | 0x0555, (0x0555u << 14) | 0x3333},
    };
    // The cases build on each other: each write replaces one half of FREQ1 and the expected value
    // keeps the other half from the step before, so they cannot be reordered.
    for (auto c : cases) {
        send({c.control, c.write});
        EXPECT_EQ(dds.frequency_register(1), c.freq1) << std::hex << "control 0x" << c.control << " write 0x" << c.write;
    }
}

TEST_F(Ad9833Model, PhaseWritesPickTheirRegisterByBit13AndIgnoreBit12) {
    send({0xC123, 0xE456});
    EXPECT_EQ(dds.phase_register(0), 0x123u);
    EXPECT_EQ(dds.phase_register(1), 0x456u);
    // 0xD789 has bit 12 set and bit 13 clear, so it still lands in PHASE0 and replaces 0x123.
    send({0xD789});
    EXPECT_EQ(dds.phase_register(0), 0x789u);
    send({0x0400});  // PSELECT
    // With PSELECT set the phase comes from PHASE1: 0x456 is 1110, and 1110 * 360 / 4096 is about
    // 97.56 degrees.
    EXPECT_NEAR(dds.phase_degrees(), 0x456 * 360.0 / 4096, 1e-9);
}

TEST_F(Ad9833Model, TheControlWordDecidesWhatVoutShows) {
    // The high half 0x0400 shifted left by 14 gives 2^24; over the 2^28 steps of a full cycle that
    // is 1/16 of the 25 MHz clock, 1562500 Hz.
    send({0x2000, 0x4000 | 0x0000, 0x4000 | 0x0400});  // FREQ0 = 2^24: 25 MHz / 16
    const double fout = 25e6 / 16;
    const struct {
        std::uint16_t control;
        const char* output;
        double hz;
    } cases[] = {
        {0x0000, "sine", fout},      {0x0002, "triangle", fout}, {0x0028, "square", fout},
        {0x0020, "square/2", fout / 2}, {0x0068, "square", fout},  // the square needs no DAC
        {0x0040, "off", fout},       {0x0080, "held", fout},     {0x0100, "reset", fout},
        {0x0800, "sine", 0.0},       // FREQ1, still 0
    };
    // frequency_hz() follows the selected register even while the output is off, held or in reset;
    // square/2 halves it, and 0x0800 selects the empty FREQ1.
    for (auto c : cases) {
        send({c.control});
        EXPECT_EQ(dds.output(), c.output) << std::hex << "control 0x" << c.control;
        EXPECT_NEAR(dds.frequency_hz(), c.hz, 1e-6) << std::hex << "control 0x" << c.control;
    }
    EXPECT_EQ(dds.faults().count(), 0u);
}

TEST_F(Ad9833Model, ResetHoldsTheOutputButClearsNoRegister) {
    send({0x2000, 0x4000 | 0x0001, 0x4000 | 0x0002, 0xC00F});
    send({0x0100});
    EXPECT_EQ(dds.output(), "reset");
    EXPECT_EQ(dds.frequency_register(0), (2u << 14) | 1u);
    EXPECT_EQ(dds.phase_register(0), 0x00Fu);
    send({0x0000});
    EXPECT_EQ(dds.output(), "sine");
}

TEST_F(Ad9833Model, SeveralWordsMayShareOneFsyncFrame) {
    // 0x2100 sets B28 and reset together, both halves of FREQ0 load while the output is held in
    // reset, and 0x2000 then releases it.
    frame({0x2100, 0x4000 | 0x0ABC, 0x4000 | 0x0001, 0x2000});
    EXPECT_EQ(dds.word_values(), (Words{0x2100, 0x4ABC, 0x4001, 0x2000}));
    EXPECT_EQ(dds.frequency_register(0), (1u << 14) | 0x0ABCu);
    EXPECT_EQ(dds.output(), "sine");
    EXPECT_EQ(dds.faults().count(), 0u);
}

TEST_F(Ad9833Model, FaultsAreCountedAndTheWordsAtFaultDropped) {
    // FSYNC rises after one byte: the half word is dropped, the next frame starts afresh.
    board.pins().drive(fsync, sim::Drive::low);
    dds.exchange(0x21, spi_mode(2));
    board.pins().drive(fsync, sim::Drive::high);
    send({0x0028});
    // Had the lone 0x21 been kept, the next frame's first byte 0x00 would have completed it as
    // 0x2100.
    EXPECT_EQ(dds.word_values(), Words{0x0028});
    EXPECT_EQ(dds.faults().count(), 1u);
    // Clocked in SPI mode 0, a word is not taken.
    frame({0x0002}, spi_mode(0));
    EXPECT_EQ(dds.control(), 0x0028);
    EXPECT_EQ(dds.word_values(), Words{0x0028});
    // A lower bound, so the test does not fix how many faults one wrongly clocked frame adds.
    EXPECT_GE(dds.faults().count(), 2u);
    // Reserved bits and MODE with OPBITEN are taken but reported; so are split 28-bit halves.
    const std::size_t before = dds.faults().count();
    send({0x0201, 0x0022, 0x2000, 0x4000, 0x8000});
    EXPECT_EQ(dds.control(), 0x2000);
    // One fault per cause: 0x0201 sets reserved bits, 0x0022 combines MODE with OPBITEN, and
    // 0x8000 follows 0x4000 where FREQ0's high half was due.
    EXPECT_EQ(dds.faults().count(), before + 3);
    std::ostringstream report;
    dds.report(report);
    EXPECT_NE(report.str().find("dds DDS fault "), std::string::npos) << report.str();
}

TEST_F(Ad9833Model, TheReportShowsTheOutputTheRegistersAndEveryWord) {
    // 0x6750 carries the low half 0x2750 and 0x43D3 the high half 0x03D3, giving 0x0F4E750 =
    // 16050000; times 25e6 / 2^28 that is 1494772.732 Hz.
    send({0x2000, 0x6750, 0x43D3});
    std::ostringstream report;
    dds.report(report);
    // The whole text is compared, so a change to the report's spacing, digit counts or line order
    // must be repeated here.
    EXPECT_EQ(report.str(),
              "dds DDS chip AD9833 mclk 25000000 words 3 faults 0\n"
              "dds DDS output sine frequency_hz 1494772.732 phase_deg 0.00 from FREQ0 PHASE0\n"
              "dds DDS registers control 0x2000 freq0 0x0F4E750 freq1 0x0000000 phase0 0x000 phase1 0x000\n"
              "dds DDS sent 2000 6750 43D3\n");
}

}  // namespace
