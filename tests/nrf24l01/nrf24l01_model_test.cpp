// The nRF24L01 model against its datasheet, through raw SPI commands: the power-on reset and
// registers, STATUS flags and IRQ, the FIFOs, the mode machine's timing, register writes outside
// standby, Enhanced ShockBurst retransmission, acknowledgement and duplicate detection, and which
// frames from the air reach a pipe.
#include <gtest/gtest.h>

#include <sstream>

#include "norvo_delay.h"
#include "pic32mx_sfr.h"
#include "pic_32_bits_module_spi.h"
#include "radio_board.h"

namespace {

using test::Bytes;
using Mode = sim::Nrf24l01::Mode;

class Nrf24l01Model : public test::RadioBoard {
protected:
    void SetUp() override {
        open_spi();
        delay_ms(100);  // the chip's power-on reset
    }
    void open_spi() {
        sfr::PORT_A.LAT.set(sfr::bit(4));
        sfr::PORT_A.TRIS.clr(sfr::bit(4) | sfr::bit(10));  // CSN high, CE low
        SPI1_mode(0);
        SPI1_baudrate(4);  // 2 MHz
        SPI1_open(SPI_master);
    }
    // One command with CSN low around it; the bytes clocked in.
    Bytes cmd(const Bytes& mosi) {
        Bytes miso;
        sfr::PORT_A.LAT.clr(sfr::bit(4));
        for (std::uint8_t b : mosi) miso.push_back(SPI1_write_read_byte(b));
        sfr::PORT_A.LAT.set(sfr::bit(4));
        return miso;
    }
    std::uint8_t read(std::uint8_t reg) { return cmd({reg, 0xFF})[1]; }
    void write(std::uint8_t reg, std::uint8_t value) { cmd({static_cast<std::uint8_t>(0x20 | reg), value}); }
    void set_ce(bool high) { high ? sfr::PORT_A.LAT.set(sfr::bit(10)) : sfr::PORT_A.LAT.clr(sfr::bit(10)); }
    bool irq() { return board.pins().level(sim::pin("RC6")); }
    // The examples' settings: three-byte address 01 02 03 on TX and pipe 0, 20-byte width, channel 10, 1 Mbit/s.
    void configure() {
        write(0x03, 0x01);
        cmd({0x30, 1, 2, 3});
        cmd({0x2A, 1, 2, 3});
        write(0x11, 20);
        write(0x05, 10);
        write(0x06, 0x07);
    }
    void listen() {
        configure();
        write(0x00, 0x0B);  // CRC, PWR_UP, PRIM_RX
        set_ce(true);
        delay_ms(2);
        ASSERT_EQ(radio.mode(), Mode::rx);
    }
    // A frame from the air that begins now.
    sim::RadioFrame frame(std::uint8_t first) const {
        sim::RadioFrame f;
        f.at = chip.now();
        f.channel = 10;
        f.address = {1, 2, 3};
        f.crc_bytes = 1;
        f.pid = 1;
        f.payload.assign(20, first);
        return f;
    }
};

// A program that talks to the chip at once: nothing it sends in the first 100 ms takes effect.
class Nrf24l01PowerOn : public Nrf24l01Model {
protected:
    void SetUp() override { open_spi(); }
};

TEST_F(Nrf24l01PowerOn, CommandsBeforeTheResetEndsAreIgnored) {
    write(0x05, 10);
    write(0x00, 0x0A);  // PWR_UP
    cmd({0xA0, 1, 2, 3});
    EXPECT_EQ(radio.commands_ignored(), 3u);
    delay_ms(95);
    EXPECT_EQ(cmd({0x05, 0})[1], 0x00) << "MISO is not driven in the reset";
    delay_ms(5);
    EXPECT_EQ(chip.seconds(chip.now()) >= sim::Nrf24l01::power_on_reset_seconds, true);
    EXPECT_EQ(read(0x05), 0x02) << "the channel keeps its power-on value";
    EXPECT_EQ(read(0x00), 0x08);
    EXPECT_EQ(radio.mode(), Mode::power_down);
    EXPECT_EQ(radio.tx_fifo_size(), 0u);
    EXPECT_EQ(radio.commands_ignored(), 4u);
    write(0x05, 10);
    EXPECT_EQ(read(0x05), 10);
}

TEST_F(Nrf24l01Model, PowerOnRegisters) {
    const std::pair<std::uint8_t, std::uint8_t> values[] = {
        {0x00, 0x08}, {0x01, 0x3F}, {0x02, 0x03}, {0x03, 0x03}, {0x04, 0x03}, {0x05, 0x02}, {0x06, 0x0F},
        {0x07, 0x0E}, {0x08, 0x00}, {0x09, 0x00}, {0x0C, 0xC3}, {0x0D, 0xC4}, {0x0E, 0xC5}, {0x0F, 0xC6},
        {0x11, 0x00}, {0x16, 0x00}, {0x17, 0x11}, {0x1C, 0x00}, {0x1D, 0x00}};
    for (auto [reg, value] : values) EXPECT_EQ(read(reg), value) << "register " << int(reg);
    // Address registers are five bytes wide and so are checked apart from the table. The sixth
    // data byte lies past the end and reads 0.
    EXPECT_EQ(cmd({0x0A, 0, 0, 0, 0, 0, 0}), (Bytes{0x0E, 0xE7, 0xE7, 0xE7, 0xE7, 0xE7, 0x00}));
    EXPECT_EQ(cmd({0x0B, 0, 0, 0, 0, 0}), (Bytes{0x0E, 0xC2, 0xC2, 0xC2, 0xC2, 0xC2}));
    EXPECT_EQ(cmd({0x10, 0, 0, 0, 0, 0}), (Bytes{0x0E, 0xE7, 0xE7, 0xE7, 0xE7, 0xE7}));
    EXPECT_EQ(radio.mode(), Mode::power_down);
    EXPECT_TRUE(irq());
}

TEST_F(Nrf24l01Model, WritesKeepToWritableBitsAndCommandsCutShortDoNothing) {
    // RF_CH has seven writable bits, so 0xFF is stored as 0x7F.
    write(0x05, 0xFF);
    EXPECT_EQ(read(0x05), 0x7F);
    write(0x08, 0xFF);
    write(0x17, 0x00);
    EXPECT_EQ(read(0x08), 0x00);
    EXPECT_EQ(read(0x17), 0x11);
    cmd({0x21});  // W_REGISTER EN_AA without a data byte
    EXPECT_EQ(read(0x01), 0x3F);
    EXPECT_EQ(cmd({0x07}), (Bytes{0x0E}));
    EXPECT_EQ(cmd({0x25, 0x11, 0x22}), (Bytes{0x0E, 0x00, 0x00}));  // extra bytes ignored
    EXPECT_EQ(read(0x05), 0x11);
}

TEST_F(Nrf24l01Model, PowerUpTakesOneAndAHalfMillisecondsAndReceiveModeAFurther130Microseconds) {
    configure();
    // CE is already high when PWR_UP is written, so the chip goes from start-up straight into RX
    // settling without stopping in standby.
    set_ce(true);
    write(0x00, 0x0B);
    const sim::Cycles start = chip.now();
    EXPECT_EQ(radio.mode(), Mode::start_up);
    while (radio.mode() == Mode::start_up) delay_us(10);
    EXPECT_NEAR(chip.seconds(chip.now() - start), 1.5e-3, 15e-6);
    EXPECT_EQ(radio.mode(), Mode::rx_settling);
    while (radio.mode() == Mode::rx_settling) delay_us(5);
    EXPECT_NEAR(chip.seconds(chip.now() - start), 1.63e-3, 20e-6);
    EXPECT_EQ(radio.mode(), Mode::rx);
    set_ce(false);
    EXPECT_EQ(radio.mode(), Mode::standby_1);
    // Lowering CE only reached standby; clearing PWR_UP is what powers the chip down.
    write(0x00, 0x08);
    EXPECT_EQ(radio.mode(), Mode::power_down);
}

TEST_F(Nrf24l01Model, TransmitFifoHoldsThreePackets) {
    // The chip is still powered down, so nothing drains the FIFO and the fourth packet finds it
    // full.
    for (int i = 0; i < 4; ++i) cmd({0xA0, static_cast<std::uint8_t>(i)});
    EXPECT_EQ(radio.tx_fifo_size(), 3u);
    EXPECT_EQ(cmd({0xFF})[0], 0x0F);  // TX_FULL
    EXPECT_EQ(read(0x17), 0x21);      // TX_FULL, RX_EMPTY
    cmd({0xA0});                      // no data: nothing pushed
    cmd({0xE1});
    EXPECT_EQ(radio.tx_fifo_size(), 0u);
    EXPECT_EQ(read(0x17), 0x11);
}

TEST_F(Nrf24l01Model, ReceiveFifoHoldsThreePacketsAndPopsOnCsnRise) {
    listen();
    for (std::uint8_t i = 1; i <= 3; ++i) {
        // Each frame gets its own PID so that none is dropped as a duplicate. The PID has two
        // bits, hence 0 for the fourth.
        sim::RadioFrame f = frame(i);
        f.pid = i;
        EXPECT_TRUE(radio.receive(f));
    }
    sim::RadioFrame fourth = frame(4);
    fourth.pid = 0;
    EXPECT_FALSE(radio.receive(fourth)) << "a full FIFO takes nothing and acknowledges nothing";
    EXPECT_EQ(radio.refused(), 1u);
    EXPECT_EQ(read(0x17), 0x12);  // TX_EMPTY, RX_FULL
    EXPECT_EQ(cmd({0xFF})[0], 0x40);  // RX_DR, pipe 0
    EXPECT_FALSE(irq());

    // One command byte, 20 payload bytes and two beyond the width. Only the first 0x61 acts as a
    // command; the others are filler.
    Bytes got = cmd(Bytes(23, 0x61));
    EXPECT_EQ(got[1], 1);
    EXPECT_EQ(got[20], 1);
    EXPECT_EQ(got[21], 0x00) << "bytes past the width read 0";
    // Reading a single payload byte is enough to pop the whole packet: the next full read finds
    // packet 3.
    EXPECT_EQ(cmd({0x61, 0})[1], 2);
    EXPECT_EQ(cmd({0x61})[0], 0x40) << "a read cut short after the command pops nothing";
    EXPECT_EQ(cmd({0x61, 0})[1], 3);
    EXPECT_EQ(cmd({0xFF})[0], 0x4E) << "FIFO empty: RX_P_NO 7, RX_DR still set";

    write(0x07, 0x0F);  // read-only bits and flags written as 0
    EXPECT_EQ(cmd({0xFF})[0], 0x4E);
    // Flags clear when written as 1, so 0x40 drops RX_DR and STATUS goes from 0x4E to 0x0E.
    write(0x07, 0x40);
    EXPECT_EQ(cmd({0xFF})[0], 0x0E);
    EXPECT_TRUE(irq());
}

TEST_F(Nrf24l01Model, IrqFollowsTheUnmaskedFlags) {
    listen();
    write(0x00, 0x4B);  // MASK_RX_DR
    radio.receive(frame(1));
    EXPECT_TRUE(irq());
    // The flag was latched while masked, so lifting the mask pulls the pin low without a new
    // packet.
    write(0x00, 0x0B);
    EXPECT_FALSE(irq());
}

TEST_F(Nrf24l01Model, OnlyMatchingFramesReachAPipe) {
    listen();
    struct Case {
        const char* what;
        void (*change)(sim::RadioFrame&);
    };
    const Case cases[] = {
        {"channel", [](sim::RadioFrame& f) { f.channel = 11; }},
        {"rate", [](sim::RadioFrame& f) { f.rate_kbps = 2000; }},
        {"address", [](sim::RadioFrame& f) { f.address = {1, 2, 4}; }},
        {"address width", [](sim::RadioFrame& f) { f.address = {1, 2, 3, 4, 5}; }},
        {"crc", [](sim::RadioFrame& f) { f.crc_bytes = 2; }},
        {"payload width", [](sim::RadioFrame& f) { f.payload.resize(19); }},
    };
    for (const Case& c : cases) {
        sim::RadioFrame f = frame(9);
        c.change(f);
        EXPECT_FALSE(radio.receive(f)) << c.what;
    }
    EXPECT_EQ(radio.rx_fifo_size(), 0u);
    // Pipe 1 (enabled at power-on) at C2 C2 C2 with width 0 is not in use.
    sim::RadioFrame p1 = frame(9);
    p1.address = {0xC2, 0xC2, 0xC2};
    EXPECT_FALSE(radio.receive(p1));
    set_ce(false);  // register writes in standby
    write(0x12, 20);
    set_ce(true);
    delay_us(200);
    p1.at = chip.now();  // a frame that begins once the chip listens again
    EXPECT_TRUE(radio.receive(p1));
    EXPECT_EQ(cmd({0xFF})[0], 0x42) << "RX_P_NO 1";
}

TEST_F(Nrf24l01Model, RetransmissionOfATakenPacketIsAcknowledgedButNotStoredTwice) {
    listen();
    EXPECT_TRUE(radio.receive(frame(5)));
    // A true result means acknowledged, not stored: the FIFO still holds one packet after this
    // call.
    EXPECT_TRUE(radio.receive(frame(5)));
    EXPECT_EQ(radio.rx_fifo_size(), 1u);
    sim::RadioFrame next = frame(5);
    // The payload is unchanged; the new PID alone makes it a new packet.
    next.pid = 2;
    EXPECT_TRUE(radio.receive(next));
    EXPECT_EQ(radio.rx_fifo_size(), 2u);
}

TEST_F(Nrf24l01Model, UnacknowledgedPacketIsRetransmittedUntilMaxRtAndThenWaits) {
    configure();
    write(0x00, 0x0A);  // PWR_UP, transmit
    delay_ms(2);
    air.handle("listen", {"off"});
    write(0x04, 0x13);  // ARD 500 us, ARC 3
    cmd({0xA0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    set_ce(true);
    delay_ms(5);
    ASSERT_EQ(air.heard().size(), 4u);
    const double frame_time = air.heard()[0].frame.seconds();
    // Preamble, three address bytes, nine control bits, 20 payload bytes and one CRC byte: 209
    // bits, or 209 us at 1 Mbit/s. Attempts therefore start 709 us apart.
    EXPECT_NEAR(frame_time, (8 + 24 + 9 + 160 + 8) / 1e6, 1e-9);
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_NEAR(chip.seconds(air.heard()[i].frame.at - air.heard()[i - 1].frame.at), frame_time + 500e-6, 2e-6);
    EXPECT_EQ(cmd({0xFF})[0] & 0x30, 0x10);  // MAX_RT
    EXPECT_FALSE(irq());
    EXPECT_EQ(read(0x08), 0x13);  // one lost packet, three retransmissions
    EXPECT_EQ(radio.tx_fifo_size(), 1u) << "the packet stays";
    delay_ms(5);
    EXPECT_EQ(air.heard().size(), 4u) << "nothing is sent while MAX_RT is set";

    air.handle("listen", {"on"});
    // CE is still high and the packet still first in the FIFO, so clearing MAX_RT is enough to
    // send it again.
    write(0x07, 0x10);
    delay_ms(2);
    ASSERT_EQ(air.heard().size(), 5u);
    EXPECT_TRUE(air.heard()[4].acknowledged);
    EXPECT_EQ(cmd({0xFF})[0] & 0x30, 0x20);  // TX_DS
    // The retransmission count restarts with the new attempt, while the lost-packet count in the
    // upper half stays at 1.
    EXPECT_EQ(read(0x08), 0x10);
    EXPECT_EQ(radio.tx_fifo_size(), 0u);
    write(0x05, 10);
    EXPECT_EQ(read(0x08), 0x00) << "writing RF_CH restarts the lost-packet count";
}

TEST_F(Nrf24l01Model, WithoutAutoAcknowledgeAPacketCountsAsSentAtTheEndOfItsFrame) {
    configure();
    // With EN_AA at 0 no acknowledgement is awaited, so TX_DS is set even though the peer is off.
    write(0x01, 0x00);
    write(0x00, 0x0A);
    delay_ms(2);
    air.handle("listen", {"off"});
    cmd({0xA0, 1});
    set_ce(true);
    delay_us(20);
    set_ce(false);  // a short pulse still sends the packet
    delay_ms(1);
    ASSERT_EQ(air.heard().size(), 1u);
    EXPECT_EQ(air.heard()[0].frame.crc_bytes, 1) << "EN_CRC set in CONFIG";
    EXPECT_EQ(cmd({0xFF})[0] & 0x30, 0x20);
    EXPECT_EQ(radio.mode(), Mode::standby_1);
}

TEST_F(Nrf24l01Model, AFrameThatBeganBeforeTheChipListenedIsMissed) {
    configure();
    write(0x00, 0x0B);
    set_ce(true);
    delay_ms(2);
    const sim::Cycles listening = chip.now();
    set_ce(false);
    delay_us(10);
    set_ce(true);  // standby-I and back: 130 us of settling, deaf
    delay_us(200);
    ASSERT_EQ(radio.mode(), Mode::rx);
    sim::RadioFrame f = frame(3);
    f.at = listening;
    EXPECT_FALSE(radio.receive(f)) << "its start fell into the settling";
    f.at = chip.now();
    EXPECT_TRUE(radio.receive(f));
}

// An acknowledge that comes back from the air after the frame (as on a bench of boards) counts if
// it is for the frame on the air and arrives before the chip stops waiting for it.
TEST_F(Nrf24l01Model, AnAcknowledgeFromTheAirCountsOnlyForTheFrameOnTheAir) {
    configure();
    write(0x00, 0x0A);
    delay_ms(2);
    air.handle("listen", {"off"});
    EXPECT_EQ(radio.next_frame_at(), chip.now() + chip.cycles(130e-6)) << "settling into TX comes first";
    cmd({0xA0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    set_ce(true);
    const sim::Cycles settled = chip.now() + chip.cycles(130e-6);
    EXPECT_LE(radio.next_frame_at(), settled);
    delay_us(150);
    ASSERT_EQ(air.heard().size(), 1u);
    const sim::Cycles begun = air.heard()[0].frame.at;
    // The frame began 130 us after CE rose: the acknowledge is due 388 us later (frame, 130 us,
    // acknowledge frame), the retransmission 459 us later (frame and ARD 250 us).
    radio.acknowledge(begun + 1);  // some other frame's
    delay_us(400);
    EXPECT_EQ(cmd({0xFF})[0] & 0x20, 0x00) << "no TX_DS for another frame's acknowledge";
    EXPECT_EQ(air.heard().size(), 1u);
    delay_us(100);
    ASSERT_EQ(air.heard().size(), 2u) << "retransmitted after ARD";
    radio.acknowledge(air.heard()[1].frame.at);
    delay_us(400);
    EXPECT_EQ(cmd({0xFF})[0] & 0x30, 0x20) << "TX_DS";
    EXPECT_EQ(air.heard().size(), 2u);
    EXPECT_EQ(radio.tx_fifo_size(), 0u);
}

// Two receivers on the sender's address both acknowledge each frame, at the same moment: the
// acknowledges collide, so the sender hears none and retransmits until MAX_RT, as with no
// receiver at all. One receiver alone is heard at once.
TEST_F(Nrf24l01Model, TwoAcknowledgesOfOneFrameCollideAndTheSenderRetransmits) {
    auto collisions = [this] {
        std::ostringstream report;
        radio.report(report);
        const std::string text = report.str();
        const std::size_t at = text.find("ack-collisions ");
        return at == std::string::npos ? -1 : std::stoi(text.substr(at + 15));
    };
    for (const bool second_receiver : {false, true}) {
        SCOPED_TRACE(second_receiver ? "two receivers" : "one receiver");
        configure();
        write(0x07, 0x30);
        write(0x00, 0x0A);
        delay_ms(2);
        const std::size_t before = air.heard().size();
        cmd({0xA0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
        set_ce(true);
        // The peer acknowledges every frame it hears; the second receiver, over the air, too.
        const sim::Cycles end = chip.now() + chip.cycles(3e-3);
        for (std::size_t seen = before; chip.now() < end;) {
            delay_us(10);
            for (; seen < air.heard().size(); ++seen)
                if (second_receiver) radio.acknowledge(air.heard()[seen].frame.at);
        }
        set_ce(false);
        const std::uint8_t flags = cmd({0xFF})[0] & 0x30;
        if (second_receiver) {
            EXPECT_EQ(flags, 0x10) << "MAX_RT";
            EXPECT_EQ(air.heard().size() - before, 4u) << "the frame and three retransmissions";
            EXPECT_EQ(read(0x08) & 0x0F, 3);
            EXPECT_EQ(radio.tx_fifo_size(), 1u) << "the packet stays";
            EXPECT_EQ(collisions(), 4);
        } else {
            EXPECT_EQ(flags, 0x20) << "TX_DS";
            EXPECT_EQ(air.heard().size() - before, 1u);
            EXPECT_EQ(read(0x08) & 0x0F, 0);
            EXPECT_EQ(collisions(), 0);
        }
        cmd({0xE1});
        write(0x07, 0x30);
        write(0x00, 0x08);
    }
}

// W_REGISTER belongs to power-down and standby. In RX and TX the writes that change nothing of
// the radio path are counted only; a change of a setting in use stops the run.
TEST_F(Nrf24l01Model, RegisterWritesOutsideStandbyAreCountedAndChangesThereAreFaults) {
    listen();
    write(0x07, 0x70);                     // STATUS flags cleared in RX
    write(0x00, 0x0B);                     // CONFIG rewritten unchanged
    write(0x00, 0x3B);                     // interrupt masks
    cmd({0x2A, 1, 2, 3});                  // RX_ADDR_P0 unchanged
    EXPECT_EQ(radio.writes_outside_standby(), 4u);
    std::ostringstream report;
    radio.report(report);
    EXPECT_NE(report.str().find("writes-outside-standby 4 CONFIG 2 STATUS 1 RX_ADDR_P0 1"), std::string::npos)
        << report.str();
    write(0x00, 0x08);  // powering down is taken in any mode
    EXPECT_EQ(radio.mode(), Mode::power_down);
    write(0x05, 11);    // and in power-down anything goes
    EXPECT_EQ(radio.writes_outside_standby(), 5u);

    const struct {
        const char* what;
        Bytes command;
    } changes[] = {
        {"channel", {0x25, 12}},
        {"data rate", {0x26, 0x0F}},
        {"receive mode off", {0x20, 0x0A}},
        {"pipe 0 address", {0x2A, 1, 2, 4}},
        {"payload width", {0x31, 19}},
        {"pipes", {0x22, 0x01}},
    };
    for (const auto& c : changes) {
        write(0x05, 10);
        write(0x00, 0x0B);
        delay_ms(2);
        ASSERT_EQ(radio.mode(), Mode::rx);
        EXPECT_THROW(cmd(c.command), sim::Stop) << c.what;
        sfr::PORT_A.LAT.set(sfr::bit(4));
    }
    // In TX too: a packet under way while the channel changes.
    set_ce(false);
    write(0x00, 0x0A);
    delay_ms(2);
    air.handle("listen", {"off"});
    cmd({0xA0, 1});
    set_ce(true);
    delay_us(150);
    ASSERT_EQ(radio.mode(), Mode::tx);
    EXPECT_THROW(write(0x05, 12), sim::Stop);
    sfr::PORT_A.LAT.set(sfr::bit(4));
}

// The acknowledge of a sent packet comes back on pipe 0: with pipe 0 disabled the chip never takes
// it and retransmits until MAX_RT, although the peer acknowledges every attempt.
TEST_F(Nrf24l01Model, AnAcknowledgeIsTakenOnlyWithPipeZeroEnabled) {
    for (const std::uint8_t pipes : {0x02, 0x03}) {
        configure();
        write(0x02, pipes);
        write(0x07, 0x30);
        write(0x00, 0x0A);
        delay_ms(2);
        air.handle("listen", {"on"});
        cmd({0xA0, 7});
        set_ce(true);
        delay_ms(3);
        set_ce(false);
        const std::uint8_t flags = cmd({0xFF})[0] & 0x30;
        if (pipes & 1) {
            EXPECT_EQ(flags, 0x20) << "TX_DS";
            EXPECT_EQ(read(0x08) & 0x0F, 0) << "no retransmission";
        } else {
            EXPECT_EQ(flags, 0x10) << "MAX_RT";
            EXPECT_EQ(read(0x08) & 0x0F, 3) << "every retransmission spent";
            EXPECT_TRUE(air.heard().back().acknowledged) << "the peer did acknowledge";
        }
        cmd({0xE1});
        write(0x00, 0x08);
    }
}

// In mode 1 the module changes MOSI on the rising edges the chip samples on: a register write
// lands one bit late, and reading back in mode 0 shows the register unchanged.
TEST_F(Nrf24l01Model, TakesNoCommandInAModeWhoseEdgesDoNotFit) {
    SPI1_close();
    SPI1_mode(1);
    SPI1_open(SPI_master);
    write(0x05, 0x4C);
    SPI1_close();
    SPI1_mode(0);
    SPI1_open(SPI_master);
    EXPECT_EQ(read(0x05), 0x02) << "RF_CH keeps its reset value";
}

}  // namespace
