// The SD card model byte by byte, as the SD physical layer specification's SPI mode describes
// the card: no driver involved, the test clocks the bytes itself.
#include <gtest/gtest.h>

#include <sstream>

#include "pic32mx_hw.h"
#include "sd_board.h"

namespace {

using test::ImageFile;
using Type = sim::SdCard::Type;

// Clocks a simulated SD card one SPI byte at a time and checks its answers, their timing and what
// reaches the image file. The CardModel fixture gives each test its own board, image and selected
// card. Simulated time moves on by one byte before each exchange, so latency and busy periods are
// measured by counting bytes. Commands go out as six-byte frames, and CMD0 has to be the first.
// Reads and writes need the whole start-up sequence, after which the tests clock tokens, data and
// CRC bytes by hand.
constexpr std::uint32_t CNPUA_SET = 0xBF886058;

class CardModel : public ::testing::Test {
protected:
    explicit CardModel(Type type = Type::sdhc, sim::SdCard::Timing timing = {}) : card(attach(type, timing)) {
        clock.ckp = true;  // mode 3
        clock.cycles_per_byte = 160;
        clock.hz = 1.6e6;
        hw::write32(CNPUA_SET, 1u << 8);  // the pull-up of the data line
        power_up_clocks();
    }
    sim::SdCard& attach(Type type, sim::SdCard::Timing timing) {
        std::vector<std::uint8_t> bytes(2048 * 512, 0);
        for (std::size_t i = 0; i < 512; ++i) bytes[5 * 512 + i] = static_cast<std::uint8_t>(i);  // sector 5: 0, 1, 2 ...
        std::fill(bytes.begin() + 6 * 512, bytes.begin() + 7 * 512, 0xFF);                       // sector 6: all ones
        image = std::make_unique<ImageFile>(bytes);
        return board.spi(1).attach<sim::SdCard>("CARD", test::SdBoard::WIRING, type, image->path(), timing);
    }
    void select() { board.pins().drive(sim::pin("RC2"), sim::Drive::low); }
    void deselect() { board.pins().drive(sim::pin("RC2"), sim::Drive::high); }
    // What a host sends first: ten bytes of ones with the card deselected (80 clocks), then the select.
    void power_up_clocks(int bytes = 10) {
        deselect();
        for (int i = 0; i < bytes; ++i) {
            board.chip().clock().advance(clock.cycles_per_byte);
            card.clocked_while_deselected(0xFF, clock);
        }
        select();
    }
    std::uint8_t byte(std::uint8_t mosi = 0xFF) {
        board.chip().clock().advance(clock.cycles_per_byte);
        return card.exchange(mosi, clock);
    }
    std::vector<std::uint8_t> bytes(std::size_t n) {
        std::vector<std::uint8_t> got;
        for (std::size_t i = 0; i < n; ++i) got.push_back(byte());
        return got;
    }
    // A command frame (CMD0's and CMD8's CRC unless told otherwise), then the first byte with
    // bit 7 clear among the next 9, or 0xFF.
    std::uint8_t command(std::uint8_t index, std::uint32_t arg = 0, int crc = -1) {
        if (crc < 0) crc = index == 0 ? 0x95 : index == 8 && arg == 0x1AA ? 0x87 : 0x01;
        for (std::uint8_t b : {static_cast<std::uint8_t>(0x40 | index), static_cast<std::uint8_t>(arg >> 24),
                               static_cast<std::uint8_t>(arg >> 16), static_cast<std::uint8_t>(arg >> 8),
                               static_cast<std::uint8_t>(arg), static_cast<std::uint8_t>(crc)})
            byte(b);
        for (int i = 0; i < 9; ++i)
            if (std::uint8_t r = byte(); !(r & 0x80)) return r;
        return 0xFF;
    }
    // CMD8 with the check pattern, for a card of SD version 2; its R7 read and dropped.
    void interface_condition() {
        if (card.type() != Type::sd2 && card.type() != Type::sdhc) return;
        ASSERT_EQ(command(8, 0x1AA), 0x01);
        bytes(4);
    }
    // The power-up clocks, CMD0, CMD8, then the start-up command until the card is ready.
    void start() {
        power_up_clocks();
        ASSERT_EQ(command(0), 0x01);
        interface_condition();
        for (int i = 0; i < 1000 && !card.ready(); ++i) {
            if (card.type() == Type::mmc) {
                command(1);
            } else {
                command(55);
                command(41, 1u << 30);
            }
            board.chip().clock().advance(board.chip().cycles(1e-3));
        }
        ASSERT_TRUE(card.ready());
    }
    void wait_ready() {
        for (int n = 0; n < 100000 && byte() != 0xFF; ++n) {
        }
    }
    // Bytes until the data token; how many 0xFF came first.
    int until_token(std::uint8_t* token) {
        for (int n = 0; n < 100000; ++n)
            if ((*token = byte()) != 0xFF) return n;
        return -1;
    }

    sim::Board board{sim::Part::PIC32MX150F128D, test::SdBoard::CLOCK_HZ};
    std::unique_ptr<ImageFile> image;
    sim::SpiClock clock;
    sim::SdCard& card;
};

TEST_F(CardModel, InItsPowerUpStateTheCardTakesOnlyCmd0WithItsCrc) {
    EXPECT_EQ(command(8, 0x1AA), 0xFF) << "no answer before CMD0";
    EXPECT_EQ(command(0, 0, 0x01), 0xFF) << "CMD0 with a wrong CRC is not taken";
    EXPECT_EQ(command(0), 0x01) << "idle, in SPI mode";
    // R1 is a set of flags: 0x05 is idle (0x01) plus illegal command (0x04).
    EXPECT_EQ(command(17, 0), 0x05) << "idle, a read is an illegal command";
}

TEST_F(CardModel, TakesCmd0OnlyAfter74ClocksDeselectedWithItsDataInputHigh) {
    // A host that sends CMD0 too early (or clocks zeros, or keeps the card selected) gets no answer.
    const struct {
        const char* what;
        int ones_deselected, zeros_deselected, ones_selected;
        bool answers;
    } cases[] = {{"no clocks", 0, 0, 0, false},
                 {"72 clocks", 9, 0, 0, false},
                 {"80 clocks of zeros", 0, 10, 0, false},
                 {"80 clocks with the card selected", 0, 0, 10, false},
                 {"80 clocks", 10, 0, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        card.pull();
        card.insert();
        power_up_clocks(c.ones_deselected);
        deselect();
        for (int i = 0; i < c.zeros_deselected; ++i) card.clocked_while_deselected(0x00, clock);
        select();
        for (int i = 0; i < c.ones_selected; ++i) byte();
        EXPECT_EQ(command(0), c.answers ? 0x01 : 0xFF);
    }
}

TEST_F(CardModel, SendsAStuffByteWithBit7ClearAfterCmd12BeforeItsR1) {
    start();
    ASSERT_EQ(command(18, 0), 0x00);
    std::uint8_t token = 0;
    until_token(&token);
    bytes(100);  // into the first block
    for (std::uint8_t b : {0x4C, 0x00, 0x00, 0x00, 0x00, 0x01}) byte(b);
    // A host that takes the first byte with bit 7 clear as the answer reads the stuff byte.
    EXPECT_EQ(byte(), 0x7F) << "the stuff byte";
    std::uint8_t r1 = 0xFF;
    for (int i = 0; i < 8 && (r1 & 0x80); ++i) r1 = byte();
    EXPECT_EQ(r1, 0x00) << "R1 after the stuff byte";
    wait_ready();
    card.handle("stuff-byte", {"00"});
    ASSERT_EQ(command(18, 0), 0x00);
    until_token(&token);
    for (std::uint8_t b : {0x4C, 0x00, 0x00, 0x00, 0x00, 0x01}) byte(b);
    EXPECT_EQ(byte(), 0x00) << "a stuff byte the script chose";
}

class SdCardModel : public CardModel, public ::testing::WithParamInterface<Type> {
protected:
    SdCardModel() : CardModel(GetParam()) {}
};

TEST_P(SdCardModel, StartsWithCmd1AsWellInSpiMode) {
    ASSERT_EQ(command(0), 0x01);
    interface_condition();
    std::uint8_t r1 = 0x01;
    for (int i = 0; i < 1000 && r1 == 0x01; ++i) {
        r1 = command(1, 1u << 30);
        board.chip().clock().advance(board.chip().cycles(1e-3));
    }
    EXPECT_EQ(r1, 0x00) << "CMD1 refused";
    EXPECT_TRUE(card.ready());
}

INSTANTIATE_TEST_SUITE_P(Types, SdCardModel, ::testing::Values(Type::sd1, Type::sd2, Type::sdhc),
                         [](const auto& info) {
                             std::string name = test::type_name(info.param);
                             for (char& c : name) c = c == ' ' ? '_' : c;
                             return name;
                         });

TEST_F(CardModel, AnUndrivenDataLineReadsWhatItsPullResistorsMakeOfIt) {
    EXPECT_EQ(byte(), 0xFF) << "not in SPI mode yet: the pull-up";
    // PIC32 registers have their clear address 4 and their set address 8 above the register
    // itself, so CNPUA_SET - 4 clears bit 8, which is RA8.
    hw::write32(CNPUA_SET - 4, 1u << 8);  // pull-up off, the line floats (low in this simulator)
    EXPECT_EQ(byte(), 0x00);
    card.pull();
    EXPECT_EQ(byte(), 0x00);
    EXPECT_TRUE(board.pins().level(sim::pin("RC5"))) << "card detect: the board's resistor, no card";
    card.insert();
    EXPECT_FALSE(board.pins().level(sim::pin("RC5"))) << "card detect: the switch to ground";
}

TEST_F(CardModel, StartsAfterItsStartUpTimeAndTellsItsCapacityInTheOcr) {
    ASSERT_EQ(command(0), 0x01);
    EXPECT_EQ(command(8, 0x1AA, 0x01), 0x09) << "CMD8's CRC is always checked";
    ASSERT_EQ(command(8, 0x1AA), 0x01);
    EXPECT_EQ(bytes(4), (std::vector<std::uint8_t>{0x00, 0x00, 0x01, 0xAA})) << "R7: voltage accepted, pattern echoed";
    EXPECT_EQ(command(58), 0x01);
    EXPECT_EQ(bytes(4), (std::vector<std::uint8_t>{0x00, 0xFF, 0x80, 0x00})) << "OCR: still powering up";
    // A high-capacity card never starts for a host that does not take high capacity.
    const double began = board.chip().seconds(board.chip().now());
    for (int i = 0; i < 30; ++i) {
        command(55);
        EXPECT_EQ(command(41, 0), 0x01);
        board.chip().clock().advance(board.chip().cycles(1e-3));
    }
    EXPECT_FALSE(card.ready());
    std::uint8_t r1 = 0x01;
    while (r1 == 0x01) {
        EXPECT_EQ(command(55), 0x01);
        r1 = command(41, 1u << 30);
    }
    EXPECT_EQ(r1, 0x00);
    EXPECT_GE(board.chip().seconds(board.chip().now()) - began, card.timing().start_up) << "started before its time";
    EXPECT_EQ(command(58), 0x00);
    EXPECT_EQ(bytes(4), (std::vector<std::uint8_t>{0xC0, 0xFF, 0x80, 0x00})) << "OCR: ready, high capacity";
}

TEST_F(CardModel, AHighCapacityCardStartsOnlyAfterCmd8SinceTheLastCmd0) {
    // Without CMD8 the card takes the host for one of version 1, which cannot address it: it
    // stays idle however long ACMD41 (or CMD1) is repeated with HCS set.
    const struct {
        const char* what;
        std::vector<int> before;  // commands after the first CMD0: 8 (with R7), 0
        bool starts;
    } cases[] = {
        {"no CMD8", {}, false},
        {"CMD8", {8}, true},
        {"CMD8, then CMD0 again", {8, 0}, false},
        {"CMD8, CMD0, CMD8", {8, 0, 8}, true},
    };
    for (const auto& c : cases) {
        for (bool cmd1 : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (cmd1 ? ", CMD1" : ", ACMD41"));
            card.pull();
            card.insert();
            power_up_clocks();
            ASSERT_EQ(command(0), 0x01);
            for (int index : c.before) {
                if (index == 8) {
                    interface_condition();
                } else {
                    ASSERT_EQ(command(0), 0x01);
                }
            }
            std::uint8_t r1 = 0x01;
            for (int i = 0; i < 400 && r1 == 0x01; ++i) {
                if (!cmd1) command(55);
                r1 = command(cmd1 ? 1 : 41, 1u << 30);
                board.chip().clock().advance(board.chip().cycles(1e-3));
            }
            EXPECT_EQ(card.ready(), c.starts);
            EXPECT_EQ(r1, c.starts ? 0x00 : 0x01);
        }
    }
}

TEST_F(CardModel, SendsABlockAfterItsReadLatencyWithTheCrc16OfItsData) {
    start();
    ASSERT_EQ(command(17, 6), 0x00);
    std::uint8_t token = 0;
    const int waited = until_token(&token);
    EXPECT_EQ(token, 0xFE);
    // The two added bytes are R1, already read by command(), and the token itself. With 38 bytes
    // of 0xFF between them the sum is 40 bytes, or 200 us; the tolerance allows one byte either
    // way.
    EXPECT_NEAR((waited + 2) * 5e-6, 200e-6, 6e-6) << "the data token comes after the read latency (R1 counted)";
    EXPECT_EQ(bytes(512), std::vector<std::uint8_t>(512, 0xFF));
    EXPECT_EQ(bytes(2), (std::vector<std::uint8_t>{0x7F, 0xA1})) << "the standard's CRC16 of 512 bytes of 0xFF";
    // Blocks follow one another until CMD12: a stuff byte, R1, then a short busy.
    ASSERT_EQ(command(18, 5), 0x00);
    for (std::uint32_t block = 5; block <= 6; ++block) {
        until_token(&token);
        ASSERT_EQ(token, 0xFE);
        const std::vector<std::uint8_t> data = bytes(512);
        EXPECT_EQ(data, card.sector(block));
        // The CRC has to be clocked out before the next search, or until_token() could take its
        // first byte for a token.
        bytes(2);
    }
    // CMD12 (0x40 | 12 = 0x4C) is sent by hand because command() returns the first byte with bit 7
    // clear, which would hide where the stuff byte ends and R1 begins.
    for (std::uint8_t b : {0x4C, 0x00, 0x00, 0x00, 0x00, 0x01}) byte(b);
    byte();  // the stuff byte
    EXPECT_EQ(bytes(2), (std::vector<std::uint8_t>{0xFF, 0x00})) << "R1 after one byte";
    EXPECT_EQ(byte(), 0x00) << "busy";
    EXPECT_EQ(bytes(8).back(), 0xFF);
}

TEST_F(CardModel, TakesAWrittenBlockWithADataResponseAndProgramsItWhileBusy) {
    start();
    ASSERT_EQ(command(24, 9), 0x00);
    byte();
    byte(0xFE);
    for (int i = 0; i < 512; ++i) byte(0xA5);
    byte(), byte();  // CRC, not checked
    // The upper three bits of a data response are undefined, hence the mask.
    EXPECT_EQ(byte() & 0x1F, 0x05) << "data accepted";
    int busy = 0;
    while (byte() == 0x00) ++busy;
    // 1 ms is 200 bytes of 5 us, and the tolerance is two bytes.
    EXPECT_NEAR(busy * 5e-6, 1e-3, 10e-6) << "busy for its programming time";
    EXPECT_EQ(image->sector(9), std::vector<std::uint8_t>(512, 0xA5));
    // A block and the stop token of a multiple-block write; busy follows the byte after the token.
    ASSERT_EQ(command(25, 10), 0x00);
    byte();
    byte(0xFC);
    // 512 data bytes and two for the CRC.
    for (int i = 0; i < 514; ++i) byte(0x3C);
    EXPECT_EQ(byte() & 0x1F, 0x05);
    while (byte() == 0x00) {
    }
    byte(0xFD);
    EXPECT_EQ(byte(), 0xFF);
    EXPECT_EQ(byte(), 0x00);
    // The busy period is not clocked to its end here, so the card is settled before the image is
    // read.
    card.settle();
    EXPECT_EQ(image->sector(10), std::vector<std::uint8_t>(512, 0x3C));
}

TEST_F(CardModel, TakesADataTokenOnlyAfterAByteBetweenItAndTheR1) {
    // The host must leave at least one byte after a write command's R1 (NWR); a token in the
    // very next byte, or one sent with the R1 still to come, is not a token to the card.
    start();
    const struct {
        int gap;  // bytes between R1 and the token; -1: the token in place of the R1
        bool taken;
    } cases[] = {{-1, false}, {0, false}, {1, true}, {4, true}};
    std::uint32_t block = 20;
    for (auto c : cases) {
        SCOPED_TRACE("token after " + std::to_string(c.gap) + " bytes");
        for (std::uint8_t b : std::vector<std::uint8_t>{0x58, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(block), 0x01}) byte(b);
        if (c.gap < 0) {
            byte(0xFE);  // with NCR = 1 the R1 comes in the next byte
            ASSERT_EQ(byte(), 0x00);
        } else {
            ASSERT_EQ(byte(), 0xFF);
            ASSERT_EQ(byte(), 0x00) << "R1";
            bytes(static_cast<std::size_t>(c.gap));
            byte(0xFE);
        }
        for (int i = 0; i < 514; ++i) byte(0x5A);
        const std::uint8_t response = byte();
        wait_ready();
        card.settle();
        EXPECT_EQ((response & 0x1F) == 0x05, c.taken) << std::hex << int(response);
        EXPECT_EQ(image->sector(block) == std::vector<std::uint8_t>(512, 0x5A), c.taken);
        deselect();
        select();
        ++block;
    }
}

TEST_F(CardModel, RefusesAddressesThatDoNotFitItsAddressing) {
    start();
    EXPECT_EQ(command(17, 2048), 0x40) << "block 2048 is beyond the card";
    EXPECT_EQ(command(24, 2048 * 512), 0x40) << "a byte address on a block-addressed card";
    EXPECT_EQ(command(17, 2047), 0x00);
}

class ByteAddressedCardModel : public CardModel {
protected:
    ByteAddressedCardModel() : CardModel(Type::sd2) {}
};

TEST_F(ByteAddressedCardModel, TakesByteAddressesOfWholeBlocksOnly) {
    start();
    EXPECT_EQ(command(17, 5), 0x20) << "a block number on a byte-addressed card is misaligned";
    // 2048 * 512 is aligned but is the first byte past the end, so the answer is a parameter error
    // (0x40), not an address error (0x20).
    EXPECT_EQ(command(17, 2048 * 512), 0x40);
    ASSERT_EQ(command(17, 5 * 512), 0x00);
    std::uint8_t token = 0;
    until_token(&token);
    EXPECT_EQ(bytes(4), (std::vector<std::uint8_t>{0, 1, 2, 3}));
}

TEST_F(CardModel, APulledCardLosesWhatItHadNotProgrammedAndStartsOverWhenBack) {
    for (bool at_busy_start : {false, true}) {
        SCOPED_TRACE(at_busy_start ? "committed when busy starts" : "committed when busy ends");
        card.insert();
        card.timing().commit_at_busy_start = at_busy_start;
        start();
        card.pull_at(card.blocks_received() + 1, sim::SdCard::Stage::during_busy);
        ASSERT_EQ(command(24, 11), 0x00);
        byte();
        byte(0xFE);
        for (int i = 0; i < 514; ++i) byte(0x77);
        EXPECT_EQ(byte() & 0x1F, 0x05) << "the block is accepted before the card goes";
        EXPECT_EQ(byte(), 0xFF) << "pulled: the line undriven";
        EXPECT_FALSE(card.inserted());
        EXPECT_EQ(image->sector(11) == std::vector<std::uint8_t>(512, 0x77), at_busy_start);
        card.insert();
        EXPECT_EQ(command(17, 0), 0xFF) << "back in the socket: power-up state again";
    }
    // Pulled in the middle of a block: nothing of it reaches the card.
    start();
    card.pull_at(card.blocks_received() + 1, sim::SdCard::Stage::inside_block, 100);
    ASSERT_EQ(command(24, 12), 0x00);
    byte();
    byte(0xFE);
    for (int i = 0; i < 514; ++i) byte(0x66);
    EXPECT_EQ(byte(), 0xFF) << "no data response, the line undriven";
    card.settle();
    EXPECT_EQ(image->sector(12), std::vector<std::uint8_t>(512, 0x00));
}

TEST_F(CardModel, DeselectingEndsAResponse) {
    ASSERT_EQ(command(0), 0x01);
    ASSERT_EQ(command(8, 0x1AA), 0x01);
    deselect();
    select();
    EXPECT_EQ(bytes(4), std::vector<std::uint8_t>(4, 0xFF)) << "the rest of R7 is gone";
}

TEST_F(CardModel, FaultsAsInjected) {
    start();
    card.faults().stuck_busy = true;
    EXPECT_EQ(bytes(3), std::vector<std::uint8_t>(3, 0x00)) << "the data line held low";
    card.faults() = {};
    card.faults().data_response = 0x0D;
    ASSERT_EQ(command(24, 3), 0x00);
    byte();
    byte(0xFE);
    for (int i = 0; i < 514; ++i) byte(0x11);
    EXPECT_EQ(byte(), 0x0D);
    wait_ready();
    card.settle();
    EXPECT_EQ(image->sector(3), std::vector<std::uint8_t>(512, 0x00)) << "a refused block is not written";
    card.faults() = {};
    card.faults().error_token = 0x08;
    ASSERT_EQ(command(17, 3), 0x00);
    std::uint8_t token = 0;
    until_token(&token);
    EXPECT_EQ(token, 0x08);
}

TEST_F(CardModel, TakesScriptedActionsAndReportsWhatHappened) {
    board.script("1ms CARD pull");
    board.script("2ms CARD insert");
    board.script("2ms CARD fault write-response 0B");
    // The scripted actions run as the clock passes their times. No byte is exchanged, which is why
    // the report counts no commands.
    board.chip().clock().advance(board.chip().cycles(3e-3));
    EXPECT_TRUE(card.inserted());
    EXPECT_EQ(card.faults().data_response, std::optional<std::uint8_t>{0x0B});
    EXPECT_FALSE(card.handle("fault", {"melt"}));
    std::ostringstream out;
    card.report(out);
    const std::string path = image->path();
    EXPECT_EQ(out.str(), "sdcard CARD SDHC sectors 2048 image " + path + "\n"
                         "sdcard CARD inserted 0.000000000\n"
                         "sdcard CARD pulled 0.001000000\n"
                         "sdcard CARD inserted 0.002000000\n"
                         "sdcard CARD commands 0 blocks-sent 0 blocks-received 0 blocks-committed 0\n");
}

TEST(CardModelImage, MustHoldACapacityItsCsdCanState) {
    ImageFile odd(2047);
    sim::Board board{sim::Part::PIC32MX150F128D, test::SdBoard::CLOCK_HZ};
    EXPECT_THROW(board.spi(1).attach<sim::SdCard>("CARD", test::SdBoard::WIRING, Type::sdhc, odd.path()),
                 std::invalid_argument);
    EXPECT_THROW(board.spi(1).attach<sim::SdCard>("CARD2", test::SdBoard::WIRING, Type::sd2, odd.path()),
                 std::invalid_argument);
}

TEST(CardModelImage, AVersion1CsdWritesBlocksOfItsReadBlockLength) {
    // Above 1 GiB a CSD version 1.0 counts in blocks of 1 or 2 KiB; an SD card's write block is
    // as long as its read block, so its erase sector (32 write blocks) grows with it. An MMC
    // writes 512-byte blocks.
    const struct {
        Type type;
        std::uint64_t sectors;
        unsigned read_bl_len, write_bl_len, erase_sectors;
    } cases[] = {
        {Type::sd1, 2048, 9, 9, 32},
        {Type::sd1, 1u << 22, 10, 10, 64},
        {Type::sd2, 1u << 23, 11, 11, 8192},  // its erase size is the SD status's AU
        {Type::mmc, 1u << 22, 10, 9, 16 * 28},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(test::type_name(c.type)) + " of " + std::to_string(c.sectors) + " sectors");
        ImageFile image(c.sectors);
        sim::Board board{sim::Part::PIC32MX150F128D, test::SdBoard::CLOCK_HZ};
        const auto& card = board.spi(1).attach<sim::SdCard>("CARD", test::SdBoard::WIRING, c.type, image.path());
        const std::array<std::uint8_t, 16>& csd = card.csd();
        EXPECT_EQ(csd[5] & 0x0F, c.read_bl_len) << "READ_BL_LEN, bits 83-80";
        EXPECT_EQ((csd[12] & 0x03) << 2 | csd[13] >> 6, c.write_bl_len) << "WRITE_BL_LEN, bits 25-22";
        EXPECT_EQ(card.erase_block_sectors(), c.erase_sectors);
    }
}

}  // namespace
