// The flash-controller model's own rules, driven register by register: the unlock sequence,
// WREN, sticky error flags, flash outside the part, the RAM source of a row, and the flash image
// file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pic32mx_hw.h"
#include "sim/chip.h"
#include "sim/flash.h"

namespace {

using sim::Flash;

constexpr uint32_t NVMCON = 0xBF80F400, NVMCONCLR = 0xBF80F404, NVMCONSET = 0xBF80F408, NVMKEY = 0xBF80F410,
                   NVMADDR = 0xBF80F420, NVMDATA = 0xBF80F430, LATB = 0xBF886130;
constexpr uint32_t WR = 1u << 15, WREN = 1u << 14, WRERR = 1u << 13, LVDERR = 1u << 12;

class FlashController : public ::testing::Test {
protected:
    sim::Chip chip{sim::Part::PIC32MX220F032B, 20'000'000};
    Flash& flash = chip.get<Flash>();

    void wait_while_busy() {
        while (hw::read32(NVMCON) & WR) {
        }
    }
    // The chip's sequence: operation and WREN, the two keys, WR.
    void start(uint32_t nvmop) {
        hw::write32(NVMCON, WREN | nvmop);
        hw::write32(NVMKEY, 0xAA996655);
        hw::write32(NVMKEY, 0x556699AA);
        hw::write32(NVMCONSET, WR);
    }
    void run(uint32_t nvmop) {
        start(nvmop);
        wait_while_busy();
        hw::write32(NVMCONCLR, WREN);
    }
    // A word program of 0 at 0x1D000100 with the given writes between loading and waiting.
    void word_program(const std::vector<std::function<void()>>& steps) {
        hw::write32(NVMDATA, 0);
        hw::write32(NVMADDR, 0x1D000100);
        for (const auto& step : steps) step();
        wait_while_busy();
    }
    static std::function<void()> w(uint32_t address, uint32_t value) {
        return [=] { hw::write32(address, value); };
    }
};

TEST_F(FlashController, StartsOnlyOnTheWriteRightAfterBothKeysWithWrenAlreadySet) {
    const std::function<void()> enable = w(NVMCON, WREN | 0x1), key1 = w(NVMKEY, 0xAA996655),
                                key2 = w(NVMKEY, 0x556699AA), start = w(NVMCONSET, WR), other = w(LATB, 0),
                                read = [] { (void)hw::read32(NVMCON); };
    struct Case {
        const char* name;
        std::vector<std::function<void()>> steps;
        bool starts;
    } cases[] = {
        {"the sequence", {enable, key1, key2, start}, true},
        {"a read between key and start does not count as a write", {enable, key1, key2, read, start}, true},
        {"the first key twice", {enable, key1, key1, key2, start}, true},
        {"start and WREN in one write", {key1, key2, w(NVMCON, WREN | WR | 0x1)}, false},
        {"WREN clear", {w(NVMCON, 0x1), key1, key2, start}, false},
        {"no keys", {enable, start}, false},
        {"keys swapped", {enable, key2, key1, start}, false},
        {"only the second key", {enable, key2, start}, false},
        {"a write between the keys", {enable, key1, other, key2, start}, false},
        {"a write between key and start", {enable, key1, key2, other, start}, false},
        {"a write of NVMCON between key and start", {enable, key1, key2, enable, start}, false},
        {"the unlock spent on a first try", {enable, key1, key2, start, [this] { wait_while_busy(); }, start}, true},
    };
    for (const Case& c : cases) {
        flash.set_word(0x1D000100, Flash::erased);
        const std::size_t ops_before = flash.log().size();
        word_program(c.steps);
        EXPECT_EQ(flash.word(0x1D000100), c.starts ? 0u : Flash::erased) << c.name;
        std::size_t done = 0, refused = 0;
        for (std::size_t i = ops_before; i < flash.log().size(); ++i)
            (flash.log()[i].outcome == Flash::Outcome::refused ? refused : done)++;
        EXPECT_EQ(done, c.starts ? 1u : 0u) << c.name;
        EXPECT_EQ(chip.peek(NVMCON) & WR, 0u) << c.name;
        hw::write32(NVMCONCLR, WREN);
    }
    // The last case: the second start found the controller locked again.
    EXPECT_EQ(flash.log().back().outcome, Flash::Outcome::refused);
}

TEST_F(FlashController, TakesANewOperationOnlyWhileWrenIsClearAndNothingRuns) {
    // A page erase of 0x1D000000 first, then a word program of 0 at 0x1D000104 asked for in
    // different ways; where NVMOP is held, the second start erases the page again.
    const std::function<void()> key1 = w(NVMKEY, 0xAA996655), key2 = w(NVMKEY, 0x556699AA), go = w(NVMCONSET, WR),
                                word = w(NVMCON, WREN | 0x1), clear_wren = w(NVMCONCLR, WREN);
    struct Case {
        const char* name;
        std::vector<std::function<void()>> during;  // while the erase runs
        std::vector<std::function<void()>> then;    // after it, with the operands loaded
        bool word_programmed;
    } cases[] = {
        {"WREN cleared after the erase", {}, {clear_wren, word, key1, key2, go}, true},
        {"WREN left set", {}, {word, key1, key2, go}, false},
        {"WREN cleared in the write that loads NVMOP", {}, {w(NVMCON, 0x1), w(NVMCONSET, WREN), key1, key2, go}, false},
        {"NVMOP loaded while the erase runs, WREN clear", {clear_wren, word}, {key1, key2, go}, false},
    };
    for (const Case& c : cases) {
        for (uint32_t a = 0x1D000000; a < 0x1D000400; a += 4) flash.set_word(a, 0x12345678);
        hw::write32(NVMADDR, 0x1D000000);
        start(0x4);
        for (const auto& step : c.during) step();
        wait_while_busy();
        flash.set_word(0x1D000100, 0x12345678);  // a word the second operation does not touch
        hw::write32(NVMDATA, 0);
        hw::write32(NVMADDR, 0x1D000104);
        for (const auto& step : c.then) step();
        wait_while_busy();
        EXPECT_EQ(flash.word(0x1D000104), c.word_programmed ? 0u : Flash::erased) << c.name;
        EXPECT_EQ(flash.word(0x1D000100), c.word_programmed ? 0x12345678u : Flash::erased) << c.name;
        EXPECT_EQ(flash.log().back().operation, c.word_programmed ? Flash::Operation::word_program : Flash::Operation::page_erase)
            << c.name;
        EXPECT_EQ(flash.log().back().outcome, Flash::Outcome::done) << c.name << ": the wrong operation reports success";
        hw::write32(NVMCONCLR, WREN);
    }
}

TEST_F(FlashController, RunsEachOperationForItsFlashTimeAndKeepsWrSetMeanwhile) {
    struct Case {
        uint32_t nvmop;
        double seconds;
    } cases[] = {{0x1, 20e-6}, {0x4, 20e-3}};
    for (const Case& c : cases) {
        hw::write32(NVMADDR, 0x1D000400);
        hw::write32(NVMCONCLR, WREN);
        start(c.nvmop);
        const sim::Cycles started = chip.now();
        hw::write32(NVMCONCLR, WR);  // software cannot stop it
        EXPECT_TRUE(hw::read32(NVMCON) & WR);
        wait_while_busy();
        EXPECT_NEAR(chip.seconds(chip.now() - started), c.seconds, 1e-6) << "NVMOP " << c.nvmop;
    }
    EXPECT_EQ(flash.word(0x1D000400), Flash::erased);  // erased after the word program
}

TEST_F(FlashController, ErrorFlagsStayUntilANoOperationClearsThem) {
    hw::write32(NVMADDR, 0x1D000000);
    flash.inject(Flash::Fault::low_voltage);
    run(0x4);
    EXPECT_EQ(hw::read32(NVMCON) & (WRERR | LVDERR), LVDERR);
    hw::write32(NVMCON, 0);  // read-only: software writes do not clear them
    EXPECT_EQ(hw::read32(NVMCON) & (WRERR | LVDERR), LVDERR);
    flash.set_word(0x1D000000, 0);
    run(0x4);  // a good erase leaves the old flag standing
    EXPECT_EQ(flash.word(0x1D000000), Flash::erased);
    EXPECT_EQ(hw::read32(NVMCON) & (WRERR | LVDERR), LVDERR);
    run(0x0);
    EXPECT_EQ(hw::read32(NVMCON) & (WRERR | LVDERR), 0u);
}

TEST_F(FlashController, AnAddressOutsideProgramFlashEndsInWriteError) {
    // The PIC32MX220F032B has 32 KB: 0x1D008000 is past its end.
    for (uint32_t address : {0x1D008000u, 0x1CFFFC00u, 0x00000000u}) {
        hw::write32(NVMADDR, address);
        run(0x4);
        EXPECT_TRUE(hw::read32(NVMCON) & WRERR) << std::hex << address;
        run(0x0);  // clears it for the next case
    }
}

TEST_F(FlashController, RowProgramReadsTheFirmwareBufferBehindItsRamAddressAtTheStart) {
    uint32_t first[32], second[40];
    for (uint32_t i = 0; i < 32; ++i) first[i] = i;
    for (uint32_t i = 0; i < 40; ++i) second[i] = 0x1000 + i;
    const uint32_t a = hw::physical_address(first), b = hw::physical_address(second);
    EXPECT_LT(a + 4 * 32, chip.part().ram_bytes);
    EXPECT_NE(a, b);
    EXPECT_EQ(hw::physical_address(first), a) << "the same object keeps its address";
    EXPECT_EQ(hw::physical_address(&second[8]), b + 32) << "addresses inside an object follow it";
    const uint32_t NVMSRCADDR = 0xBF80F440;
    hw::write32(NVMSRCADDR, b + 32);  // from second[8]: a row from inside a larger buffer
    hw::write32(NVMADDR, 0x1D000080);
    start(0x3);
    second[8] = 0;  // the controller has taken the row already
    wait_while_busy();
    for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(flash.word(0x1D000080 + 4 * i), 0x1008 + i) << i;
    // An address where the firmware put nothing is a fault of the program, not a silent row of junk.
    hw::write32(NVMSRCADDR, 0x00001F00);
    EXPECT_THROW(start(0x3), sim::Stop);
}

TEST_F(FlashController, ContentsSurviveAResetAndGoToAndFromAFlashImage) {
    flash.set_word(0x1D000000, 0x01234567);
    flash.set_word(0x1D007FFC, 0x89ABCDEF);
    hw::write32(NVMCON, WREN | 0x4);
    flash.reset();
    EXPECT_EQ(chip.peek(NVMCON), 0u);
    EXPECT_EQ(flash.word(0x1D000000), 0x01234567u);

    const std::string path = ::testing::TempDir() + "flash_model_test.bin";
    flash.save(path);
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 32u * 1024);
    EXPECT_EQ(std::string(bytes.data(), 4), "\x67\x45\x23\x01") << "little-endian words";
    EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 0xFF) << "erased flash reads all ones";

    sim::Chip other(sim::Part::PIC32MX220F032B, 20'000'000);
    other.get<Flash>().load(path);
    EXPECT_EQ(other.get<Flash>().words(), flash.words());
    sim::Chip bigger(sim::Part::PIC32MX150F128B, 20'000'000);
    EXPECT_THROW(bigger.get<Flash>().load(path), std::runtime_error) << "an image of another size";
    std::remove(path.c_str());
}

}  // namespace
