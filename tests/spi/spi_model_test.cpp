// The SPI model at register level: when the status bits change, overflow, what a slave shifts
// out, the pins, chip selects, and the modes the model does not cover.
#include <gtest/gtest.h>

#include <vector>

#include "pic32mx_hw.h"
#include "sim/board.h"
#include "sim/devices/bus_peers.h"
#include "sim/spi_bus.h"

namespace {

// Each test writes the SPI1 registers through hw::write32, lets simulated time pass with
// chip.clock().advance or by polling, then checks status bits, pin owners, and what the far end
// received. As master, SPI1 talks to an Inverter attached to the bus; as slave, it is clocked by a
// SpiMasterPeer. Waits are counted in cycles: a byte takes 16 x (BRG + 1), so 48 at the default
// BRG of 2, and each advance must outlast the bytes it waits for.
constexpr std::uint32_t SPI1CON = 0xBF805800, SPI1STAT = 0xBF805810, SPI1BUF = 0xBF805820, SPI1BRG = 0xBF805830;
constexpr std::uint32_t ON = 1u << 15, MSTEN = 1u << 5, CKP = 1u << 6, CKE = 1u << 8;
constexpr std::uint32_t SPIRBF = 1u << 0, SPITBF = 1u << 1, SPIROV = 1u << 6, SPIBUSY = 1u << 11;
constexpr std::uint32_t ANSELA = 0xBF886000, ANSELB = 0xBF886100, LATB = 0xBF886130, TRISB = 0xBF886110;
constexpr std::uint32_t SDI1R = 0xBF80FA84, RPB5R = 0xBF80FB40;

// Answers the complement of each byte it is sent.
class Inverter : public sim::SpiDevice {
public:
    // With std::nullopt as chip select the device is always selected; with a pin it takes part
    // only while that pin is low.
    Inverter(sim::Board& board, std::string name, std::optional<sim::Pin> chip_select)
        : SpiDevice(board, std::move(name), chip_select) {}
    std::uint8_t exchange(std::uint8_t mosi, const sim::SpiClock&) override {
        got.push_back(mosi);
        return static_cast<std::uint8_t>(~mosi);
    }
    std::vector<std::uint8_t> got;
};

class SpiModel : public ::testing::Test {
protected:
    void SetUp() override {
        // Bounds the polling loops: a SPIBUSY that never falls ends the test instead of hanging
        // it.
        board.set_time_budget(chip.cycles(1.0));
        // Both ports go digital first, because an analog SCK1 pin would keep the clock from a
        // slave.
        hw::write32(ANSELA, 0);
        hw::write32(ANSELB, 0);
        hw::write32(SDI1R, 0);  // SDI1 from RA1
        hw::write32(RPB5R, 3);  // SDO1 on RB5
    }
    // The divisor is written before ON, so the first byte already runs at the requested rate.
    // Extra SPI1CON bits, such as CKP, come in through con.
    void master(std::uint32_t con = 0, std::uint32_t brg = 2) {
        hw::write32(SPI1BRG, brg);
        hw::write32(SPI1CON, ON | MSTEN | con);
    }
    std::uint32_t stat() { return chip.peek(SPI1STAT); }

    // The board must stay declared before chip and bus, which are references initialised from it.
    sim::Board board{sim::Part::PIC32MX220F032B, 20'000'000};
    sim::Chip& chip = board.chip();
    sim::SpiBus& bus = board.spi(1);
};

TEST_F(SpiModel, BusyRisesInTheWritingAccessAndFallsOnlyAfterTheByteIsIn) {
    bus.attach<Inverter>("DEV", std::nullopt);
    master(0, 2);
    hw::write32(SPI1BUF, 0x5A);
    const sim::Cycles written = chip.now();
    std::vector<std::pair<sim::Cycles, std::uint32_t>> seen;
    std::uint32_t s;
    // Each read takes cycles, so the loop moves time forward by itself. The last sample is the
    // first with SPIBUSY clear, and it must already show SPIRBF.
    do {
        s = hw::read32(SPI1STAT);
        seen.emplace_back(chip.now(), s);
    } while (s & SPIBUSY);
    EXPECT_TRUE(seen.front().second & SPIBUSY) << "the very next read sees the transfer";
    for (const auto& [at, value] : seen)
        EXPECT_TRUE((value & SPIBUSY) || (value & SPIRBF)) << "SPIBUSY fell before SPIRBF rose, at cycle " << at;
    const sim::Cycles ended = seen.back().first - written;
    EXPECT_GE(ended, 48u) << "eight clocks of 2 x (BRG + 1) cycles";
    // The four cycles of slack cover the gap between the end of the transfer and the poll that
    // notices it.
    EXPECT_LE(ended, 52u);
    EXPECT_EQ(hw::read32(SPI1BUF), 0xA5u);
    EXPECT_FALSE(stat() & SPIRBF) << "reading SPI1BUF empties it";
}

TEST_F(SpiModel, AByteThatFindsTheBufferFullIsLostAndSpirovIsClearOnly) {
    bus.attach<Inverter>("DEV", std::nullopt);
    master();
    hw::write32(SPI1BUF, 0x0F);
    // 100 cycles outlast the 48 of the first byte, so the second write starts a new transfer while
    // the reply 0xF0 is still unread.
    chip.clock().advance(100);
    hw::write32(SPI1BUF, 0x33);
    chip.clock().advance(100);
    EXPECT_EQ(stat() & (SPIRBF | SPIROV), SPIRBF | SPIROV);
    hw::write32(SPI1STAT, SPIROV);  // writing 1 changes nothing
    EXPECT_TRUE(stat() & SPIROV);
    EXPECT_EQ(hw::read32(SPI1BUF), 0xF0u) << "the first byte stays, the second is lost";
    hw::write32(SPI1STAT, 0);
    EXPECT_FALSE(stat() & SPIROV);
}

TEST_F(SpiModel, AWriteDuringATransferWaitsInTheTransmitBuffer) {
    auto& dev = bus.attach<Inverter>("DEV", std::nullopt);
    master();
    hw::write32(SPI1BUF, 0x01);
    // Comes within the 48 cycles of the first byte, so 0x02 has to wait in the transmit buffer.
    hw::write32(SPI1BUF, 0x02);
    EXPECT_TRUE(stat() & SPITBF);
    hw::write32(SPI1BUF, 0x03);  // both buffers full: lost
    chip.clock().advance(200);
    EXPECT_EQ(dev.got, (std::vector<std::uint8_t>{0x01, 0x02}));
    // SPIROV is left out of the mask: no reply is read here, so the second one overflows.
    EXPECT_FALSE(stat() & (SPITBF | SPIBUSY));
}

TEST_F(SpiModel, ASlaveSendsWhatWasWrittenElseTheByteItReceivedLast) {
    auto& peer = board.add<sim::SpiMasterPeer>("MASTER", 1, 0);
    hw::write32(SPI1CON, ON | CKE);  // slave, mode 0
    hw::write32(SPI1BUF, 0x81);
    peer.send({0x10, 0x20});
    chip.clock().advance(2000);
    ASSERT_EQ(peer.exchanged().size(), 2u);
    EXPECT_EQ(peer.exchanged()[0].got, 0x81);
    // Nothing was written for the second byte, so the 0x10 just received goes back out. The
    // slave's own buffer also keeps 0x10, and 0x20 is lost.
    EXPECT_EQ(peer.exchanged()[1].got, 0x10) << "the shift register still holds the byte that came in";
    EXPECT_EQ(peer.exchanged()[0].slave_mode, 0);
    EXPECT_TRUE(stat() & SPIROV) << "the second byte found the first unread";
    EXPECT_EQ(hw::read32(SPI1BUF), 0x10u);
}

// SCK1 is RB14, an analog pin after reset: a slave that leaves it analog sees no clock, so it
// receives nothing and shifts nothing out.
TEST_F(SpiModel, ASlaveWhoseSckPinIsAnalogReceivesNoClock) {
    auto& peer = board.add<sim::SpiMasterPeer>("MASTER", 1, 0);
    hw::write32(SPI1CON, ON | CKE);  // slave, mode 0
    hw::write32(SPI1BUF, 0x81);
    hw::write32(ANSELB, 1u << 14);
    peer.send({0x10});
    chip.clock().advance(2000);
    // The peer logs its exchange even though the slave saw no clock, so the later successful one
    // is entry 1.
    ASSERT_EQ(peer.exchanged().size(), 1u);
    EXPECT_EQ(peer.exchanged()[0].got, 0x00) << "SDO keeps its level";
    EXPECT_EQ(stat() & (SPIRBF | SPIBUSY), 0u) << "nothing arrived";
    hw::write32(ANSELB, 0);
    peer.send({0x20});
    chip.clock().advance(2000);
    EXPECT_EQ(peer.exchanged()[1].got, 0x81) << "the byte written waited for a clock";
    EXPECT_TRUE(stat() & SPIRBF);
    EXPECT_EQ(hw::read32(SPI1BUF), 0x20u);
}

TEST_F(SpiModel, TheModuleDrivesSckAtItsIdleLevelAndSdoThroughPinSelect) {
    const sim::Pin sck = sim::pin("RB14"), sdo = sim::pin("RB5");
    master(CKP);
    EXPECT_EQ(board.pins().owner(sck), "SCK1");
    EXPECT_TRUE(board.pins().level(sck));
    // Offset 4 is the clear register: only CKP drops, the module stays on, and SCK follows to its
    // new idle level.
    hw::write32(SPI1CON + 4, CKP);
    EXPECT_FALSE(board.pins().level(sck));
    EXPECT_EQ(board.pins().owner(sdo), "SDO1");
    hw::write32(SPI1CON, 0);
    EXPECT_FALSE(board.pins().owner(sck).has_value());
    EXPECT_FALSE(board.pins().owner(sdo).has_value());

    // SDO mapped to no pin: the device's data line is not driven.
    auto& dev = bus.attach<Inverter>("DEV", std::nullopt);
    hw::write32(RPB5R, 0);
    master();
    hw::write32(SPI1BUF, 0x77);
    chip.clock().advance(100);
    // 0x77 was sent, but an undriven data line reads as zeros.
    EXPECT_EQ(dev.got, (std::vector<std::uint8_t>{0x00}));
}

TEST_F(SpiModel, ADeviceDeselectedInTheMiddleOfAByteGetsNothing) {
    const sim::Pin cs = sim::pin("RB13");
    auto& dev = bus.attach<Inverter>("DEV", cs);
    hw::write32(TRISB, 0);
    // RB13 is now an output driven low, which selects the device before the transfer starts.
    hw::write32(LATB, 0);
    master(0, 9);  // 160 cycles a byte
    hw::write32(SPI1BUF, 0x12);
    // At 20 cycles a clock, this stops two and a half clocks into the byte.
    chip.clock().advance(40);
    hw::write32(LATB, 1u << 13);
    chip.clock().advance(200);
    EXPECT_TRUE(dev.got.empty());
    // The transfer itself still runs to its end and is logged, with an empty device name.
    ASSERT_EQ(bus.log().size(), 1u);
    EXPECT_EQ(bus.log()[0].device, "");
}

TEST_F(SpiModel, TwoDevicesSelectedAtOnceStopTheRun) {
    bus.attach<Inverter>("A", std::nullopt);
    bus.attach<Inverter>("B", std::nullopt);
    master();
    hw::write32(SPI1BUF, 0x12);
    // The write only starts the transfer; the stop comes while time advances, so only the advance
    // is expected to throw.
    EXPECT_THROW(chip.clock().advance(100), sim::Stop);
}

TEST_F(SpiModel, ModesOutsideTheModelStopTheRun) {
    for (std::uint32_t bit : {1u << 10, 1u << 11, 1u << 16, 1u << 31, 1u << 7, 1u << 28}) {
        // Switches the module off before each case, so every bit is tried from the same state and
        // the refusal comes from the write that sets it.
        hw::write32(SPI1CON, 0);
        EXPECT_THROW(hw::write32(SPI1CON, ON | MSTEN | bit), sim::Stop) << std::hex << bit;
    }
}

TEST_F(SpiModel, OffTheModuleSendsNothingAndSwitchingOffAbandonsATransfer) {
    auto& dev = bus.attach<Inverter>("DEV", std::nullopt);
    hw::write32(SPI1BUF, 0x12);
    EXPECT_FALSE(stat() & SPIBUSY);
    // At BRG 255 a byte takes 4096 cycles, so the module is switched off long before 0x34 could
    // finish.
    master(0, 255);
    hw::write32(SPI1BUF, 0x34);
    hw::write32(SPI1CON, 0);
    EXPECT_FALSE(stat() & SPIBUSY);
    // Long enough for two such bytes, so neither the abandoned 0x34 nor the 0x12 written while off
    // can still turn up late.
    chip.clock().advance(10000);
    EXPECT_TRUE(dev.got.empty());
    EXPECT_FALSE(stat() & SPIRBF);
}

}  // namespace
