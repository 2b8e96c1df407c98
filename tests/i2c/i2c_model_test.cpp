// The I2C model at register level: how long each sequence takes for a divider, when the status
// bits change, requests refused while busy, collisions from the lines, the pins, and the slave.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "pic32mx_hw.h"
#include "sim/board.h"
#include "sim/devices/bus_peers.h"
#include "sim/devices/mcp7940.h"
#include "sim/devices/pcf8574.h"
#include "sim/devices/register_map.h"
#include "sim/i2c_bus.h"

namespace {

using namespace sim::i2c;
using sim::I2cCondition;
using sim::I2cLog;

constexpr std::uint32_t I2C1 = 0xBF805000, I2C2 = 0xBF805100;
constexpr std::uint32_t CON = 0x00, STAT = 0x10, ADD = 0x20, MSK = 0x30, BRG = 0x40, TRN = 0x50, RCV = 0x60;
// Offset of a register's set address: the ones written there set those bits and leave the others
// alone, so a sequence can be started without rewriting ON.
constexpr std::uint32_t SET = 8;
constexpr std::uint32_t SEN = 1u << 0, RSEN = 1u << 1, PEN = 1u << 2, RCEN = 1u << 3, ACKEN = 1u << 4, ON = 1u << 15;
constexpr std::uint32_t TBF = 1u << 0, RBF = 1u << 1, R_W = 1u << 2, S = 1u << 3, P = 1u << 4, D_A = 1u << 5,
                        I2COV = 1u << 6, IWCOL = 1u << 7, BCL = 1u << 10, TRSTAT = 1u << 14, ACKSTAT = 1u << 15;

class I2cModel : public ::testing::Test {
protected:
    // The budget of one simulated second bounds the loops that poll a bit; without it a bit that
    // never changes would hang the run.
    void SetUp() override { board.set_time_budget(chip.cycles(1.0)); }
    // Divider 96 at 20 MHz: half an SCL period is 98 cycles plus 2 of the pulse gobbler.
    void on(std::uint32_t base = I2C1) {
        // The divider is written before the module is switched on, so the first sequence already
        // runs at the intended speed.
        hw::write32(base + BRG, 96);
        hw::write32(base + CON, ON);
    }
    // Looks at a register without a bus access by the program: it takes no simulated time and does
    // not trigger what a read does, such as emptying I2CxRCV.
    std::uint32_t peek(std::uint32_t address) { return chip.peek(address); }
    // Cycles from now until (register & mask) reads `want`.
    sim::Cycles until(std::uint32_t address, std::uint32_t mask, std::uint32_t want) {
        // The poll uses real register reads, which cost time, so the result can be late by one
        // read of four cycles. The upper limits in the tests allow for that.
        const sim::Cycles from = chip.now();
        while ((hw::read32(address) & mask) != want) {
        }
        return chip.now() - from;
    }

    // The board must stay first: the two references below are taken from it, and members are
    // initialised in the order of their declaration.
    sim::Board board{sim::Part::PIC32MX220F032B, 20'000'000};
    sim::Chip& chip = board.chip();
    sim::I2cBus& bus = board.i2c(1);
};

TEST_F(I2cModel, EachSequenceLastsTheBitTimesItsDividerGives) {
    bus.attach<sim::I2cRegisterDevice>("DEV", 0x68);
    on();
    // Half an SCL period: divider 96 plus 2 is 98, and the pulse gobbler adds 2.
    const sim::Cycles half = 100;
    // The steps form one transaction, and each starts from the bus state the one before it left,
    // so their order matters. A data bit is two halves, so eight bits take 16 and the acknowledge
    // bit 2 more. The row with address 0 starts nothing: it goes on timing the byte already under
    // way, from the fall of TBF to the fall of TRSTAT.
    const struct {
        const char* what;
        std::uint32_t address, bits;  // written to start it
        std::uint32_t poll, mask;     // the bit that ends it
        sim::Cycles lasts;
    } steps[] = {
        {"START", I2C1 + CON + SET, SEN, I2C1 + CON, SEN, 2 * half},
        {"byte: TBF", I2C1 + TRN, 0xD0, I2C1 + STAT, TBF, 16 * half},
        {"byte: TRSTAT after the acknowledge bit", 0, 0, I2C1 + STAT, TRSTAT, 2 * half},
        {"repeated START", I2C1 + CON + SET, RSEN, I2C1 + CON, RSEN, 3 * half},
        {"address for reading", I2C1 + TRN, 0xD1, I2C1 + STAT, TRSTAT, 18 * half},
        {"receive", I2C1 + CON + SET, RCEN, I2C1 + CON, RCEN, 16 * half},
        {"acknowledge", I2C1 + CON + SET, ACKEN, I2C1 + CON, ACKEN, 2 * half},
        {"STOP", I2C1 + CON + SET, PEN, I2C1 + CON, PEN, 3 * half},
    };
    for (const auto& step : steps) {
        if (step.address) hw::write32(step.address, step.bits);
        // Without this check a bit that was never set would end the poll at once, and the step
        // would look like one that was merely too short.
        EXPECT_NE(peek(step.poll) & step.mask, 0u) << step.what << ": set within the access that starts it";
        const sim::Cycles took = until(step.poll, step.mask, 0);
        EXPECT_GE(took, step.lasts) << step.what;
        EXPECT_LE(took, step.lasts + 4) << step.what;
    }
    EXPECT_EQ(bus.log(), (I2cLog{start, write(0xD0, ack), restart, write(0xD1, ack), read(0x00, ack), stop}));
    // After a STOP, P is set and S is clear; the two show the last condition seen on the bus.
    EXPECT_EQ(peek(I2C1 + STAT) & (S | P), P);
}

TEST_F(I2cModel, AByteWrittenWhileBusyIsRefusedInThatSameAccess) {
    on();
    hw::write32(I2C1 + CON + SET, SEN);
    hw::write32(I2C1 + TRN, 0x12);
    // IWCOL without TBF means the byte was dropped and not queued, which is why 0x12 is missing
    // from the log at the end.
    EXPECT_EQ(peek(I2C1 + STAT) & (IWCOL | TBF), IWCOL) << "refused during START";
    until(I2C1 + CON, SEN, 0);
    // IWCOL stays set until software clears it, so it must go before the second refusal can be
    // seen.
    hw::write32(I2C1 + STAT, 0);
    hw::write32(I2C1 + TRN, 0x34);
    // The eight bits end after 1600 cycles and the acknowledge bit after 1800, so 1700 lies
    // between the two.
    chip.clock().advance(1700);  // TBF is down, TRSTAT still up
    hw::write32(I2C1 + TRN, 0x56);
    EXPECT_TRUE(peek(I2C1 + STAT) & IWCOL) << "refused until the acknowledge bit is over";
    until(I2C1 + STAT, TRSTAT, 0);
    // Of the three bytes written only 0x34 was sent, and with no device attached nobody
    // acknowledged it.
    EXPECT_EQ(bus.log(), (I2cLog{start, write(0x34, nack)}));
}

TEST_F(I2cModel, ASequenceAskedForWhileAByteIsInFlightIsNotTaken) {
    on();
    hw::write32(I2C1 + CON + SET, SEN);
    until(I2C1 + CON, SEN, 0);
    hw::write32(I2C1 + TRN, 0x34);
    hw::write32(I2C1 + CON + SET, PEN);
    EXPECT_FALSE(peek(I2C1 + CON) & PEN);
    until(I2C1 + STAT, TRSTAT, 0);
    // A STOP lasts 300 cycles, so one that had only been put off would be over and in the log by
    // now.
    chip.clock().advance(1000);
    EXPECT_EQ(bus.log(), (I2cLog{start, write(0x34, nack)})) << "no STOP";
}

// I2C2's pins RB2 and RB3 are analog after reset: their digital input buffers read 0, so the
// module finds the lines low and gives up its START.
TEST_F(I2cModel, LinesReadLowGiveABusCollisionAtStart) {
    sim::I2cBus& bus2 = board.i2c(2);
    on(I2C2);
    hw::write32(I2C2 + CON + SET, SEN);
    const sim::Cycles took = until(I2C2 + CON, SEN, 0);
    // A full START takes 200 cycles. This one ends after the first half period of 100, plus up to
    // four cycles for the poll.
    EXPECT_LE(took, 104u) << "the lines are sampled at the first edge";
    EXPECT_TRUE(peek(I2C2 + STAT) & BCL);
    EXPECT_EQ(bus2.log(), (I2cLog{collision(I2cCondition::start)}));

    // On I2C1, a line held low from outside.
    on();
    EXPECT_EQ(board.pins().owner(sim::pin("RB9")), "SDA1");
    // Another party on the board pulls SDA low, which an open-drain output can do nothing against,
    // so the START finds the line low as in the first half of the test.
    board.pins().drive(sim::pin("RB9"), sim::Drive::low);
    EXPECT_FALSE(board.pins().level(sim::pin("RB9"))) << "open drain: the module only lets go of the line";
    hw::write32(I2C1 + CON + SET, SEN);
    until(I2C1 + CON, SEN, 0);
    EXPECT_TRUE(peek(I2C1 + STAT) & BCL);
}

// After a byte the module holds the bus until its STOP. A new frame from there is a repeated
// START; a START over the frame left open is not described by the manual and stops the run.
TEST_F(I2cModel, AStartOverTheModulesOwnOpenFrameStopsTheRun) {
    bus.attach<sim::I2cRegisterDevice>("DEV", 0x68);
    on();
    const auto sequence = [&](std::uint32_t bit) {
        hw::write32(I2C1 + CON + SET, bit);
        until(I2C1 + CON, bit, 0);
    };
    const auto refused_address = [&] {
        sequence(SEN);
        hw::write32(I2C1 + TRN, 0xA0);  // nobody there
        until(I2C1 + STAT, TRSTAT, 0);
        EXPECT_TRUE(peek(I2C1 + STAT) & ACKSTAT);
    };
    // A collision at START gives the bus up: the next START is a frame of its own.
    bus.collide(I2cCondition::start);
    sequence(SEN);
    EXPECT_TRUE(peek(I2C1 + STAT) & BCL);
    refused_address();
    sequence(RSEN);
    sequence(PEN);
    refused_address();  // from the STOP the bus is idle: a START is fine
    EXPECT_THROW(hw::write32(I2C1 + CON + SET, SEN), sim::Stop) << "no STOP after the refused byte";
    EXPECT_EQ(bus.log(), (I2cLog{collision(I2cCondition::start), start, write(0xA0, nack), restart, stop, start,
                                 write(0xA0, nack)}));
}

TEST_F(I2cModel, AByteReceivedBeforeTheLastWasReadIsLostWithI2cov) {
    auto& dev = bus.attach<sim::I2cRegisterDevice>("DEV", 0x68);
    dev.reg(0) = 0x11;
    dev.reg(1) = 0x22;
    on();
    hw::write32(I2C1 + CON + SET, SEN);
    until(I2C1 + CON, SEN, 0);
    // Control byte 0xD1 is address 0x68 with the read bit. No register number was sent, so the
    // device begins at its register 0 and would give 0x11, then 0x22.
    hw::write32(I2C1 + TRN, 0xD1);
    until(I2C1 + STAT, TRSTAT, 0);
    hw::write32(I2C1 + CON + SET, RCEN);
    until(I2C1 + CON, RCEN, 0);
    EXPECT_EQ(peek(I2C1 + STAT) & (RBF | I2COV), RBF);
    // The acknowledge asks the device for another byte. I2CxRCV is left unread on purpose, so that
    // the second byte finds it full.
    hw::write32(I2C1 + CON + SET, ACKEN);
    until(I2C1 + CON, ACKEN, 0);
    hw::write32(I2C1 + CON + SET, RCEN);
    until(I2C1 + CON, RCEN, 0);
    EXPECT_EQ(peek(I2C1 + STAT) & (RBF | I2COV), RBF | I2COV);
    // The older byte survives the overflow; 0x22 is the one that is lost.
    EXPECT_EQ(hw::read32(I2C1 + RCV), 0x11u);
    EXPECT_FALSE(peek(I2C1 + STAT) & RBF) << "reading I2CxRCV empties it";
}

// SCL is the crystal (the peripheral clock) over 2 x (BRG + 2 + 104 ns of pulse gobbler): the
// report gives the rate each frame began at. A divider computed for a slower clock than the
// board's crystal runs the bus faster, and a device clocked above its datasheet's maximum
// stops the run: the PCF8574 is a 100 kHz part, the MCP7940 a 400 kHz one.
TEST(I2cBusRate, IsReportedAndADeviceClockedAboveItsMaximumStopsTheRun) {
    const struct {
        const char* what;
        std::uint32_t crystal_hz, brg;
        bool standard_mode_part;
        long rate_hz;  // 0: the run stops
    } cases[] = {
        {"fixed divider 96 at 20 MHz, PCF8574", 20'000'000, 96, true, 99920},
        {"fixed divider 96 at 32 MHz, PCF8574", 32'000'000, 96, true, 0},
        {"400 kHz for 20 MHz at 20 MHz, PCF8574", 20'000'000, 23, true, 0},
        {"400 kHz for 20 MHz at 20 MHz, MCP7940", 20'000'000, 23, false, 369276},
        {"400 kHz for 20 MHz at 32 MHz, MCP7940", 32'000'000, 23, false, 0},
        {"400 kHz for 32 MHz at 32 MHz, MCP7940", 32'000'000, 38, false, 369276},
    };
    for (const auto& c : cases) {
        sim::Board board{sim::Part::PIC32MX220F032B, c.crystal_hz};
        sim::I2cBus& bus = board.i2c(1);
        if (c.standard_mode_part) bus.attach<sim::Pcf8574>("U2");
        else bus.attach<sim::Mcp7940>();
        hw::write32(I2C1 + BRG, c.brg);
        hw::write32(I2C1 + CON, ON);
        const auto frame = [&] {
            hw::write32(I2C1 + CON + SET, SEN);
            while (hw::read32(I2C1 + CON) & SEN) {
            }
            hw::write32(I2C1 + CON + SET, PEN);
            while (hw::read32(I2C1 + CON) & PEN) {
            }
        };
        if (!c.rate_hz) {
            EXPECT_THROW(frame(), sim::Stop) << c.what;
            continue;
        }
        frame();
        frame();
        std::ostringstream report;
        bus.report(report);
        EXPECT_EQ(report.str(), "i2c I2C1 frames 2 bytes 0 refused 0 collisions 0 rate " + std::to_string(c.rate_hz) +
                                    " rate-frames 2\n")
            << c.what;
    }
}

TEST_F(I2cModel, OffTheModuleGivesThePinsBackAndForgetsItsStatus) {
    on();
    // The injected collision leaves BCL behind, so the check after switching off has a flag to see
    // cleared.
    bus.collide(I2cCondition::start);
    hw::write32(I2C1 + CON + SET, SEN);
    until(I2C1 + CON, SEN, 0);
    ASSERT_TRUE(peek(I2C1 + STAT) & BCL);
    hw::write32(I2C1 + CON, 0);
    EXPECT_EQ(peek(I2C1 + STAT), 0u);
    EXPECT_FALSE(board.pins().owner(sim::pin("RB8")).has_value());
    EXPECT_FALSE(board.pins().owner(sim::pin("RB9")).has_value());
}

TEST_F(I2cModel, AStartWhileAnotherMasterHoldsTheBusCollides) {
    bus.attach<sim::I2cSlaveRecorder>("SLAVE", 0x50);
    auto& master = board.add<sim::I2cMasterPeer>("MASTER", 1, 100e3);
    on();
    master.write({0xA0, 0x01, 0x02});
    // The other master's START is over after 200 cycles and its first byte takes 1800 more, so
    // 1000 cycles is in the middle of the control byte.
    chip.clock().advance(1000);
    hw::write32(I2C1 + CON + SET, SEN);
    until(I2C1 + CON, SEN, 0);
    EXPECT_TRUE(peek(I2C1 + STAT) & BCL);
    while (!master.idle()) chip.clock().advance(100);
    // The collision stands before 0xA0 because a byte is logged when it is complete. The other
    // master's frame goes through whole: the module gives up without disturbing the lines.
    EXPECT_EQ(bus.log(), (I2cLog{start, collision(I2cCondition::start), write(0xA0, ack), write(0x01, ack),
                                 write(0x02, ack), stop}));
}

// The module as slave: address match under I2CxMSK, and the flags through a frame.
TEST_F(I2cModel, TheSlaveAnswersItsAddressWhereTheMaskLetsItDiffer) {
    auto& master = board.add<sim::I2cMasterPeer>("MASTER", 1, 100e3);
    hw::write32(I2C1 + ADD, 0x53);
    on();
    // A bit set in the mask is left out of the comparison. The module's address is 0x53. Control
    // byte 0xA2 carries 0x51, which differs in bit 1 only, so mask 0x02 lets it in. 0xA0 carries
    // 0x50, which differs in bit 0 as well and stays refused.
    const struct {
        std::uint32_t mask;
        std::uint8_t control;
        bool answered;
    } cases[] = {{0, 0xA6, true}, {0, 0xA2, false}, {0x02, 0xA2, true}, {0x02, 0xA0, false}};
    // Each pass ends by reading I2CxRCV. An address byte left there would make the module refuse
    // the next one, whatever the mask.
    for (auto c : cases) {
        hw::write32(I2C1 + MSK, c.mask);
        master.write({c.control});
        while (!master.idle()) chip.clock().advance(100);
        EXPECT_EQ(master.sent().back().acknowledged.at(0), c.answered) << std::hex << int(c.control) << " mask " << c.mask;
        (void)hw::read32(I2C1 + RCV);
    }
}

// A byte that finds RBF set is lost and sets I2COV; one that finds only I2COV set still reaches
// I2CxRCV, but is refused.
TEST_F(I2cModel, TheSlaveLosesAByteWhileOneIsUnreadAndRefusesButKeepsOneWhileAnOverflowIsFlagged) {
    auto& master = board.add<sim::I2cMasterPeer>("MASTER", 1, 100e3);
    hw::write32(I2C1 + ADD, 0x53);
    on();
    // START ends 200 cycles in, each byte 1800 later, STOP 300 after the last byte.
    const sim::Cycles t0 = chip.now();
    master.write({0xA6, 0x01, 0x02});
    chip.clock().advance_to(t0 + 2100);
    EXPECT_EQ(peek(I2C1 + STAT) & (RBF | D_A | R_W | S | P), RBF | S) << "the address byte";
    EXPECT_EQ(hw::read32(I2C1 + RCV), 0xA6u);
    chip.clock().advance_to(t0 + 3900);
    EXPECT_EQ(peek(I2C1 + STAT) & (RBF | D_A), RBF | D_A) << "a data byte";
    chip.clock().advance_to(t0 + 6000);  // 0x02 finds 0x01 unread
    EXPECT_EQ(peek(I2C1 + STAT) & (I2COV | S | P), I2COV | P);
    EXPECT_EQ(master.sent().back().acknowledged, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(hw::read32(I2C1 + RCV), 0x01u) << "the byte that found RBF set is lost";

    master.write({0xA6});
    while (!master.idle()) chip.clock().advance(100);
    EXPECT_FALSE(master.sent().back().acknowledged.at(0)) << "I2COV still set: refused";
    EXPECT_EQ(peek(I2C1 + STAT) & (RBF | I2COV | D_A), RBF | I2COV) << "the address byte reached I2CxRCV";
    EXPECT_EQ(hw::read32(I2C1 + RCV), 0xA6u);
    hw::write32(I2C1 + STAT, 0);
    master.write({0xA6});
    while (!master.idle()) chip.clock().advance(100);
    EXPECT_TRUE(master.sent().back().acknowledged.at(0));
}

}  // namespace
