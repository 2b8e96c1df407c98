// The UART module in one edition (code table and pin map), against the UART model with a serial
// peer on the pins: the registers open leaves, the code table, the line rate each code gives,
// and sending and receiving on both UARTs.
#include <gtest/gtest.h>

#include <cstdio>

#include "line_probe.h"
#include "pic32mx_hw.h"
#include "pic_32_bits_module_io.h"
#include "pic_32_bits_module_uart.h"
#include "sim/serial_peer.h"

#define STR2(x) #x
#define STR(x) STR2(x)

namespace {

using sim::Cycles;

// The registers, from the PIC32MX1xx/2xx memory map.
constexpr uint32_t U1MODE = 0xBF806000, U1STA = 0xBF806010, U1BRG = 0xBF806040, UART2_OFFSET = 0x200;
constexpr uint32_t U1RXR = 0xBF80FA50, U2RXR = 0xBF80FA58;
constexpr uint32_t RPBR(unsigned n) { return 0xBF80FB2C + 4 * n; }
constexpr uint32_t URXDA = 1u << 0, OERR = 1u << 1;
constexpr uint32_t STA_CONTROL = 0x01FFFCE2;  // the bits of UxSTA software writes

constexpr double crystal = UART_CODE_TABLE_MHZ * 1e6;

// The table the image is built with, and the rate each code gives at that clock; the nominal
// rate each slot stands for (the 20 MHz table's last code has no nearby standard rate).
struct Slot {
    unsigned code;
    double rate;
    double nominal;
};
#if UART_CODE_TABLE_MHZ == 32
const Slot slots[7] = {{207, 9615, 9600},     {103, 19231, 19200},   {51, 38462, 38400}, {34, 57143, 57600},
                       {17, 111111, 115200}, {7, 250000, 250000}, {3, 500000, 500000}};
#elif UART_CODE_TABLE_MHZ == 20
const Slot slots[7] = {{129, 9615, 9600},     {64, 19231, 19200},    {32, 37879, 38400}, {21, 56818, 57600},
                       {10, 113636, 115200}, {4, 250000, 250000}, {0, 1250000, 1250000}};
#else
const Slot slots[7] = {{103, 9615, 9600},     {51, 19231, 19200},    {25, 38462, 38400}, {16, 58824, 57600},
                       {8, 111111, 115200},  {3, 250000, 250000}, {1, 500000, 500000}};
#endif

#if UART_PIN_MAP == 1
const char *const u1tx = "RB15", *const u1rx = "RB13";
constexpr unsigned u1tx_bit = 15, u1rx_code = 3;
#else
const char *const u1tx = "RB7", *const u1rx = "RB2";
constexpr unsigned u1tx_bit = 7, u1rx_code = 4;
#endif

class UartModule : public ::testing::Test {
protected:
    sim::Board board{sim::part_named(STR(TEST_PART)), static_cast<uint32_t>(crystal)};
    sim::Chip& chip = board.chip();
    sim::SerialPeer& pc = board.add<sim::SerialPeer>("PC", 19231, sim::pin(u1tx), sim::pin(u1rx));
    sim::SerialPeer& pc2 = board.add<sim::SerialPeer>("PC2", 19231, sim::pin("RB9"), sim::pin("RB8"));
    test::LineProbe tx{board, sim::pin(u1tx)};

    void SetUp() override { IO_set_all_ports_as_inputs(); }
    void wait(double seconds) { chip.clock().advance(chip.cycles(seconds)); }
    static std::string text_of(const std::vector<sim::SerialByte>& bytes) {
        std::string s;
        for (const auto& b : bytes) s += static_cast<char>(b.value);
        return s;
    }
};

TEST_F(UartModule, OpenLeavesOnlyOnAndBothEnablesAndMapsThePins) {
    for (uint32_t offset : {0u, UART2_OFFSET}) {
        // Whatever a previous program or open left behind goes: open clears both registers first.
        hw::write32(U1MODE + offset, 0x3BFF);
        hw::write32(U1STA + offset, 0xFFFFFFFF);
        if (offset == 0)
            UART1_open(slots[1].code);
        else
            UART2_open(slots[1].code);
        EXPECT_EQ(chip.peek(U1MODE + offset), 0x8000u) << "UART" << (offset ? 2 : 1);
        EXPECT_EQ(chip.peek(U1STA + offset) & STA_CONTROL, 0x1400u) << "UART" << (offset ? 2 : 1);
        EXPECT_EQ(chip.peek(U1BRG + offset), slots[1].code);
    }
    EXPECT_EQ(chip.peek(RPBR(u1tx_bit)), 1u) << "U1TX on " << u1tx;
    EXPECT_EQ(chip.peek(U1RXR), u1rx_code) << "U1RX from " << u1rx;
    EXPECT_EQ(chip.peek(RPBR(9)), 2u) << "U2TX on RB9";
    EXPECT_EQ(chip.peek(U2RXR), 4u) << "U2RX from RB8";
    EXPECT_EQ(board.pins().owner(sim::pin(u1tx)), "U1TX");
    EXPECT_EQ(board.pins().owner(sim::pin("RB9")), "U2TX");
}

TEST_F(UartModule, CodesOutsideTheTableSelectItsFirst) {
    int outside = 0;
    for (unsigned request : {0u, 1u, 2u, 5u, 65u, 128u, 130u, 208u, 0x1234u, 0xFFFFu}) {
        bool in_table = false;
        for (const Slot& s : slots) in_table = in_table || s.code == request;
        if (in_table) continue;
        ++outside;
        UART1_open(static_cast<__u_int16>(request));
        EXPECT_EQ(chip.peek(U1BRG), slots[0].code) << "UART1_open(" << request << ")";
    }
    EXPECT_GE(outside, 8);
    for (const Slot& s : slots) {
        UART1_open(static_cast<__u_int16>(s.code));
        EXPECT_EQ(chip.peek(U1BRG), s.code);
    }
}

// The rate of every code, measured from the bit times of a 0x55 frame on the TX pin.
TEST_F(UartModule, EachCodeGivesTheRateOfItsSlot) {
    std::printf("  %u MHz table: code, measured baud, nominal, error\n", UART_CODE_TABLE_MHZ);
    for (const Slot& s : slots) {
        UART1_open(static_cast<__u_int16>(s.code));
        pc.set_baud(s.rate);
        UART1_write_byte(0x55);
        const double bit = tx.bit_cycles_of_0x55();
        ASSERT_GT(bit, 0) << "no 0x55 frame on " << u1tx;
        const double measured = crystal / bit;
        EXPECT_NEAR(measured, s.rate, 0.5) << "code " << s.code;
        EXPECT_DOUBLE_EQ(bit, 16.0 * (s.code + 1)) << "code " << s.code;
        ASSERT_FALSE(pc.received().empty());
        EXPECT_EQ(pc.received().back().value, 0x55);
        std::printf("  %4u %10.1f %8.0f %+6.2f %%\n", s.code, measured, s.nominal, 100.0 * (measured / s.nominal - 1));
    }
}

TEST_F(UartModule, WritesReturnOnceTheStopBitIsOutAndNeverQueueInTheFifo) {
    UART1_open(slots[1].code);
    const Cycles bit = 16 * (slots[1].code + 1);
    UART1_write_message(" Hello World");
    const Cycles returned = chip.now();
    const auto& got = pc.received();
    ASSERT_EQ(text_of(got), " Hello World");
    EXPECT_GE(returned, got.back().at + 10 * bit);
    EXPECT_LE(returned, got.back().at + 10 * bit + 8);
    for (std::size_t i = 1; i < got.size(); ++i) {
        // Each byte waits for the previous one's stop bit (plus the TRMT poll and the write).
        EXPECT_GE(got[i].at - got[i - 1].at, 10 * bit) << "byte " << i;
        EXPECT_LE(got[i].at - got[i - 1].at, 10 * bit + 12) << "byte " << i;
    }

    __u_int8 number[] = "-1234";
    UART1_write_string(number);
    EXPECT_EQ(text_of(got), " Hello World-1234");

    const Cycles before = chip.now();
    UART1_write_message("");
    UART2_write_string(number + 5);
    EXPECT_LE(chip.now() - before, 8u) << "an empty text touches nothing";
    EXPECT_EQ(got.size(), 17u);
}

TEST_F(UartModule, ReadByteTakesWhatArrivedAndLeavesAnOverrunStanding) {
    UART1_open(slots[1].code);
    pc.send({0x00, 0x7F, 0x80, 0xFF});
    wait(4 * 10 / 19231.0 + 0.0005);
    std::vector<int> read;
    while (hw::read32(U1STA) & URXDA) read.push_back(UART1_read_byte());
    EXPECT_EQ(read, (std::vector<int>{0x00, 0x7F, 0x80, 0xFF}));

    // Nine bytes unread: the ninth overruns. The module's reads never clear the flag, so the
    // UART takes nothing more until the program does.
    pc.send({1, 2, 3, 4, 5, 6, 7, 8, 9});
    wait(9 * 10 / 19231.0 + 0.0005);
    ASSERT_TRUE(chip.peek(U1STA) & OERR);
    for (int expected = 1; expected <= 8; ++expected) EXPECT_EQ(UART1_read_byte(), expected);
    pc.send({10});
    wait(10 / 19231.0 + 0.0005);
    EXPECT_TRUE(chip.peek(U1STA) & OERR);
    EXPECT_FALSE(chip.peek(U1STA) & URXDA);
}

TEST_F(UartModule, Uart2SendsOnRB9AndReceivesOnRB8) {
    UART2_open(slots[1].code);
    UART2_write_message("U2");
    EXPECT_EQ(text_of(pc2.received()), "U2");
    EXPECT_TRUE(pc.received().empty());
    pc2.send({'r'});
    wait(10 / 19231.0 + 0.0005);
    ASSERT_TRUE(hw::read32(U1STA + UART2_OFFSET) & URXDA);
    EXPECT_EQ(UART2_read_byte(), 'r');
}

}  // namespace
