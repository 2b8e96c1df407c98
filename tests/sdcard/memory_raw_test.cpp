// The SD card link and disk layer against the SD card model: start-up of each card type, the
// commands and addresses on the bus, sector reads and writes, control requests, the card's
// faults and a pulled card, and the pure arithmetic of the control requests.
#include <gtest/gtest.h>

#include <sstream>

#include "memory_raw.h"
#include "pic32mx_hw.h"
#include "sd_board.h"
#include "test_clock.h"

namespace {

using test::ImageFile;
using test::SdBoard;
using Type = sim::SdCard::Type;

constexpr std::uint32_t SPI1CON = 0xBF805800, SPI1BRG = 0xBF805830, LATC = 0xBF886230, TRISC = 0xBF886210;
constexpr std::uint32_t TRISA = 0xBF886010, LATA = 0xBF886030;
constexpr std::uint32_t ON = 1u << 15;

// The commands a card received, as "0 8 55 A41 ..." (A: an application command). Collapsed, a
// command or a pair of commands repeated in a row (a start-up loop) is shown once.
std::string commands_of(const sim::SdCard& card, std::size_t from = 0, bool collapsed = false) {
    std::vector<std::string> names;
    for (std::size_t i = from; i < card.commands().size(); ++i) {
        const std::uint8_t index = card.commands()[i].index;
        names.push_back((index & 0x80 ? "A" : "") + std::to_string(index & 0x3F));
    }
    for (std::size_t i = 0; collapsed && i < names.size();) {
        if (i + 3 < names.size() && names[i] == names[i + 2] && names[i + 1] == names[i + 3]) {
            names.erase(names.begin() + static_cast<long>(i) + 2, names.begin() + static_cast<long>(i) + 4);
        } else if (i + 1 < names.size() && names[i] == names[i + 1]) {
            names.erase(names.begin() + static_cast<long>(i) + 1);
        } else {
            ++i;
        }
    }
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : " ") + n;
    return text;
}

// A sector of recognisable bytes.
std::vector<BYTE> pattern(unsigned seed) {
    std::vector<BYTE> data(512);
    for (unsigned i = 0; i < 512; ++i) data[i] = static_cast<BYTE>(i * 7 + seed * 31 + (i >> 8));
    return data;
}

struct CardCase {
    Type type;
    UINT card_type;
    const char* start_up;  // the commands of a start-up, loops collapsed
};
void PrintTo(const CardCase& c, std::ostream* out) { *out << test::type_name(c.type); }

const CardCase card_cases[] = {
    {Type::mmc, CT_MMC, "0 8 55 1 16"},  // CMD55 is refused, so ACMD41 is never sent
    {Type::sd1, CT_SD1, "0 8 55 A41 16"},
    {Type::sd2, CT_SD2, "0 8 55 A41 58"},
    {Type::sdhc, CT_SD2 | CT_BLOCK, "0 8 55 A41 58"},
};

// A card of 2048 sectors (1 MiB) with its image, on the logger's wiring.
class DiskLayer : public ::testing::Test {
protected:
    explicit DiskLayer(Type type = Type::sdhc, sim::SdCard::Timing timing = {}, bool pull_up = true)
        : board(pull_up), card(board.attach(type, image.path(), timing)) {}
    double now() const { return board.chip.seconds(board.chip.now()); }
    ImageFile image{2048};
    SdBoard board;
    sim::SdCard& card;
};

class EveryCardType : public DiskLayer, public ::testing::WithParamInterface<CardCase> {
protected:
    EveryCardType() : DiskLayer(GetParam().type) {}
};

TEST_P(EveryCardType, StartsTheCardAtTheSlowClockThenSwitchesToTheFastOne) {
    EXPECT_EQ(disk_initialize(0), 0);
    EXPECT_EQ(CardType, GetParam().card_type);
    EXPECT_TRUE(card.ready());
    EXPECT_EQ(commands_of(card, 0, true), GetParam().start_up) << commands_of(card);
    EXPECT_EQ(card.fast_clock_bytes(), 0u) << "the card was clocked above 400 kHz before it was ready";
    EXPECT_EQ(board.chip.peek(SPI1BRG), 9u);
    EXPECT_EQ(disk_status(0), 0);

    // 80 bytes of clocks with the card deselected come before CMD0, all in SPI mode 3.
    const sim::SpiLog& log = board.spi.log();
    std::size_t idle_bytes = 0;
    while (idle_bytes < log.size() && log[idle_bytes].device.empty()) ++idle_bytes;
    EXPECT_GE(idle_bytes, 80u);
    for (const sim::SpiTransfer& t : log) ASSERT_EQ(t.mode, 3);
    EXPECT_NEAR(log.front().hz, 80e3, 1);
}

TEST_P(EveryCardType, ReadsAndWritesSectorsAtTheAddressesTheCardTakes) {
    ASSERT_EQ(disk_initialize(0), 0);
    const bool block_addressed = GetParam().type == Type::sdhc;
    const bool sd = GetParam().type != Type::mmc;
    const std::vector<BYTE> one = pattern(1);
    std::vector<BYTE> three;
    for (unsigned s = 2; s <= 4; ++s) {
        const std::vector<BYTE> p = pattern(s);
        three.insert(three.end(), p.begin(), p.end());
    }

    std::size_t from = card.commands().size();
    ASSERT_EQ(disk_write(0, one.data(), 100, 1), RES_OK);
    ASSERT_EQ(disk_write(0, three.data(), 1000, 3), RES_OK);
    // The address of sector n: n itself for block addressing, its byte address otherwise.
    const std::uint32_t at100 = block_addressed ? 100 : 100 * 512, at1000 = block_addressed ? 1000 : 1000 * 512;
    EXPECT_EQ(commands_of(card, from), sd ? "24 55 A23 25" : "24 25") << "ACMD23 goes ahead of CMD25 to SD cards only";
    const auto& cmds = card.commands();
    EXPECT_EQ(cmds[from].arg, at100);
    EXPECT_EQ(cmds.back().arg, at1000);
    if (sd) {
        EXPECT_EQ(cmds[cmds.size() - 2].arg, 3u) << "ACMD23 carries the block count";
    }
    card.settle();
    EXPECT_EQ(image.sector(100), one);
    for (unsigned s = 0; s < 3; ++s) EXPECT_EQ(image.sector(1000 + s), pattern(s + 2)) << "sector " << 1000 + s;

    from = card.commands().size();
    std::vector<BYTE> got(512 * 3);
    ASSERT_EQ(disk_read(0, got.data(), 100, 1), RES_OK);
    EXPECT_EQ(std::vector<BYTE>(got.begin(), got.begin() + 512), one);
    ASSERT_EQ(disk_read(0, got.data(), 1000, 3), RES_OK);
    EXPECT_EQ(got, three);
    EXPECT_EQ(commands_of(card, from), "17 18 12");
    EXPECT_EQ(card.commands()[from].arg, at100);
    EXPECT_EQ(card.commands()[from + 1].arg, at1000);
}

TEST_P(EveryCardType, AnswersControlRequestsFromTheCardsRegisters) {
    ASSERT_EQ(disk_initialize(0), 0);
    DWORD count = 0, block = 0;
    WORD size = 0;
    EXPECT_EQ(disk_ioctl(0, GET_SECTOR_COUNT, &count), RES_OK);
    EXPECT_EQ(count, card.sectors());
    EXPECT_EQ(disk_ioctl(0, GET_SECTOR_SIZE, &size), RES_OK);
    EXPECT_EQ(size, 512);
    EXPECT_EQ(disk_ioctl(0, GET_BLOCK_SIZE, &block), RES_OK);
    EXPECT_EQ(block, card.erase_block_sectors());
    BYTE type = 0;
    EXPECT_EQ(disk_ioctl(0, MMC_GET_TYPE, &type), RES_OK);
    EXPECT_EQ(type, GetParam().card_type);
    BYTE reg[16];
    EXPECT_EQ(disk_ioctl(0, MMC_GET_CSD, reg), RES_OK);
    EXPECT_TRUE(std::equal(reg, reg + 16, card.csd().begin()));
    EXPECT_EQ(disk_ioctl(0, MMC_GET_CID, reg), RES_OK);
    EXPECT_TRUE(std::equal(reg, reg + 16, card.cid().begin()));
    BYTE ocr[4];
    EXPECT_EQ(disk_ioctl(0, MMC_GET_OCR, ocr), RES_OK);
    EXPECT_EQ(static_cast<std::uint32_t>(ocr[0] << 24 | ocr[1] << 16 | ocr[2] << 8 | ocr[3]), card.ocr());
    BYTE status[64];
    EXPECT_EQ(disk_ioctl(0, MMC_GET_SDSTAT, status), GetParam().type == Type::mmc ? RES_ERROR : RES_OK);
    EXPECT_EQ(disk_ioctl(0, CTRL_SYNC, nullptr), RES_OK);
    // Codes it does not know, and a code that answers with nowhere to put the answer.
    const std::size_t commands = card.commands().size();
    for (BYTE code : {4, 5, 9, 15, 200}) EXPECT_EQ(disk_ioctl(0, code, reg), RES_PARERR) << "code " << int(code);
    EXPECT_EQ(disk_ioctl(0, GET_SECTOR_COUNT, nullptr), RES_PARERR);
    EXPECT_EQ(card.commands().size(), commands) << "an unsupported request reached the card";
}

INSTANTIATE_TEST_SUITE_P(Cards, EveryCardType, ::testing::ValuesIn(card_cases));

TEST_F(DiskLayer, OnlyStartedDriveZeroTakesRequests) {
    BYTE buf[512] = {};
    WORD size = 0;
    // Not started yet: drive 1 and a count of 0 are parameter errors first.
    EXPECT_EQ(disk_read(1, buf, 0, 1), RES_PARERR);
    EXPECT_EQ(disk_write(0, buf, 0, 0), RES_PARERR);
    EXPECT_EQ(disk_read(0, buf, 0, 1), RES_NOTRDY);
    EXPECT_EQ(disk_write(0, buf, 0, 1), RES_NOTRDY);
    EXPECT_EQ(disk_ioctl(0, GET_SECTOR_SIZE, &size), RES_NOTRDY);
    EXPECT_EQ(disk_ioctl(1, GET_SECTOR_SIZE, &size), RES_PARERR);
    EXPECT_EQ(disk_status(0), STA_NOINIT);
    EXPECT_TRUE(card.commands().empty());

    EXPECT_EQ(disk_initialize(1), 0) << "any drive number starts the one card";
    EXPECT_EQ(disk_status(1), STA_NOINIT);
    EXPECT_EQ(disk_status(0), 0);
    EXPECT_EQ(disk_read(0, buf, 0, 0), RES_PARERR);
    EXPECT_EQ(disk_write(1, buf, 0, 1), RES_PARERR);
    Stat = Stat | STA_PROTECT;
    EXPECT_EQ(disk_write(0, buf, 0, 1), RES_WRPRT);
    Stat = 0;
}

// Start-up faults: each leaves the card not started and the link off.
struct StartFault {
    const char* what;
    std::function<void(sim::SdCard&)> inject;
    Type type = Type::sdhc;
    bool pull_up = true;
};
void PrintTo(const StartFault& f, std::ostream* out) { *out << f.what; }

class StartFaults : public ::testing::TestWithParam<StartFault> {};

TEST_P(StartFaults, LeaveTheCardNotStartedWithinTheTimeOut) {
    const StartFault& f = GetParam();
    ImageFile image(2048);
    SdBoard board(f.pull_up);
    sim::SdCard& card = board.attach(f.type, image.path());
    f.inject(card);
    const double began = board.chip.seconds(board.chip.now());
    EXPECT_EQ(disk_initialize(0), STA_NOINIT);
    EXPECT_EQ(CardType, 0u);
    EXPECT_EQ(board.chip.peek(SPI1CON) & ON, 0u) << "the link stays on";
    // The 100 ms of the link's power-on, then the card's answers: at most the 1 s start-up
    // budget and a 500 ms ready wait or two.
    EXPECT_LT(board.chip.seconds(board.chip.now()) - began, 2.3);
    BYTE buf[512];
    EXPECT_EQ(disk_read(0, buf, 0, 1), RES_NOTRDY);
}

const StartFault start_faults[] = {
    {"no card in the socket", [](sim::SdCard& c) { c.pull(); }},
    {"no card and no pull-up", [](sim::SdCard& c) { c.pull(); }, Type::sdhc, false},
    {"a card without the pull-up on its data line", [](sim::SdCard&) {}, Type::sdhc, false},
    {"a card that answers nothing", [](sim::SdCard& c) { c.faults().mute = true; }},
    {"CMD0 unanswered", [](sim::SdCard& c) { c.faults().refuse[0] = std::nullopt; }},
    {"CMD8 echoes another pattern", [](sim::SdCard& c) { c.faults().r7 = {{0x00, 0x00, 0x01, 0x55}}; }},
    {"CMD8 refuses the voltage", [](sim::SdCard& c) { c.faults().r7 = {{0x00, 0x00, 0x00, 0xAA}}; }},
    {"SD version 2 that never leaves idle", [](sim::SdCard& c) { c.faults().stuck_idle = true; }},
    {"SD version 1 that never leaves idle", [](sim::SdCard& c) { c.faults().stuck_idle = true; }, Type::sd1},
    {"MMC that never leaves idle", [](sim::SdCard& c) { c.faults().stuck_idle = true; }, Type::mmc},
    {"CMD58 refused", [](sim::SdCard& c) { c.faults().refuse[58] = 0x04; }},
    {"CMD16 refused", [](sim::SdCard& c) { c.faults().refuse[16] = 0x40; }, Type::sd1},
    {"a start-up slower than the standard's second", [](sim::SdCard& c) { c.timing().start_up = 1.05; }},
    {"responses later than ten bytes", [](sim::SdCard& c) { c.timing().response_delay = 10; }},
};
INSTANTIATE_TEST_SUITE_P(Cards, StartFaults, ::testing::ValuesIn(start_faults));

TEST(DiskLayerSlowCard, StartsACardThatNeedsUpToTheStandardsSecondToLeaveIdle) {
    for (double start_up : {0.6, 0.95}) {
        for (Type type : {Type::sdhc, Type::sd1, Type::mmc}) {
            SCOPED_TRACE(std::string(test::type_name(type)) + " starting in " + std::to_string(start_up) + " s");
            ImageFile image(2048);
            SdBoard board;
            sim::SdCard::Timing timing;
            timing.start_up = start_up;
            sim::SdCard& card = board.attach(type, image.path(), timing);
            const double began = board.chip.seconds(board.chip.now());
            EXPECT_EQ(disk_initialize(0), 0);
            EXPECT_TRUE(card.ready());
            // One start-up: CMD0 once, and no more than the card's own time spent on it.
            EXPECT_EQ(commands_of(card).rfind("0 ", 0), 0u);
            EXPECT_EQ(commands_of(card).find(" 0 "), std::string::npos) << commands_of(card);
            EXPECT_LT(board.chip.seconds(board.chip.now()) - began, 0.1 + start_up + 0.05);
        }
    }
}

TEST_F(DiskLayer, SortsCardsByTheirAnswerToTheFirstAcmd41) {
    // SD version 1 answers ACMD41 with 0 or 1; anything else is run as an MMC, with CMD1.
    const struct {
        std::optional<std::uint8_t> answer;
        const char* then;
    } cases[] = {{0x01, "55 A41 55 A41"}, {0x00, "55 A41 55 A41"}, {0x05, "55 A41 1"}, {std::nullopt, "55 A41 1"}};
    for (const auto& c : cases) {
        ImageFile sd1_image(2048);
        SdBoard b;
        sim::SdCard& sd1 = b.attach(Type::sd1, sd1_image.path());
        sd1.faults().refuse[0x80 | 41] = c.answer;
        disk_initialize(0);
        sd1.faults().refuse.clear();
        const std::string seq = commands_of(sd1);
        EXPECT_EQ(seq.substr(0, 4 + std::string(c.then).size()), std::string("0 8 ") + c.then)
            << "first ACMD41 answered " << (c.answer ? int(*c.answer) : -1) << ": " << seq;
    }
}

TEST(DiskLayerResponseDelay, ReadsTheResponseWithinTenBytesAndSkipsOneByteAfterCmd12Only) {
    // A card may answer in the first byte after a command; the link must not skip it (except the
    // stuff byte after CMD12), and must wait up to ten bytes.
    for (int delay : {0, 1, 8, 9}) {
        SCOPED_TRACE("response after " + std::to_string(delay) + " bytes");
        ImageFile image(2048);
        SdBoard board;
        sim::SdCard::Timing timing;
        timing.response_delay = delay;
        board.attach(Type::sd2, image.path(), timing);
        ASSERT_EQ(disk_initialize(0), 0);
        std::vector<BYTE> data = pattern(9), got(1024);
        data.insert(data.end(), data.begin(), data.end());
        EXPECT_EQ(disk_write(0, data.data(), 7, 2), RES_OK);
        EXPECT_EQ(disk_read(0, got.data(), 7, 1), RES_OK);
        EXPECT_EQ(disk_read(0, got.data(), 7, 2), RES_OK);
        EXPECT_EQ(got, data);
        DWORD count = 0;
        EXPECT_EQ(disk_ioctl(0, GET_SECTOR_COUNT, &count), RES_OK);
        // The stuff byte after CMD12 reads 0x7F, an R1 with its top bit clear: the link must
        // read past it to the card's real answer.
        ASSERT_EQ(send_cmd(18, 7 * 512), 0x00);
        BYTE block[512];
        ASSERT_EQ(rcvr_datablock(block, sizeof block), 1);
        EXPECT_EQ(send_cmd(12, 0), 0x00) << "CMD12's R1";
        memory_CS_disabled();
    }
}

TEST_F(DiskLayer, SendsTheCommandFramesWithTheirCrcBytes) {
    ASSERT_EQ(disk_initialize(0), 0);
    BYTE buf[512];
    ASSERT_EQ(disk_read(0, buf, 0x345, 1), RES_OK);
    const std::vector<std::uint8_t> sent = board.spi.sent();
    auto has = [&](std::vector<std::uint8_t> frame) {
        return std::search(sent.begin(), sent.end(), frame.begin(), frame.end()) != sent.end();
    };
    EXPECT_TRUE(has({0x40, 0, 0, 0, 0, 0x95})) << "CMD0";
    EXPECT_TRUE(has({0x48, 0, 0, 0x01, 0xAA, 0x87})) << "CMD8";
    EXPECT_TRUE(has({0x77, 0, 0, 0, 0, 0x01})) << "CMD55";
    EXPECT_TRUE(has({0x69, 0x40, 0, 0, 0, 0x01})) << "ACMD41 with HCS";
    EXPECT_TRUE(has({0x51, 0, 0, 0x03, 0x45, 0x01})) << "CMD17 with the sector number";
}

TEST_F(DiskLayer, ReadFaultsGiveAnErrorAndAMultipleBlockReadStillEnds) {
    ASSERT_EQ(disk_initialize(0), 0);
    std::vector<BYTE> buf(512 * 2);
    card.faults().error_token = 0x08;
    EXPECT_EQ(disk_read(0, buf.data(), 5, 1), RES_ERROR);
    std::size_t from = card.commands().size();
    EXPECT_EQ(disk_read(0, buf.data(), 5, 2), RES_ERROR);
    EXPECT_EQ(commands_of(card, from), "18 12");
    card.faults() = {};

    card.faults().no_data_token = true;
    const double began = now();
    EXPECT_EQ(disk_read(0, buf.data(), 5, 1), RES_ERROR);
    EXPECT_NEAR(now() - began, 0.100, 0.005) << "the wait for a data token lasts its 100 ms";
    card.faults() = {};

    card.faults().refuse[17] = 0x04;
    EXPECT_EQ(disk_read(0, buf.data(), 5, 1), RES_ERROR);
    card.faults() = {};

    // The data CRC is not checked: a wrong one still gives the data.
    card.faults().bad_crc = true;
    EXPECT_EQ(disk_read(0, buf.data(), 0, 1), RES_OK);
    card.faults() = {};
    // A multiple-block read that runs past the end of the card.
    EXPECT_EQ(disk_read(0, buf.data(), card.sectors() - 1, 2), RES_ERROR);
    EXPECT_EQ(disk_read(0, buf.data(), card.sectors() - 2, 2), RES_OK);
}

TEST_F(DiskLayer, WriteFaultsGiveAnErrorAndLeaveTheSectorAsItWas) {
    ASSERT_EQ(disk_initialize(0), 0);
    const std::vector<BYTE> data = pattern(3);
    std::vector<BYTE> two = data;
    two.insert(two.end(), data.begin(), data.end());
    for (std::uint8_t response : {0x0B, 0x0D}) {
        card.faults().data_response = response;
        EXPECT_EQ(disk_write(0, data.data(), 10, 1), RES_ERROR) << "data response " << int(response);
        EXPECT_EQ(disk_write(0, two.data(), 20, 2), RES_ERROR) << "data response " << int(response);
        card.faults() = {};
        card.settle();
        EXPECT_EQ(image.sector(10), std::vector<BYTE>(512, 0));
        EXPECT_EQ(image.sector(20), std::vector<BYTE>(512, 0));
        // The refused multiple-block write was ended with the stop token: the card takes commands.
        EXPECT_EQ(disk_write(0, data.data(), 30, 1), RES_OK);
    }
    const std::vector<std::uint8_t> sent = board.spi.sent();
    EXPECT_NE(std::find(sent.begin(), sent.end(), 0xFD), sent.end()) << "no stop token after the refused block";

    card.faults().refuse[24] = 0x40;
    EXPECT_EQ(disk_write(0, data.data(), 10, 1), RES_ERROR);
    card.faults() = {};

    // A card that stays busy longer than the 500 ms ready wait.
    card.timing().program_time = 2.0;
    EXPECT_EQ(disk_write(0, data.data(), 11, 1), RES_OK) << "the block itself is accepted";
    double began = now();
    EXPECT_EQ(disk_write(0, data.data(), 12, 1), RES_ERROR);
    EXPECT_NEAR(now() - began, 0.5, 0.01) << "the ready wait lasts its 500 ms";
    card.timing().program_time = 1e-3;
    card.faults().stuck_busy = true;
    began = now();
    EXPECT_EQ(disk_write(0, data.data(), 13, 1), RES_ERROR);
    EXPECT_EQ(disk_ioctl(0, CTRL_SYNC, nullptr), RES_ERROR);
    EXPECT_LT(now() - began, 1.2);
}

TEST_F(DiskLayer, SyncWaitsUntilTheCardHasProgrammedItsBlock) {
    ASSERT_EQ(disk_initialize(0), 0);
    card.timing().program_time = 0.2;
    const std::vector<BYTE> data = pattern(4);
    ASSERT_EQ(disk_write(0, data.data(), 3, 1), RES_OK);
    EXPECT_NE(image.sector(3), data) << "still programming";
    EXPECT_EQ(disk_ioctl(0, CTRL_SYNC, nullptr), RES_OK);
    EXPECT_EQ(image.sector(3), data);
}

TEST_F(DiskLayer, SyncFailsWhenTheCardWasPulledWhileItProgrammed) {
    // The block is accepted, then the card goes: its data line reads high (the pull-up) as if it
    // were ready, but the sync must not report the block written.
    ASSERT_EQ(disk_initialize(0), 0);
    const std::vector<BYTE> data = pattern(7);
    card.pull_at(card.blocks_received() + 1, sim::SdCard::Stage::during_busy);
    EXPECT_EQ(disk_write(0, data.data(), 2, 1), RES_OK);
    EXPECT_FALSE(card.inserted());
    EXPECT_EQ(disk_ioctl(0, CTRL_SYNC, nullptr), RES_ERROR);
    EXPECT_NE(image.sector(2), data);
}

TEST_F(DiskLayer, APulledCardFailsEveryRequestUntilItIsStartedAgain) {
    ASSERT_EQ(disk_initialize(0), 0);
    const std::vector<BYTE> data = pattern(5);
    BYTE buf[512];
    card.pull();
    EXPECT_EQ(is_memory_inserted(), 0);
    EXPECT_EQ(disk_write(0, data.data(), 1, 1), RES_ERROR);
    EXPECT_EQ(disk_read(0, buf, 1, 1), RES_ERROR);
    EXPECT_EQ(disk_status(0), 0) << "the disk layer does not see the card go";
    // Back in the socket, the card waits for CMD0 in its power-up state: still every request fails.
    card.insert();
    EXPECT_EQ(is_memory_inserted(), 1);
    EXPECT_EQ(disk_write(0, data.data(), 1, 1), RES_ERROR);
    EXPECT_EQ(disk_initialize(0), 0);
    EXPECT_EQ(disk_write(0, data.data(), 1, 1), RES_OK);
}

TEST_F(DiskLayer, WithNoCardTheLinkReadsOnesAndEveryWaitEnds) {
    card.pull();
    activate_memory();
    double began = now();
    EXPECT_EQ(wait_memory_ready(), 0xFF) << "the pulled-up line reads as a ready card";
    EXPECT_LT(now() - began, 0.000105) << "one byte at 80 kHz";
    EXPECT_EQ(send_cmd(17, 0), 0xFF) << "ten bytes of no answer";
    BYTE buf[16];
    began = now();
    EXPECT_EQ(rcvr_datablock(buf, 16), 0);
    EXPECT_NEAR(now() - began, 0.100, 0.002) << "the wait for a data token ends after its 100 ms";
    memory_CS_disabled();
}

TEST_F(DiskLayer, RefusesSectorsBeyondWhatAByteAddressCanReach) {
    // Sector 2^23 would be byte address 2^32: on a byte-addressed card it would wrap to sector 0.
    ImageFile sd2_image(2048);
    SdBoard b;
    sim::SdCard& sd2 = b.attach(Type::sd2, sd2_image.path());
    ASSERT_EQ(disk_initialize(0), 0);
    const std::vector<BYTE> data = pattern(6);
    const std::size_t commands = sd2.commands().size();
    EXPECT_EQ(disk_write(0, data.data(), 0x800000, 1), RES_PARERR);
    EXPECT_EQ(disk_write(0, data.data(), 0x7FFFFF, 2), RES_PARERR);
    EXPECT_EQ(sd2.commands().size(), commands);
    sd2.settle();
    EXPECT_EQ(sd2_image.sector(0), std::vector<BYTE>(512, 0));
}

TEST(DiskLayerCapacity, CountsTheSectorsOfACardAbove32GB) {
    // CSD version 2.0 with C_SIZE above 0xFFFF: a sparse image of 32 GiB + 512 KiB.
    const std::uint64_t sectors = (std::uint64_t{1} << 26) + 1024;
    ImageFile image(sectors);
    SdBoard board;
    board.attach(Type::sdhc, image.path());
    ASSERT_EQ(disk_initialize(0), 0);
    DWORD count = 0;
    EXPECT_EQ(disk_ioctl(0, GET_SECTOR_COUNT, &count), RES_OK);
    EXPECT_EQ(count, sectors);
}

TEST(DiskLayerCapacity, TellsTheEraseBlockOfAVersion1CardWithBlocksOf1KiB) {
    // A 2 GiB SD version 1 card: READ_BL_LEN and WRITE_BL_LEN 10, an erase sector of 32 write
    // blocks of 1 KiB.
    const std::uint64_t sectors = std::uint64_t{1} << 22;
    ImageFile image(sectors);
    SdBoard board;
    board.attach(Type::sd1, image.path());
    ASSERT_EQ(disk_initialize(0), 0);
    DWORD count = 0, block = 0;
    EXPECT_EQ(disk_ioctl(0, GET_SECTOR_COUNT, &count), RES_OK);
    EXPECT_EQ(count, sectors);
    EXPECT_EQ(disk_ioctl(0, GET_BLOCK_SIZE, &block), RES_OK);
    EXPECT_EQ(block, 64u);
}

TEST_F(DiskLayer, CardDetectCountsOnlyAContactThatHolds10ms) {
    // Card in: 1 after 10 ms; no card: 0 at once; a contact that opens within 10 ms: 0.
    double began = now();
    EXPECT_EQ(is_memory_inserted(), 1);
    EXPECT_NEAR(now() - began, 0.010, 0.0005);
    card.pull();
    began = now();
    EXPECT_EQ(is_memory_inserted(), 0);
    EXPECT_LT(now() - began, 0.0001);
    card.insert();
    board.board.at(board.chip.now() + board.chip.cycles(0.005), [&] { card.pull(); });
    EXPECT_EQ(is_memory_inserted(), 0);
}

TEST_F(DiskLayer, PowersTheLinkOnAndOffAndBlinksTheLed) {
    activate_memory();
    EXPECT_NEAR(now(), 0.100, 0.001);
    EXPECT_EQ(board.chip.peek(TRISC) & 0x24, 0x20u) << "RC2 an output, RC5 an input";
    EXPECT_EQ(board.chip.peek(LATC) & 0x04, 0x04u) << "the card deselected";
    EXPECT_NE(board.chip.peek(SPI1CON) & ON, 0u);
    EXPECT_EQ(board.chip.peek(SPI1BRG), 199u);
    Stat = 0;
    deactivate_memory();
    EXPECT_EQ(board.chip.peek(SPI1CON) & ON, 0u);
    EXPECT_EQ(Stat, STA_NOINIT);

    hw::write32(TRISA + 4, 1u << 10);  // the program makes RA10 an output
    sim::Led& led = board.board.add<sim::Led>("LED", sim::pin("RA10"));
    blink_memory_LED(50);
    ASSERT_EQ(led.trace().size(), 3u);
    EXPECT_NEAR(board.chip.seconds(led.trace()[2].at - led.trace()[1].at), 0.050, 0.0001);
    EXPECT_EQ(board.chip.peek(LATA) & (1u << 10), 0u);
}

// ---- Arithmetic ----------------------------------------------------------------------------

TEST(DiskLayerArithmetic, SectorCountAndEraseBlockFromTheRegisters) {
    // CSD version 1.0 of a 1 GB SD card: READ_BL_LEN 10, C_SIZE 3839, C_SIZE_MULT 7.
    BYTE sd1[16] = {0x00, 0x26, 0x00, 0x32, 0x5F, 0x5A, 0x83, 0xBF, 0xFF, 0xFF, 0xCF, 0x80, 0x16, 0x80, 0x00, 0x01};
    EXPECT_EQ(memory_raw::sector_count(sd1), 3840u << 10);
    // SECTOR_SIZE 0x1F (csd[10] bits 5-0 and csd[11] bit 7), WRITE_BL_LEN 10: 32 blocks of 1 KiB.
    sd1[10] = 0xCF, sd1[11] = 0x80, sd1[12] = 0x16, sd1[13] = 0x80;
    EXPECT_EQ(memory_raw::erase_block_sectors(CT_SD1, sd1), 64u);
    // A broken CSD with READ_BL_LEN 0 shifts right instead of by a negative count.
    BYTE broken[16] = {};
    broken[7] = 0xFF, broken[6] = 0x03, broken[8] = 0xC0;  // C_SIZE 4095, mult 0
    EXPECT_EQ(memory_raw::sector_count(broken), 4096u >> 7);
    // CSD version 2.0, C_SIZE 0x3FFFFF: the largest SDXC.
    BYTE sdxc[16] = {0x40};
    sdxc[7] = 0x3F, sdxc[8] = 0xFF, sdxc[9] = 0xFF;
    EXPECT_EQ(memory_raw::sector_count(sdxc), 0x400000u << 10);
    // MMC: ERASE_GRP_SIZE 15 and ERASE_GRP_MULT 27, whose high two bits are the low two bits of
    // byte 10 (byte 11's low bits are WP_GRP_SIZE, here 0).
    BYTE mmc[16] = {};
    mmc[10] = 15 << 2 | 27 >> 3;
    mmc[11] = (27 & 7) << 5;
    EXPECT_EQ(memory_raw::erase_block_sectors(CT_MMC, mmc), 16u * 28u);
    // SD status: AU_SIZE 9 (4 MiB) in the high nibble of byte 10.
    BYTE status[16] = {};
    status[10] = 0x9F;
    EXPECT_EQ(memory_raw::erase_block_sectors_sd2(status), 8192u);
}

TEST(DiskLayerArithmetic, TimeWordFromTheClockFields) {
    const struct {
        BYTE years, months, days, hours, minutes, seconds;
        DWORD word;
    } cases[] = {
        {0x24, 0x05, 0x15, 0x08, 0x52, 0x30, 44u << 25 | 5u << 21 | 15u << 16 | 8u << 11 | 52u << 5 | 15u},
        {0x99, 0x12, 0x31, 0x23, 0x59, 0x59, 119u << 25 | 12u << 21 | 31u << 16 | 23u << 11 | 59u << 5 | 29u},
        {0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 20u << 25 | 1u << 21 | 1u << 16},
        // A failed clock read gives 0 for the field; an invalid field gives no time at all.
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, memory_raw::NO_TIME},
        {0x24, 0x13, 0x15, 0x08, 0x52, 0x30, memory_raw::NO_TIME},
        {0x24, 0x05, 0x32, 0x08, 0x52, 0x30, memory_raw::NO_TIME},
        {0x24, 0x05, 0x15, 0x24, 0x52, 0x30, memory_raw::NO_TIME},
        {0x24, 0x05, 0x15, 0x08, 0x60, 0x30, memory_raw::NO_TIME},
        {0x24, 0x05, 0x15, 0x08, 0x4A, 0x30, memory_raw::NO_TIME},  // not BCD
        {0xA5, 0x05, 0x15, 0x08, 0x52, 0x30, memory_raw::NO_TIME},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(memory_raw::fat_time(c.years, c.months, c.days, c.hours, c.minutes, c.seconds), c.word)
            << std::hex << int(c.years) << "-" << int(c.months) << "-" << int(c.days) << " " << int(c.hours) << ":"
            << int(c.minutes) << ":" << int(c.seconds);
    }
}

// ---- Time stamps -----------------------------------------------------------------------------

class FatTime : public ::testing::Test {
protected:
    void SetUp() override { test::test_clock() = {}; }
    test::TestClock& clock = test::test_clock();
};

TEST_F(FatTime, ReadsEveryFieldOnceAndTheSecondsAgain) {
    const DWORD word = get_fattime();
    EXPECT_EQ(word >> 25, 44u);
    EXPECT_EQ(word >> 21 & 15, 5u);
    EXPECT_EQ(word >> 16 & 31, 15u);
    EXPECT_EQ(word >> 11 & 31, 8u);
    EXPECT_EQ(word >> 5 & 63, 52u);
    EXPECT_EQ(word & 31, 15u);
    EXPECT_EQ(clock.reads, "smhDMYs");
    EXPECT_EQ(get_fattime(), word);
}

TEST_F(FatTime, NeverMixesTwoSecondsOfAClockThatTicksWhileItIsRead) {
    // 31/12/99 23:59:59 becomes 01/01/00 00:00:00 after each number of reads in turn.
    const DWORD before = memory_raw::fat_time(0x99, 0x12, 0x31, 0x23, 0x59, 0x59);
    const DWORD after = memory_raw::fat_time(0x00, 0x01, 0x01, 0x00, 0x00, 0x00);
    for (int reads = 0; reads <= 7; ++reads) {
        clock = {};
        clock.fields = {0x59, 0x59, 0x23, 0x31, 0x12, 0x99};
        clock.next = {0x00, 0x00, 0x00, 0x01, 0x01, 0x00};
        clock.tick_after_reads = reads;
        const DWORD word = get_fattime();
        EXPECT_TRUE(word == before || word == after) << "tick after " << reads << " reads: 0x" << std::hex << word;
    }
}

TEST_F(FatTime, GivesNoTimeForAClockThatCannotBeRead) {
    clock.fields = {0, 0, 0, 0, 0, 0};  // every read failed
    EXPECT_EQ(get_fattime(), memory_raw::NO_TIME);
    clock = {};
    clock.seconds_run = true;  // seconds that never hold still: no reading can be trusted
    EXPECT_EQ(get_fattime(), memory_raw::NO_TIME);
    EXPECT_EQ(clock.reads, "smhDMYssmhDMYssmhDMYs") << "three attempts, then it gives up";
    const DWORD no_time = memory_raw::NO_TIME;
    EXPECT_EQ(no_time >> 21 & 15, 1u) << "January";
    EXPECT_EQ(no_time >> 16 & 31, 1u) << "the first";
}

}  // namespace
