// The data sheet edges of the SPI chips: what a chip takes when it samples on the edge where the
// master's output changes, what the master reads from a chip that has already moved on, and the
// fastest clock a chip takes. The chip's module masters a fixture chip that declares its edges.
#include <gtest/gtest.h>

#include <vector>

#include "pic32mx_hw.h"
#include "sim/board.h"
#include "sim/devices/bus_peers.h"
#include "sim/spi_bus.h"

namespace {

constexpr std::uint32_t SPI1CON = 0xBF805800, SPI1BUF = 0xBF805820, SPI1BRG = 0xBF805830, SPI1STAT = 0xBF805810;
constexpr std::uint32_t ON = 1u << 15, MSTEN = 1u << 5, CKP = 1u << 6, CKE = 1u << 8, SMP = 1u << 9;
constexpr std::uint32_t SPIBUSY = 1u << 11;
constexpr std::uint32_t ANSELA = 0xBF886000, ANSELB = 0xBF886100, SDI1R = 0xBF80FA84, RPB5R = 0xBF80FB40;

// Keeps what it took and answers a fixed stream of bytes.
class EdgeChip : public sim::SpiDevice {
public:
    EdgeChip(sim::Board& board, sim::SpiEdges edges, std::vector<std::uint8_t> answers)
        : SpiDevice(board, "CHIP", std::nullopt), answers_(std::move(answers)) {
        clocked(edges);
    }
    std::uint8_t exchange(std::uint8_t mosi, const sim::SpiClock&) override {
        got.push_back(mosi);
        return answers_[next_++ % answers_.size()];
    }
    bool next_output_bit() const override { return answers_[next_ % answers_.size()] & 0x80; }
    std::vector<std::uint8_t> got;

private:
    std::vector<std::uint8_t> answers_;
    std::size_t next_ = 0;
};

struct Exchange {
    std::vector<std::uint8_t> taken, read;
};

// A board whose module sends `bytes` in SPI mode `mode` to a chip with those edges answering
// `answers`: what the chip took and what the module read.
Exchange run(const sim::SpiEdges& edges, int mode, const std::vector<std::uint8_t>& bytes,
             const std::vector<std::uint8_t>& answers = {0x00}, bool smp = false, std::uint32_t brg = 2) {
    sim::Board board{sim::Part::PIC32MX220F032B, 20'000'000};
    board.set_time_budget(board.chip().cycles(1.0));
    auto& chip = board.spi(1).attach<EdgeChip>(edges, answers);
    hw::write32(ANSELA, 0);
    hw::write32(ANSELB, 0);
    hw::write32(SDI1R, 0);  // SDI1 from RA1
    hw::write32(RPB5R, 3);  // SDO1 on RB5
    hw::write32(SPI1BRG, brg);
    hw::write32(SPI1CON, ON | MSTEN | (mode >= 2 ? CKP : 0) | (mode == 0 || mode == 2 ? CKE : 0) | (smp ? SMP : 0));
    Exchange e;
    for (std::uint8_t b : bytes) {
        hw::write32(SPI1BUF, b);
        while (hw::read32(SPI1STAT) & SPIBUSY) {
        }
        e.read.push_back(static_cast<std::uint8_t>(hw::read32(SPI1BUF)));
    }
    e.taken = chip.got;
    return e;
}

using Bytes = std::vector<std::uint8_t>;

TEST(SpiEdges, AChipSamplingWhereTheMasterChangesTakesAWrongBit) {
    // With CKE = 0 the module changes its output on the edges that leave the idle level, and
    // shows a byte's first bit only there: a chip sampling on those edges takes the bit before.
    // 0xA5 then 0x3C after a line left low: 0x52 (0 and 1010010) and 0x9E (1 and 0011110).
    // With CKE = 1 it changes on the edges that return to idle, the first bit out before the
    // first edge: a chip sampling there takes the next bit, the last one twice: 0x4B
    // (1001011 and 1) and 0x78 (0111100 and 0).
    const struct {
        sim::SckEdge samples;
        int mode;
        Bytes taken;
    } cases[] = {
        {sim::SckEdge::rising, 0, {0xA5, 0x3C}},  {sim::SckEdge::rising, 1, {0x52, 0x9E}},
        {sim::SckEdge::rising, 2, {0x4B, 0x78}},  {sim::SckEdge::rising, 3, {0xA5, 0x3C}},
        {sim::SckEdge::falling, 0, {0x4B, 0x78}}, {sim::SckEdge::falling, 1, {0xA5, 0x3C}},
        {sim::SckEdge::falling, 2, {0xA5, 0x3C}}, {sim::SckEdge::falling, 3, {0x52, 0x9E}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run({c.samples, std::nullopt, 20e6}, c.mode, {0xA5, 0x3C}).taken, c.taken)
            << (c.samples == sim::SckEdge::rising ? "rising" : "falling") << " edge, mode " << c.mode;
}

TEST(SpiEdges, TheMasterReadsTheNextBitFromAChipThatHasMovedOn) {
    // A chip that changes its output on every falling edge, the first of the select too (as the
    // MAX6675 does), clocked in mode 3: falling edges leave the idle level, before the module
    // samples; the master never sees the first bit. A shift register waits for a bit in first.
    // Answers 0x81 0x40: the stream 1000 0001 0100 0000.
    const sim::SpiEdges counter{sim::SckEdge::rising, sim::SckEdge::falling, 20e6, true};
    const sim::SpiEdges shifter{sim::SckEdge::rising, sim::SckEdge::falling, 20e6, false};
    const struct {
        sim::SpiEdges edges;
        int mode;
        bool smp;
        Bytes read;
        const char* what;
    } cases[] = {
        {counter, 0, false, {0x81, 0x40}, "mode 0"},
        {counter, 1, false, {0x81, 0x40}, "mode 1: sampled on the changing edge, the bit before"},
        {counter, 3, false, {0x02, 0x81}, "mode 3: one bit early"},
        {shifter, 3, false, {0x81, 0x40}, "mode 3, a shift register"},
        {shifter, 1, true, {0x02, 0x81}, "mode 1 sampled at the end of the bit: one bit early"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.edges, c.mode, {0x00, 0x00}, {0x81, 0x40}, c.smp).read, c.read) << c.what;
}

TEST(SpiEdges, ASerialClockAboveTheChipsFastestStopsTheRun) {
    // Divisor 0 gives 10 MHz at 20 MHz, divisor 1 5 MHz; the chip takes up to 8 MHz.
    const sim::SpiEdges edges{sim::SckEdge::rising, std::nullopt, 8e6};
    EXPECT_EQ(run(edges, 0, {0x12}, {0x00}, false, 1).taken, Bytes{0x12});
    try {
        run(edges, 0, {0x12}, {0x00}, false, 0);
        ADD_FAILURE() << "no fault at 10 MHz";
    } catch (const sim::Stop& stop) {
        EXPECT_NE(stop.message.find("SCK at 10000000 Hz, above the 8000000 Hz the chip takes"), std::string::npos)
            << stop.message;
    }
}

TEST(SpiEdges, TheModuleAsSlaveTakesTheBitsOnItsOwnEdge) {
    // A peer master of the same kind changes its output on falling edges in modes 0 and 3, on
    // rising ones in modes 1 and 2; the module as slave samples on rising edges in its modes 0
    // and 3, on falling ones in 1 and 2. Where the two meet, the byte arrives one bit late
    // (the master's CKE = 0) or one bit early (CKE = 1): 0xA5 as 0x52 or 0x4B.
    constexpr std::uint8_t ok = 0xA5, late = 0x52, early = 0x4B;
    const std::uint8_t taken[4][4] = {
        // slave mode 0, 1, 2, 3
        {ok, early, early, ok},  // master mode 0
        {late, ok, ok, late},    // master mode 1
        {early, ok, ok, early},  // master mode 2
        {ok, late, late, ok},    // master mode 3
    };
    for (int master = 0; master < 4; ++master) {
        for (int slave = 0; slave < 4; ++slave) {
            sim::Board board{sim::Part::PIC32MX220F032B, 20'000'000};
            board.set_time_budget(board.chip().cycles(1.0));
            hw::write32(ANSELA, 0);
            hw::write32(ANSELB, 0);
            hw::write32(SDI1R, 0);
            auto& peer = board.add<sim::SpiMasterPeer>("MASTER", 1, master);
            hw::write32(SPI1CON, ON | (slave >= 2 ? CKP : 0) | (slave == 0 || slave == 2 ? CKE : 0));
            peer.send({0xA5});
            board.chip().clock().advance(2000);
            ASSERT_EQ(peer.exchanged().size(), 1u);
            EXPECT_EQ(hw::read32(SPI1BUF), taken[master][slave]) << "master mode " << master << ", slave mode " << slave;
        }
    }
}

}  // namespace
