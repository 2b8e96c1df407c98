// The program-flash module against the flash-controller model: the register sequence of each
// operation, results, what changes in flash and what does not, reads and the device identity.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pic_32_bits_module_flash.h"
#include "sim/chip.h"
#include "sim/flash.h"

namespace {

using sim::Flash;

// WREN, WRERR and LVDERR are masks for bits 14, 13 and 12 of NVMCON, used on what chip.peek()
// returns.
constexpr uint32_t NVMCON = 0xBF80F400, WREN = 1u << 14, WRERR = 1u << 13, LVDERR = 1u << 12;
// The multiplier is odd, so no two word addresses share a value and a word programmed at the wrong
// place shows. For a word-aligned address the product is a multiple of 4, so the two low bits stay
// 0 and no pattern can be all ones.
constexpr uint32_t pattern(uint32_t address) { return 0x5A000000u ^ (address * 2654435761u); }

// Tests call the driver's FLASH_ functions, then look at the flash model directly. The helpers set
// and read words behind the driver's back, so a fault in one driver operation cannot hide a fault
// in another.
class FlashModule : public ::testing::Test {
protected:
    sim::Chip chip{sim::Part::PIC32MX220F032B, 20'000'000};
    // Bound to a part of chip, so it must stay declared after chip: members are initialised in
    // declaration order.
    Flash& flash = chip.get<Flash>();

    // Every flash word a known non-erased value, so that a stray erase or program shows.
    void seed_pattern() {
        for (uint32_t a = Flash::base; a < Flash::base + flash.size(); a += 4) flash.set_word(a, pattern(a));
    }
    // Puts words in the erased state without FLASH_erase_memory(), so the program tests do not
    // depend on the erase working.
    void erase_seeded(uint32_t first, uint32_t bytes) {
        for (uint32_t a = first; a < first + bytes; a += 4) flash.set_word(a, Flash::erased);
    }
    // The flash words outside [first, first + bytes) that no longer hold the seeded pattern.
    std::vector<uint32_t> changed_outside(uint32_t first, uint32_t bytes) const {
        // Collects addresses rather than a count, so a failed comparison with an empty vector
        // prints where the damage is. With first and bytes both 0 the excluded range is empty,
        // since a >= 0 holds for every address, and the whole flash is checked.
        std::vector<uint32_t> changed;
        for (uint32_t a = Flash::base; a < Flash::base + flash.size(); a += 4)
            if ((a < first || a >= first + bytes) && flash.word(a) != pattern(a)) changed.push_back(a);
        return changed;
    }

    // What the CPU did on the bus, one line an access; a run of reads of one register (a
    // polling loop) is one line ending in "...".
    std::vector<std::string> trace;
    // Appends to trace without clearing it, so a test that records more than once clears it first.
    // Recording goes on until on_access is reset.
    void record_bus() {
        chip.on_access = [this](const sim::Chip::Access& a) {
            char line[96];
            if (a.kind == sim::Chip::Access::Kind::write) {
                std::snprintf(line, sizeof line, "write %s 0x%08X", name_of(a.address).c_str(), a.value);
            } else {
                std::snprintf(line, sizeof line, "read %s", name_of(a.address).c_str());
                // Three reads of NVMCON in a row give "read NVMCON", then the second read turns
                // that line into "read NVMCON ...", and the third matches the marked form and
                // leaves it. A write in between ends the run. Writes are not merged, so both key
                // writes stay visible.
                if (!trace.empty() && (trace.back() == line || trace.back() == std::string(line) + " ...")) {
                    trace.back() = std::string(line) + " ...";
                    return;
                }
            }
            trace.push_back(line);
        };
    }
    std::string name_of(uint32_t address) {
        const std::string full = chip.bus().name_of(address);
        // Keeps the text before the first space. Without a space, find() gives npos and substr()
        // returns the whole name.
        return full.substr(0, full.find(' '));
    }
};

// The three operations share one register sequence and differ in their operand writes, the NVMCON
// value and the time taken, which is what a Case holds.
TEST_F(FlashModule, EachOperationLoadsUnlocksStartsWaitsAndClearsWren) {
    uint32_t row[32] = {};
    // The controller fetches the row from RAM by itself, so NVMSRCADDR needs the physical address,
    // not the pointer the CPU uses.
    const uint32_t row_address = chip.physical_address_of(row);
    char srcaddr[48];
    std::snprintf(srcaddr, sizeof srcaddr, "write NVMSRCADDR 0x%08X", row_address);
    struct Case {
        const char* name;
        std::function<int()> call;
        std::vector<std::string> operands;
        const char* nvmcon;
        double seconds;
    } cases[] = {
        {"page erase", [] { return FLASH_erase_memory(0x1D000100); }, {"write NVMADDR 0x1D000100"}, "write NVMCON 0x00004004", 20e-3},
        {"word program", [] { return FLASH_write_word(0x1D000100, 0xAA); },
         {"write NVMDATA 0x000000AA", "write NVMADDR 0x1D000100"}, "write NVMCON 0x00004001", 20e-6},
        {"row program", [&] { return FLASH_write_memory(0x1D000000, 32, row); }, {srcaddr, "write NVMADDR 0x1D000000"},
         "write NVMCON 0x00004003", 3e-3},
    };
    for (const Case& c : cases) {
        trace.clear();
        record_bus();
        const sim::Cycles before = chip.now();
        EXPECT_EQ(c.call(), 0) << c.name;
        // Recording stops here, so trace holds the accesses of this one call.
        chip.on_access = nullptr;
        std::vector<std::string> expected = {"read NVMCON"};  // no error left from an earlier operation
        expected.insert(expected.end(), c.operands.begin(), c.operands.end());
        // The expected order is the operation code with WREN (0x4000), the two keys, then bit 15
        // to start. The comparison is exact, so any access slipped between the keys and the start
        // fails. "read NVMCON ..." needs at least two polls, which shows that the call really
        // waited.
        expected.insert(expected.end(), {c.nvmcon, "write NVMKEY 0xAA996655", "write NVMKEY 0x556699AA",
                                         "write NVMCONSET 0x00008000", "read NVMCON ...", "write NVMCONCLR 0x00004000",
                                         "read NVMCON"});
        EXPECT_EQ(trace, expected) << c.name;
        EXPECT_EQ(chip.peek(NVMCON) & WREN, 0u) << c.name << ": WREN left set";
        // The call blocks for the flash's own time and adds nothing to speak of.
        EXPECT_NEAR(chip.seconds(chip.now() - before), c.seconds, 5e-6) << c.name;
        // ASSERT, because back() on an empty log would be undefined.
        ASSERT_FALSE(flash.log().empty());
        EXPECT_EQ(flash.log().back().outcome, Flash::Outcome::done) << c.name;
    }
}

TEST_F(FlashModule, PageEraseClearsTheWholePageHoldingTheAddressAndNothingElse) {
    seed_pattern();
    // The address is 0x100 bytes into the page that runs from 0x1D000400 to 0x1D0007FF, so the
    // erase must also reach words below the address given.
    EXPECT_EQ(FLASH_erase_memory(0x1D000500), 0);  // inside the second page
    for (uint32_t a = 0x1D000400; a < 0x1D000800; a += 4) ASSERT_EQ(flash.word(a), Flash::erased) << std::hex << a;
    EXPECT_EQ(changed_outside(0x1D000400, Flash::page_bytes), std::vector<uint32_t>{});
}

TEST_F(FlashModule, WordProgramOnlyClearsBitsOfThatWord) {
    seed_pattern();
    erase_seeded(0x1D000100, 4);
    EXPECT_EQ(FLASH_write_word(0x1D000100, 0xAA), 0);
    EXPECT_EQ(flash.word(0x1D000100), 0xAAu);
    EXPECT_EQ(FLASH_write_word(0x1D000100, 0xAA), 0) << "programming the same value again is harmless";
    EXPECT_EQ(flash.word(0x1D000100), 0xAAu);
    // A programmed word cannot get bits back without an erase: 0xAA over 0x55 gives 0.
    flash.set_word(0x1D000104, 0x55);
    EXPECT_EQ(FLASH_write_word(0x1D000104, 0xAA), 0);
    EXPECT_EQ(flash.word(0x1D000104), 0u);
    // Puts the neighbour back to its pattern. It was changed on purpose above and would otherwise
    // be reported as a stray change.
    flash.set_word(0x1D000104, pattern(0x1D000104));
    EXPECT_EQ(changed_outside(0x1D000100, 4), std::vector<uint32_t>{});
}

TEST_F(FlashModule, RowProgramWritesAllThirtyTwoWordsWhateverTheBlockSize) {
    for (uint16_t block_size : {32, 5, 1, 0}) {
        SCOPED_TRACE("block size " + std::to_string(block_size));
        seed_pattern();
        erase_seeded(0x1D000200, Flash::row_bytes);
        // All 32 words are needed even for block size 0: the row is programmed whole, so a shorter
        // buffer would be read past its end.
        uint32_t buffer[32];
        // Each word differs, so a shifted or repeated word shows.
        for (uint32_t i = 0; i < 32; ++i) buffer[i] = 0x100 + i;
        EXPECT_EQ(FLASH_write_memory(0x1D000200, block_size, buffer), 0);
        for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(flash.word(0x1D000200 + 4 * i), 0x100 + i) << "word " << i;
        EXPECT_EQ(changed_outside(0x1D000200, Flash::row_bytes), std::vector<uint32_t>{});
    }
}

TEST_F(FlashModule, RowProgramRefusesABlockAboveThirtyTwoWithoutTouchingTheController) {
    seed_pattern();
    uint32_t buffer[33] = {};
    record_bus();
    EXPECT_EQ(FLASH_write_memory(0x1D000000, 33, buffer), -2);
    EXPECT_EQ(FLASH_write_memory(0x1D000000, 0xFFFF, buffer), -2);
    // Even the NVMCON read that opens an accepted operation is absent: the size is checked before
    // anything else.
    EXPECT_EQ(trace, std::vector<std::string>{});
    EXPECT_TRUE(flash.log().empty());
    EXPECT_EQ(changed_outside(0, 0), std::vector<uint32_t>{});
}

TEST_F(FlashModule, EachOperationDoesItsOwnWorkAfterAnOperationOfAnotherKind) {
    // The usual order of a program that keeps data in flash: erase the page, then program it.
    // The controller keeps the last operation while WREN stays set, so each step shows in the
    // flash whether the one before left the controller ready for another kind.
    seed_pattern();
    uint32_t row[32];
    for (uint32_t i = 0; i < 32; ++i) row[i] = 0x300 + i;
    EXPECT_EQ(FLASH_erase_memory(0x1D000800), 0);
    EXPECT_EQ(FLASH_write_word(0x1D000804, 0x12345678), 0);
    EXPECT_EQ(flash.word(0x1D000800), Flash::erased);
    EXPECT_EQ(flash.word(0x1D000804), 0x12345678u) << "the word program after an erase";
    EXPECT_EQ(FLASH_write_memory(0x1D000880, 32, row), 0);
    for (uint32_t i = 0; i < 32; ++i) ASSERT_EQ(flash.word(0x1D000880 + 4 * i), 0x300 + i) << "row word " << i;
    EXPECT_EQ(flash.word(0x1D000804), 0x12345678u) << "the row program after a word program";
    EXPECT_EQ(FLASH_write_word(0x1D000808, 0xCAFE), 0);
    EXPECT_EQ(flash.word(0x1D000808), 0xCAFEu) << "the word program after a row program";
    EXPECT_EQ(flash.word(0x1D000880), 0x300u);
    EXPECT_EQ(changed_outside(0x1D000800, Flash::page_bytes), std::vector<uint32_t>{});
}

TEST_F(FlashModule, ControllerErrorsGiveMinusOneChangeNothingAndDoNotStickToTheNextOperation) {
    struct Case {
        Flash::Fault fault;
        uint32_t flag;
    } faults[] = {{Flash::Fault::write_error, WRERR}, {Flash::Fault::low_voltage, LVDERR}};
    for (const Case& f : faults) {
        SCOPED_TRACE(f.flag == WRERR ? "WRERR" : "LVDERR");
        // Seeded again on each pass, because the previous pass ends by programming 0x12345678 into
        // the row.
        seed_pattern();
        erase_seeded(0x1D000000, Flash::row_bytes);
        // Zeros, so that a row programmed in spite of the error would differ from the erased words
        // checked below.
        uint32_t row[32] = {};
        flash.inject(f.fault);
        EXPECT_EQ(FLASH_write_memory(0x1D000000, 32, row), -1);
        // One comparison covers two rules: the flag of the injected error is still set, and WREN
        // is cleared on the failure path too.
        EXPECT_EQ(chip.peek(NVMCON) & (WRERR | LVDERR | WREN), f.flag) << "the error is left for the caller to see";
        EXPECT_EQ(changed_outside(0x1D000000, Flash::row_bytes), std::vector<uint32_t>{});
        for (uint32_t i = 0; i < 32; ++i) ASSERT_EQ(flash.word(0x1D000000 + 4 * i), Flash::erased);
        // The next operation succeeds, reports 0 and does its work.
        EXPECT_EQ(FLASH_write_word(0x1D000000, 0x12345678), 0);
        EXPECT_EQ(flash.word(0x1D000000), 0x12345678u);
        EXPECT_EQ(chip.peek(NVMCON) & (WRERR | LVDERR | WREN), 0u);
    }
    // Every operation reports the error it meets.
    flash.inject(Flash::Fault::write_error, 2);
    // The injected fault lasts for two operations, so the erase and the word program both fail,
    // and the second erase finds it used up.
    EXPECT_EQ(FLASH_erase_memory(0x1D000000), -1);
    EXPECT_EQ(FLASH_write_word(0x1D000000, 0), -1);
    EXPECT_EQ(FLASH_erase_memory(0x1D000000), 0);
}

TEST_F(FlashModule, ReadsWordsThroughEitherFlashWindowAndStopsAtTheBlockSize) {
    for (uint32_t a = 0x1D000100; a < 0x1D000110; a += 4) flash.set_word(a, a * 3);
    // 0x9D000100 and 0xBD000100 are the cached and uncached addresses of physical 0x1D000100,
    // where the words were set.
    for (uint32_t window : {0x9D000100u, 0xBD000100u}) {
        uint32_t buffer[4] = {0, 0, 0, 0xDEADBEEF};
        FLASH_read_memory(window, 3, buffer);
        EXPECT_EQ(buffer[0], 0x1D000100u * 3);
        EXPECT_EQ(buffer[1], 0x1D000104u * 3);
        EXPECT_EQ(buffer[2], 0x1D000108u * 3);
        EXPECT_EQ(buffer[3], 0xDEADBEEFu) << "read past the block size";
    }
    uint32_t untouched = 7;
    FLASH_read_memory(0x9D000000, 0, &untouched);
    EXPECT_EQ(untouched, 7u);
}

TEST(FlashDeviceIdentity, EachPartGivesItsIdentifierAndTheRevisionInTheTopNibble) {
    struct Case {
        sim::Part part;
        uint32_t id;
    } parts[] = {{sim::Part::PIC32MX220F032B, 0x04A00053},
                 {sim::Part::PIC32MX150F128B, 0x04D06053},
                 {sim::Part::PIC32MX150F128D, 0x04D0A053}};
    for (const Case& c : parts) {
        sim::Chip chip(c.part, 20'000'000);
        // The revision sits above the identifier: with revision 9 the first part's register would
        // read 0x94A00053, to be split into 0x04A00053 and 9. Revision 15 sets the top bit, so a
        // sign-extending shift would show.
        for (uint32_t revision : {0u, 1u, 9u, 15u}) {
            chip.get<Flash>().set_revision(revision);
            EXPECT_EQ(FLASH_read_device_ID(), c.id) << chip.part().name;
            EXPECT_EQ(FLASH_read_device_revision(), revision) << chip.part().name;
        }
    }
}

}  // namespace
