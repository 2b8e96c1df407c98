// The nRF24L01 driver: the commands each operation puts on SPI1, what it makes of the chip's
// answers, and packets through the model to and from the peer on the air.
#include "nrf24l01.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "norvo_delay.h"
#include "radio_board.h"

namespace {

using test::Bytes;

// The board itself comes from RadioBoard. SetUp runs the whole initialization and then clears the
// log, so commands() in a test starts with the test's own traffic. The start-up stream is checked
// separately on the bare RadioBoard through the alias Nrf24l01Initialize.
class Nrf24l01Driver : public test::RadioBoard {
protected:
    void SetUp() override {
        // Channel 10, power code 6 and 1 Mbit/s are assumed by later expectations: frames heard on
        // channel 10 and RF_SETUP reading 0x07.
        NRF24L01_initialize(10, 6, 0);
        clear();
    }
    // The size is independent of the bytes listed: packet_of({9}, 20) is a 20-byte packet of 9
    // followed by nineteen zeros. The list has to fit into payload, because the loop does not
    // check it.
    NRF24L01_packet packet_of(std::initializer_list<std::uint8_t> bytes, std::uint8_t size) {
        NRF24L01_packet p{};
        std::size_t i = 0;
        for (std::uint8_t b : bytes) p.payload[i++] = b;
        p.size = size;
        return p;
    }
    // The settings of the radio examples, then listening.
    void listen() {
        __u_int8 address[5] = {1, 2, 3, 4, 5};
        NRF24L01_set_address(0xF0, address, 5);
        // Pipe 0 gets the same address as the transmitter because the peer's acknowledge comes
        // back to that address.
        NRF24L01_set_address(0, address, 5);
        NRF24L01_set_pipe(0x11, 20);
        NRF24L01_pipe_configuration(1, 0xF1);
        NRF24L01_set_RX_mode(1);
        delay_ms(2);  // 1.5 ms start-up and 130 us settling
        clear();
    }
    // Consecutive values make a shifted, lost or repeated byte visible: twenty(0x40) runs from
    // 0x40 to 0x53.
    static Bytes twenty(std::uint8_t first) {
        Bytes b(20);
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(first + i);
        return b;
    }
};

using Nrf24l01Initialize = test::RadioBoard;

TEST_F(Nrf24l01Initialize, SetsUpPinsSpiAndTheChipAndLeavesItPoweredDown) {
    NRF24L01_initialize(10, 6, 0);
    // Reads send the register address twice, writes send 0x20 plus the address. RF_SETUP is
    // changed in two read-and-write steps: the power code gives 0x0F, then selecting 1 Mbit/s
    // clears bit 3 and leaves 0x07.
    EXPECT_EQ(commands(), (std::vector<Bytes>{{0xE1},
                                                {0xE2},
                                                {0x23, 0x01},          // SETUP_AW := 5 AND 3
                                                {0x00, 0x00},          // CONFIG read
                                                {0x20, 0x08},          // CRC on, one byte
                                                {0x25, 0x0A},          // channel 10
                                                {0x06, 0x06}, {0x26, 0x0F},  // RF_SETUP: power code 6
                                                {0x06, 0x06}, {0x26, 0x07}}));  // 1 Mbit/s
    // Nothing before the chip's 100 ms power-on reset has ended (the model ignores it).
    ASSERT_FALSE(spi.log().empty());
    EXPECT_GE(chip.seconds(spi.log().front().at), 0.100);
    EXPECT_EQ(radio.commands_ignored(), 0u);
    for (const sim::SpiTransfer& t : spi.log()) {
        EXPECT_EQ(t.mode, 0);
        // The SPI clock is the 20 MHz clock divided by 2 x (158 + 1) = 318, about 62.9 kHz.
        EXPECT_NEAR(t.hz, 20e6 / 318, 1);
    }
    EXPECT_FALSE(ce());
    EXPECT_TRUE(board.pins().level(sim::pin("RA4")));
    // CONFIG was written as 0x08, with the PWR_UP bit 0x02 clear.
    EXPECT_EQ(radio.mode(), sim::Nrf24l01::Mode::power_down);
    EXPECT_EQ(radio.reg(0x03), 0x01);
    EXPECT_EQ(radio.reg(0x05), 10);
    EXPECT_EQ(radio.reg(0x06), 0x07);
}

// The two CRC arguments act as masks: 8 and 4 are ORed into CONFIG, 0xF7 and 0xFB are ANDed with
// it. In the fourth row 0x0C becomes 0x04 and then 0x00. The address size is ANDed with 3, so 5
// selects code 1, which is three bytes.
TEST_F(Nrf24l01Driver, PacketFormatWritesAddressWidthAndCrcBits) {
    struct Case {
        std::uint8_t config, addr_size, crc_enable, crc_size, setup_aw, written;
    };
    const Case cases[] = {
        {0x08, 5, 8, 0xFB, 0x01, 0x08},     // the examples' call: three-byte addresses
        {0x08, 3, 8, 0xFB, 0x03, 0x08},
        {0x08, 5, 8, 4, 0x01, 0x0C},        // two-byte CRC
        {0x0C, 5, 0xF7, 0xFB, 0x01, 0x00},  // CRC off
        {0x0A, 2, 1, 1, 0x02, 0x0A},        // other values leave both bits
    };
    for (const Case& c : cases) {
        // CONFIG is read, changed and written back, so the result depends on what it held before.
        // The row's start value is loaded first and clear() keeps that write out of the
        // comparison.
        NRF24L01_set_register(0x00, c.config);
        clear();
        NRF24L01_packet_format(c.addr_size, c.crc_enable, c.crc_size);
        EXPECT_EQ(commands(), (std::vector<Bytes>{{0x23, c.setup_aw}, {0x00, 0x00}, {0x20, c.written}}))
            << "config " << int(c.config) << " ADDR_size " << int(c.addr_size);
    }
}

TEST_F(Nrf24l01Driver, RegisterReadSendsTheAddressTwiceAndReturnsTheSecondByte) {
    // The chip shifts out STATUS while it receives the command byte, so the register's value
    // arrives with the second byte.
    EXPECT_EQ(NRF24L01_get_register(0x06), 0x07);
    EXPECT_EQ(commands(), (std::vector<Bytes>{{0x06, 0x06}}));
    EXPECT_EQ(replies()[0][0], 0x0E);  // STATUS with the command byte
    // A write returns the STATUS that came with its command byte. 0x0E means no flag is set and
    // the pipe field reads 7, an empty receive FIFO.
    EXPECT_EQ(NRF24L01_set_register(0x01, 0x15), 0x0E);
    EXPECT_EQ(radio.reg(0x01), 0x15);
}

// The mask has a 0 at the bit to change, and the last argument selects set (1) or clear (2). With
// 0xFD, 0x08 becomes 0x0A and then 0x08 again; with 0xEF, 0x07 becomes 0x17.
TEST_F(Nrf24l01Driver, UpdateRegisterBitSetsOrClearsTheMaskedBit) {
    NRF24L01_update_register_bit(0, 0xFD, 1);
    NRF24L01_update_register_bit(0, 0xFD, 2);
    NRF24L01_update_register_bit(0x06, 0xEF, 1);
    EXPECT_EQ(commands(), (std::vector<Bytes>{{0x00, 0x00}, {0x20, 0x0A}, {0x00, 0x00}, {0x20, 0x08},
                                              {0x06, 0x06}, {0x26, 0x17}}));
}

TEST_F(Nrf24l01Driver, AddressesGoToTheirRegistersWithTheirByteCounts) {
    __u_int8 address[5] = {1, 2, 3, 4, 5};
    struct Case {
        std::uint8_t type, size;
        std::vector<Bytes> sent;
    };
    // The first byte sent is 0x20 plus the register: 0xF0 selects the transmit address at 0x10,
    // and 0 to 5 select pipe addresses from 0x0A up, so type 3 gives 0x2D. The register checks
    // after the loop rely on the values these rows leave in the chip.
    const Case cases[] = {
        {0xF0, 5, {{0x30, 1, 2, 3, 4, 5}}},
        {0, 5, {{0x2A, 1, 2, 3, 4, 5}}},
        {1, 3, {{0x2B, 1, 2, 3}}},
        {3, 5, {{0x2D, 1}}},  // P2 to P5 hold one byte
        {5, 1, {{0x2F, 1}}},
        {6, 5, {}},           // not an address register
        {0xF1, 5, {}},
    };
    for (const Case& c : cases) {
        clear();
        NRF24L01_set_address(c.type, address, c.size);
        EXPECT_EQ(commands(), c.sent) << "address_type " << int(c.type);
    }
    EXPECT_EQ(radio.address_register(0x10), (std::array<std::uint8_t, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(radio.reg(0x0D), 1);
    clear();
    const __u_int8* got = NRF24L01_get_address(0x0B, 5);
    // The last two bytes are still the reset value of P1, since the three-byte write replaced the
    // lower three.
    EXPECT_EQ(Bytes(got, got + 5), (Bytes{1, 2, 3, 0xC2, 0xC2}));  // P1 written with three bytes
    EXPECT_EQ(commands(), (std::vector<Bytes>{{0x0B, 0x0B, 0x0B, 0x0B, 0x0B, 0x0B}}));
}

// After reset pipes 0 and 1 are enabled, so the register starts at 0x03. Enabling pipe 0 leaves
// 0x03, clearing mask 2 gives 0x01, and ORing 0x3C gives 0x3D.
TEST_F(Nrf24l01Driver, PipeConfigurationOrsOrClearsTheMask) {
    NRF24L01_pipe_configuration(1, 0xF1);
    EXPECT_EQ(commands().back(), (Bytes{0x22, 0x03}));
    NRF24L01_pipe_configuration(2, 0);
    EXPECT_EQ(commands().back(), (Bytes{0x22, 0x01}));
    NRF24L01_pipe_configuration(0x3C, 0xF1);
    EXPECT_EQ(radio.reg(0x02), 0x3D);
}

TEST_F(Nrf24l01Driver, UnknownSelectorsDoNothing) {
    const bool ce_before = ce();
    NRF24L01_flush_buffer(3);
    NRF24L01_set_power_mode(5);
    NRF24L01_generate_carrier(2, 40);
    // An accepted mode returns STATUS, 0x0E on an idle chip, so 0 tells a refused selector apart.
    EXPECT_EQ(NRF24L01_set_RX_mode(2), 0);
    EXPECT_TRUE(spi.log().empty());
    EXPECT_EQ(ce(), ce_before);
    // The two known selectors, 0 for CE high and 16 for CE low, show that the unchanged CE above
    // was not just a pin that cannot move.
    NRF24L01_set_power_mode(0);
    EXPECT_TRUE(ce());
    NRF24L01_set_power_mode(16);
    EXPECT_FALSE(ce());
}

TEST_F(Nrf24l01Driver, SendOfAnEmptyPacketSendsThePayloadCommandAlonePulsesCeAndFlushes) {
    bool ce_high = false;
    sim::Cycles rise = 0, fall = 0;
    // The listener keeps the time of the last rise and the last fall, from which the pulse width
    // is taken after the send.
    board.pins().on_change(sim::pin("RA10"), [&](bool level, sim::Cycles at) {
        ce_high = level;
        (level ? rise : fall) = at;
    });
    NRF24L01_send_data(packet_of({}, 0));
    EXPECT_EQ(commands(), (std::vector<Bytes>{{0x00, 0x00}, {0x20, 0x0A},  // PWR_UP
                                              {0x00, 0x00}, {0x20, 0x0A},  // PRIM_RX already 0
                                              {0xA0}, {0xE1}}));
    EXPECT_FALSE(ce_high);
    EXPECT_NEAR(chip.seconds(fall - rise), 1e-3, 20e-6);
    // The payload command carried no data bytes, so the CE pulse found nothing to transmit.
    EXPECT_TRUE(air.heard().empty());
}

TEST_F(Nrf24l01Driver, SentPacketIsAcknowledgedByTheListeningPeer) {
    listen();
    NRF24L01_packet packet = packet_of({}, 20);
    const Bytes payload = twenty(0x40);
    std::copy(payload.begin(), payload.end(), packet.payload);
    NRF24L01_send_data(packet);
    ASSERT_EQ(air.heard().size(), 1u);
    const sim::RadioFrame& f = air.heard()[0].frame;
    EXPECT_TRUE(air.heard()[0].acknowledged);
    EXPECT_EQ(f.channel, 10);
    EXPECT_EQ(f.rate_kbps, 1000);
    // Five address bytes were written, but the width code 1 from initialization puts three of them
    // on the air.
    EXPECT_EQ(f.address, (Bytes{1, 2, 3}));
    EXPECT_EQ(f.crc_bytes, 1);
    EXPECT_EQ(f.payload, payload);
    EXPECT_EQ(NRF24L01_get_status() & 0x30, 0x20);  // TX_DS, no MAX_RT
    EXPECT_EQ(NRF24L01_get_retransmitted_packets(), 0);
    EXPECT_EQ(NRF24L01_get_lost_packets(), 0);
    EXPECT_EQ(radio.tx_fifo_size(), 0u);
    // The chip stays powered up after a send; with CE low again it waits in standby.
    EXPECT_EQ(radio.mode(), sim::Nrf24l01::Mode::standby_1);
}

// The acknowledge comes back on pipe 0: a program that leaves pipe 0 disabled sends every packet
// again although the peer acknowledges each attempt.
TEST_F(Nrf24l01Driver, TheAcknowledgeNeedsPipeZeroEnabled) {
    __u_int8 address[5] = {1, 2, 3, 4, 5};
    NRF24L01_set_address(0xF0, address, 5);
    NRF24L01_set_address(0, address, 5);
    // The disabled pass comes first. Both passes send the same packet, so the difference in
    // attempts comes from pipe 0 alone.
    for (const __u_int8 pipe_enable : {__u_int8{0}, __u_int8{0xF1}}) {
        NRF24L01_pipe_configuration(1, pipe_enable);  // in standby: CE is low
        const std::size_t before = air.heard().size();
        NRF24L01_send_data(packet_of({9}, 20));
        const std::size_t attempts = air.heard().size() - before;
        for (std::size_t i = before; i < air.heard().size(); ++i) EXPECT_TRUE(air.heard()[i].acknowledged);
        if (pipe_enable == 0xF1) {
            EXPECT_EQ(attempts, 1u);
            EXPECT_EQ(NRF24L01_get_status() & 0x30, 0x20) << "TX_DS";
        } else {
            EXPECT_GE(attempts, 2u) << "retransmitted until the flush";
            EXPECT_EQ(NRF24L01_get_status() & 0x30, 0x00);
        }
        // STATUS flags are cleared by writing ones. Without this the TX_DS or MAX_RT of one pass
        // could show up in the next.
        NRF24L01_set_register(0x07, 0x30);
    }
}

TEST_F(Nrf24l01Driver, BusTimeOfASend) {
    // At divisor 158 a byte takes 8 x 318 cycles: 127 us at 20 MHz.
    const double byte_time = 8 * 318 / 20e6;
    listen();
    // listen() has just cleared csn_rises and this list starts empty too, so equal indexes belong
    // to the same command.
    std::vector<sim::Cycles> falls;
    board.pins().on_change(sim::pin("RA4"), [&](bool level, sim::Cycles at) {
        if (!level) falls.push_back(at);
    });
    const sim::Cycles start = chip.now();
    NRF24L01_send_data(packet_of({1}, 20));
    const double total = chip.seconds(chip.now() - start);
    // The payload command (CSN falls for the fifth time) holds CSN low for 21 bytes.
    ASSERT_EQ(falls.size(), 6u);
    ASSERT_EQ(csn_rises.size(), 6u);
    // Index 4 is the payload command, after two reads and two writes of CONFIG. Its 21 bytes, the
    // command and 20 of payload, take about 2.67 ms.
    const double payload = chip.seconds(csn_rises[4] - falls[4]);
    EXPECT_NEAR(payload, 21 * byte_time, 0.1e-3);
    // Four register exchanges of two bytes, the payload, the 1 ms pulse, the flush.
    EXPECT_NEAR(total, 30 * byte_time + 1e-3, 0.3e-3);
    std::printf("20-byte send: payload command %.3f ms, whole send %.3f ms\n", payload * 1e3, total * 1e3);
}

TEST_F(Nrf24l01Driver, UnacknowledgedPacketIsDroppedByTheFlushWithoutAFlag) {
    listen();
    // The peer stops answering, so the chip retransmits on its own while CE is high.
    air.handle("listen", {"off"});
    NRF24L01_packet packet = packet_of({7}, 20);
    NRF24L01_send_data(packet);
    // 1 + 3 attempts 250 us apart do not fit into the 1 ms pulse: the flush ends them.
    ASSERT_GE(air.heard().size(), 2u);
    ASSERT_LT(air.heard().size(), 4u);
    for (const auto& h : air.heard()) EXPECT_FALSE(h.acknowledged);
    // The flush comes before the retransmission limit is reached, so MAX_RT stays clear as well. A
    // caller cannot learn of the loss from these two flags.
    EXPECT_EQ(NRF24L01_get_status() & 0x30, 0x00);
    // The chip's counter leaves out the first attempt: three frames heard mean two
    // retransmissions.
    EXPECT_EQ(NRF24L01_get_retransmitted_packets(), air.heard().size() - 1);
    EXPECT_EQ(radio.tx_fifo_size(), 0u);
    const std::size_t heard = air.heard().size();
    delay_ms(5);
    EXPECT_EQ(air.heard().size(), heard) << "nothing goes on the air after the flush";
}

TEST_F(Nrf24l01Driver, ReceivedPacketIsReportedReadAndThenNoLonger) {
    listen();
    // The result is the pipe number from STATUS, where 7 stands for an empty receive FIFO.
    EXPECT_EQ(NRF24L01_is_data_received(), 7);
    EXPECT_EQ(commands(), (std::vector<Bytes>{{0x07}})) << "nothing is written while RX_DR is clear";

    air.send(twenty(0x01));
    clear();
    // STATUS is 0x40 here: RX_DR is set and the pipe field in bits 3 to 1 is 0.
    EXPECT_EQ(NRF24L01_is_data_received(), 0);
    EXPECT_EQ(commands(), (std::vector<Bytes>{{0x07}, {0x27, 0x00}}));  // STATUS 0x40 written with RX_DR 0
    ASSERT_TRUE(air.sent()[0].acknowledged);

    NRF24L01_packet packet = packet_of({}, 20);
    // Marker values show whether the read touches fields other than the payload.
    packet.pipe = 0x55;
    packet.valid = 0xAA;
    clear();
    EXPECT_EQ(NRF24L01_read_data(&packet), 0x40);
    EXPECT_EQ(commands(), (std::vector<Bytes>{{0x61, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(Bytes(packet.payload, packet.payload + 20), twenty(0x01));
    EXPECT_EQ(packet.pipe, 0x55);
    EXPECT_EQ(packet.valid, 0xAA);

    // RX_DR stays set (writing it as 0 does not clear it), but RX_P_NO says the FIFO is empty.
    EXPECT_EQ(NRF24L01_is_data_received(), 7);
    // 0x4E is RX_DR (0x40) together with pipe field 7 (0x0E).
    EXPECT_EQ(NRF24L01_get_status() & 0x4E, 0x4E);
}

TEST_F(Nrf24l01Driver, SizesBeyondTheBuffersAreBounded) {
    listen();
    air.send(twenty(0x80));
    NRF24L01_packet packet = packet_of({}, 40);
    packet.pipe = 0x55;
    packet.valid = 0xAA;
    clear();
    NRF24L01_read_data(&packet);
    ASSERT_EQ(commands().size(), 1u);
    EXPECT_EQ(commands()[0].size(), 33u) << "32 payload bytes at most";
    // The limit applies to the transfer; the caller's size field keeps its 40.
    EXPECT_EQ(packet.size, 40);
    EXPECT_EQ(packet.pipe, 0x55);
    EXPECT_EQ(packet.valid, 0xAA);

    clear();
    NRF24L01_send_command(0xA0, packet_of({}, 200));
    EXPECT_EQ(commands()[0].size(), 33u);

    clear();
    NRF24L01_get_address(0x10, 9);
    EXPECT_EQ(commands()[0].size(), 6u) << "5 address bytes at most";
}

TEST_F(Nrf24l01Driver, ReceiveModeAndPowerDown) {
    EXPECT_EQ(NRF24L01_set_RX_mode(1), 0x0E);
    EXPECT_TRUE(ce());
    // 0x03 is PWR_UP and PRIM_RX together; leaving receive mode clears both, which powers the chip
    // down.
    EXPECT_EQ(radio.reg(0x00) & 0x03, 0x03);
    EXPECT_EQ(radio.mode(), sim::Nrf24l01::Mode::start_up);
    delay_ms(2);
    EXPECT_EQ(radio.mode(), sim::Nrf24l01::Mode::rx);
    NRF24L01_set_RX_mode(0);
    EXPECT_FALSE(ce());
    EXPECT_EQ(radio.reg(0x00) & 0x03, 0x00);
    EXPECT_EQ(radio.mode(), sim::Nrf24l01::Mode::power_down);
}

TEST_F(Nrf24l01Driver, CarrierTestLeavesTheTransmitterOnWithTheTestSettings) {
    NRF24L01_generate_carrier(1, 40);
    EXPECT_TRUE(ce());
    EXPECT_TRUE(radio.carrier());
    EXPECT_EQ(radio.reg(0x01), 0x3F);
    EXPECT_EQ(radio.reg(0x04), 0xFF);
    EXPECT_EQ(radio.reg(0x05), 40);
    EXPECT_EQ(radio.reg(0x06) & 0x16, 0x16);  // PLL_LOCK and the highest power
    EXPECT_EQ(radio.reg(0x00) & 0x0F, 0x06);  // CRC bit cleared, CRC size bit set, powered, transmit
    EXPECT_EQ(commands().back(), (Bytes{0xE3}));
    NRF24L01_generate_carrier(0, 40);
    EXPECT_FALSE(ce());
    EXPECT_FALSE(radio.carrier());
}

TEST_F(Nrf24l01Driver, CarrierDetectAndBusyFlag) {
    listen();
    EXPECT_EQ(NRF24L01_is_carrier_detected(), 0);
    air.handle("carrier", {"10"});
    EXPECT_EQ(NRF24L01_is_carrier_detected(), 1);
    // This read sends a zero as its second byte, unlike NRF24L01_get_register, which repeats the
    // address.
    EXPECT_EQ(commands().back(), (Bytes{0x09, 0x00}));
    EXPECT_EQ(NRF24L01_is_TX_busy(), 0);
    NRF24L01_set_RX_mode(0);
    // Three payloads fill the chip's three-level transmit FIFO. CE is low, so none of them leaves
    // it and the driver reports busy.
    for (int i = 0; i < 3; ++i) NRF24L01_send_command(0xA0, packet_of({1}, 1));
    EXPECT_EQ(NRF24L01_is_TX_busy(), 1);
}

}  // namespace
