// The UART model driven through raw register accesses at the datasheet addresses, with a serial
// peer on its pins: transmit FIFO and shift register, bit times, receive FIFO, overrun, framing
// errors, and the pins the UART takes through pin select.
#include <gtest/gtest.h>

#include "line_probe.h"
#include "pic32mx_hw.h"
#include "sim/serial_peer.h"
#include "sim/uart.h"

namespace {

using sim::Cycles;

// UART1 and the registers around it, from the PIC32MX1xx/2xx memory map.
constexpr uint32_t U1MODE = 0xBF806000, U1STA = 0xBF806010, U1TXREG = 0xBF806020, U1RXREG = 0xBF806030,
                   U1BRG = 0xBF806040, CLR = 0x4, SET = 0x8;
constexpr uint32_t ANSELB = 0xBF886100, RPB15R = 0xBF80FB2C + 4 * 15, U1RXR = 0xBF80FA50;
constexpr uint32_t ON = 1u << 15, BRGH = 1u << 3, PDSEL_EVEN = 1u << 1;
constexpr uint32_t URXDA = 1u << 0, OERR = 1u << 1, FERR = 1u << 2, RIDLE = 1u << 4, TRMT = 1u << 8, UTXBF = 1u << 9,
                   UTXEN = 1u << 10, URXEN = 1u << 12, UTXINV = 1u << 13;

constexpr uint32_t brg = 64;  // 20 MHz / (16 x 65): 19231 baud, 1040 cycles a bit
constexpr Cycles bit = 16 * (brg + 1);

class UartModel : public ::testing::Test {
protected:
    sim::Board board{sim::Part::PIC32MX150F128D, 20'000'000};
    sim::Chip& chip = board.chip();
    sim::SerialPeer& peer = board.add<sim::SerialPeer>("PC", 20e6 / bit, sim::pin("RB15"), sim::pin("RB13"));
    test::LineProbe tx{board, sim::pin("RB15")};

    void SetUp() override {
        hw::write32(ANSELB, 0);  // RB13 (AN11) and RB15 (AN9) digital
        hw::write32(RPB15R, 1);  // U1TX on RB15
        hw::write32(U1RXR, 3);   // U1RX from RB13
        hw::write32(U1BRG, brg);
        hw::write32(U1STA, URXEN | UTXEN);
        hw::write32(U1MODE, ON);
    }
    uint32_t sta() const { return chip.peek(U1STA); }
    void wait(Cycles cycles) { chip.clock().advance(cycles); }
    void wait_frames(int frames) { wait(static_cast<Cycles>(frames) * 10 * bit + bit); }
    std::vector<uint8_t> values(const std::vector<sim::SerialByte>& bytes) {
        std::vector<uint8_t> v;
        for (const auto& b : bytes) v.push_back(b.value);
        return v;
    }
};

TEST_F(UartModel, TransmitFifoQueuesEightBehindTheShiftRegisterAndTrmtClearsOnTheWrite) {
    ASSERT_TRUE(sta() & TRMT);
    hw::write32(U1TXREG, 'a');
    EXPECT_FALSE(sta() & TRMT) << "TRMT must drop in the access that writes UxTXREG";
    const Cycles first_start = chip.now();
    for (char c = 'b'; c <= 'i'; ++c) {
        EXPECT_FALSE(sta() & UTXBF) << "before " << c;
        hw::write32(U1TXREG, static_cast<uint32_t>(c));
    }
    EXPECT_TRUE(sta() & UTXBF) << "one byte in the shift register and eight in the FIFO";
    hw::write32(U1TXREG, 'z');  // lost: the FIFO is full
    EXPECT_EQ(chip.get<sim::UartModel>(1).transmit_fifo_count(), 8u);

    while (!(hw::read32(U1STA) & TRMT)) {
    }
    EXPECT_GE(chip.now(), first_start + 90 * bit) << "TRMT only after the ninth stop bit";
    EXPECT_LE(chip.now(), first_start + 90 * bit + 8);
    wait(bit);
    EXPECT_EQ(values(peer.received()), (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}));
    for (std::size_t i = 1; i < peer.received().size(); ++i)
        EXPECT_EQ(peer.received()[i].at - peer.received()[i - 1].at, 10 * bit) << "frames back to back, byte " << i;
    for (const auto& b : peer.received()) EXPECT_FALSE(b.framing_error);
}

TEST_F(UartModel, BitTimeIsSixteenOrFourClocksPerUxBrgStep) {
    const struct {
        uint32_t brg;
        bool brgh;
        double cycles;
    } cases[] = {{64, false, 1040}, {64, true, 260}, {0, false, 16}, {0, true, 4}, {129, false, 2080}, {2082, true, 8332}};
    for (const auto& c : cases) {
        hw::write32(U1MODE, 0);
        hw::write32(U1BRG, c.brg);
        hw::write32(U1MODE, ON | (c.brgh ? BRGH : 0));
        peer.set_baud(20e6 / c.cycles);
        hw::write32(U1TXREG, 0x55);
        wait(11 * static_cast<Cycles>(c.cycles));
        EXPECT_DOUBLE_EQ(tx.bit_cycles_of_0x55(), c.cycles) << "UxBRG " << c.brg << " BRGH " << c.brgh;
        ASSERT_FALSE(peer.received().empty());
        EXPECT_EQ(peer.received().back().value, 0x55);
    }
}

TEST_F(UartModel, ReceiveFifoHoldsEightThenOverrunStopsReceptionUntilCleared) {
    EXPECT_TRUE(sta() & RIDLE);
    peer.send({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    wait(bit);
    EXPECT_FALSE(sta() & RIDLE) << "a frame is coming in";
    wait_frames(10);
    EXPECT_TRUE(sta() & URXDA);
    EXPECT_TRUE(sta() & OERR) << "the ninth frame ended with the FIFO full";
    EXPECT_EQ(chip.get<sim::UartModel>(1).receive_fifo_count(), 8u);

    // While OERR is set nothing more comes in, but what the FIFO holds is still read out in order.
    peer.send({0x42});
    wait_frames(1);
    for (uint32_t expected = 0; expected < 8; ++expected) {
        EXPECT_TRUE(hw::read32(U1STA) & URXDA);
        EXPECT_EQ(hw::read32(U1RXREG), expected);
    }
    EXPECT_FALSE(sta() & URXDA);
    EXPECT_TRUE(sta() & OERR) << "reading does not clear the overrun";
    peer.send({0x43});
    wait_frames(1);
    EXPECT_FALSE(sta() & URXDA) << "still stopped";

    hw::write32(U1STA + CLR, OERR);
    EXPECT_FALSE(sta() & OERR);
    peer.send({0x44});
    wait_frames(1);
    EXPECT_TRUE(sta() & URXDA);
    EXPECT_EQ(hw::read32(U1RXREG), 0x44u);
    EXPECT_FALSE(sta() & URXDA);
}

TEST_F(UartModel, ClearingOverrunEmptiesTheFifo) {
    peer.send(std::vector<uint8_t>(9, 0x11));
    wait_frames(9);
    ASSERT_TRUE(sta() & OERR);
    hw::write32(U1STA, URXEN | UTXEN);  // a whole-register write of 0 to OERR clears it too
    EXPECT_FALSE(sta() & (OERR | URXDA));
    EXPECT_EQ(chip.get<sim::UartModel>(1).receive_fifo_count(), 0u);
}

TEST_F(UartModel, FramingErrorMarksTheByteWithAZeroStopBit) {
    peer.send_break(chip.cycles(0.002));
    peer.send({0x41});
    wait(chip.cycles(0.002) + 12 * bit);
    EXPECT_TRUE(sta() & URXDA);
    EXPECT_TRUE(sta() & FERR) << "a break reads as 0x00 without a stop bit";
    EXPECT_EQ(hw::read32(U1RXREG), 0x00u);
    EXPECT_FALSE(sta() & FERR) << "FERR belongs to the byte at the head of the FIFO";
    EXPECT_EQ(hw::read32(U1RXREG), 0x41u);

    // A sender twice as slow: the stop bit is sampled in the middle of its fifth bit, a 0.
    peer.set_baud(20e6 / bit / 2);
    peer.send({0xF0});
    wait_frames(2);
    EXPECT_TRUE(sta() & FERR);
}

TEST_F(UartModel, AnAnalogRxPinReadsZeroAndEveryFrameIsBroken) {
    hw::write32(ANSELB + SET, 1u << 13);
    peer.send({0x5A});
    wait_frames(1);
    ASSERT_TRUE(sta() & URXDA);
    EXPECT_TRUE(sta() & FERR);
    EXPECT_EQ(hw::read32(U1RXREG), 0x00u);
}

TEST_F(UartModel, PinsFollowTheEnablesTheInversionAndPinSelect) {
    sim::Pins& pins = board.pins();
    const sim::Pin rb15 = sim::pin("RB15");
    EXPECT_EQ(pins.owner(rb15), "U1TX");
    EXPECT_TRUE(pins.level(rb15)) << "idle high";
    hw::write32(U1STA + SET, UTXINV);
    EXPECT_FALSE(pins.level(rb15)) << "inverted idle";
    hw::write32(U1STA + CLR, UTXINV | UTXEN);
    EXPECT_FALSE(pins.owner(rb15)) << "transmitter off: the port has the pin";
    hw::write32(U1STA + SET, UTXEN);
    EXPECT_EQ(pins.owner(rb15), "U1TX");
    hw::write32(RPB15R, 0);
    EXPECT_FALSE(pins.owner(rb15)) << "no longer mapped";
    hw::write32(RPB15R, 1);
    hw::write32(U1MODE + CLR, ON);
    EXPECT_FALSE(pins.owner(rb15)) << "UART off";
    hw::write32(U1MODE + SET, ON);

    // The receiver listens where U1RXR points: RB2 (code 4), no longer RB13.
    sim::SerialPeer& other = board.add<sim::SerialPeer>("PC2", 20e6 / bit, std::nullopt, sim::pin("RB2"));
    hw::write32(U1RXR, 4);
    peer.send({0x01});
    wait_frames(1);
    EXPECT_FALSE(sta() & URXDA) << "RB13 is not the RX pin any more";
    other.send({0x02});
    wait_frames(1);
    ASSERT_TRUE(sta() & URXDA);
    EXPECT_EQ(hw::read32(U1RXREG), 0x02u);
}

TEST_F(UartModel, SwitchingOffAbortsBothDirectionsAndEmptiesTheBuffers) {
    peer.send(std::vector<uint8_t>(9, 0x22));
    wait_frames(9);
    for (int i = 0; i < 3; ++i) hw::write32(U1TXREG, 'x');
    wait(5 * bit);
    hw::write32(U1MODE + CLR, ON);
    EXPECT_EQ(sta() & (URXDA | OERR | UTXBF), 0u);
    EXPECT_TRUE(sta() & TRMT);
    hw::write32(U1TXREG, 'y');  // the transmitter is off: the byte goes nowhere
    EXPECT_TRUE(sta() & TRMT);
    wait_frames(3);
    // The peer makes what it can of the frame cut off after five bits; the two queued never come.
    ASSERT_LE(peer.received().size(), 1u);
    for (const auto& b : peer.received()) EXPECT_NE(b.value, 'x');
}

TEST_F(UartModel, SwitchingOnWithALineFormatTheModelLacksIsAFault) {
    hw::write32(U1MODE, 0);
    hw::write32(U1MODE, PDSEL_EVEN);
    try {
        hw::write32(U1MODE + SET, ON);
        FAIL() << "8 data bits with even parity must not pass silently";
    } catch (const sim::Stop& stop) {
        EXPECT_EQ(stop.reason, sim::Stop::Reason::fault);
    }
}

}  // namespace
