// The program-flash examples on their boards, production and debug images: what each leaves in
// flash, that nothing outside its row, word or region changed, what port B and the LCD show,
// and a second boot on the flash the first one left.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image_screen.h"
#include "sim/cpu.h"
#include "sim/image_run.h"
#include "test_file.h"

namespace {

// Boots program-flash images in the simulator on a flash file and compares that file afterwards
// with the contents it started from. A test seeds the file through FlashImage, boots through
// FlashRun, reads the file back and checks, as it needs, the target words, everything around them,
// the controller's operations and the LEDs or LCD. The file is the state that the boots of one
// test share, so a seed must be written before the boot, and a boot without a new seed starts on
// what the previous one left.
constexpr uint32_t flash_base = 0x1D000000, flash_bytes = 32 * 1024;  // PIC32MX220F032B
constexpr uint32_t erased = 0xFFFFFFFF;
// The factor is odd, so no two words get the same value and data that lands at a wrong address
// shows. For a word-aligned address the two lowest bits come out 0, so a pattern word can never
// equal erased (0xFFFFFFFF) or 0xAA.
constexpr uint32_t pattern(uint32_t address) { return 0x5A000000u ^ (address * 2654435761u); }

// The program flash of a run, as the runner's flash file holds it.
class FlashImage {
public:
    FlashImage() : words_(flash_bytes / 4, erased) {}
    static FlashImage with_pattern() {
        FlashImage image;
        for (uint32_t a = flash_base; a < flash_base + flash_bytes; a += 4) image[a] = pattern(a);
        return image;
    }
    // The two low address bits are dropped. at() throws outside the 32 KB; an address below
    // flash_base wraps to a huge offset and throws as well.
    uint32_t& operator[](uint32_t physical) { return words_.at((physical - flash_base) / 4); }
    uint32_t operator[](uint32_t physical) const { return words_.at((physical - flash_base) / 4); }
    void fill(uint32_t first, uint32_t bytes, uint32_t value) {
        for (uint32_t a = first; a < first + bytes; a += 4) (*this)[a] = value;
    }

    void write(const std::string& path) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // Lowest byte first, whatever the host's byte order: 0x12345678 goes out as 78 56 34 12,
        // the order read() puts together again.
        for (uint32_t w : words_)
            for (int b = 0; b < 4; ++b) out.put(static_cast<char>(w >> (8 * b)));
    }
    static FlashImage read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A missing or short file fails the test here without stopping it; the words it lacks stay
        // erased in the returned image.
        EXPECT_EQ(bytes.size(), flash_bytes) << path;
        FlashImage image;
        for (std::size_t i = 0; i < image.words_.size() && 4 * i + 3 < bytes.size(); ++i)
            image.words_[i] = bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 | uint32_t{bytes[4 * i + 3]} << 24;
        return image;
    }

    // Addresses in which two images differ, outside [first, first + bytes).
    // The flash as the image boots on it: the chip backend first programs the chip image's own
    // code and constants over the file, as a programmer does; the host program lives elsewhere.
    FlashImage as_booted(const std::string& image) const {
        FlashImage booted = *this;
        if (!sim::on_chip()) return booted;
        for (const auto& s : sim::ElfImage::read(sim::chip_image_path(image)).segments)
            for (uint32_t i = 0; i < s.bytes.size(); ++i) {
                const uint32_t at = (s.physical & 0x1FFFFFFF) + i;
                if (at < flash_base || at >= flash_base + flash_bytes) continue;
                uint32_t& w = booted[at & ~3u];
                const unsigned shift = 8 * (at & 3);
                w = (w & ~(0xFFu << shift)) | uint32_t{s.bytes[i]} << shift;
            }
        return booted;
    }
    std::vector<uint32_t> differences_outside(const FlashImage& other, uint32_t first, uint32_t bytes) const {
        std::vector<uint32_t> found;
        for (uint32_t a = flash_base; a < flash_base + flash_bytes; a += 4)
            if ((a < first || a >= first + bytes) && (*this)[a] != other[a]) found.push_back(a);
        return found;
    }

private:
    std::vector<uint32_t> words_;
};

// A run on a flash file that starts as `seed`; the file stays for a second boot.
class FlashRun : public ::testing::Test {
protected:
    std::string path = temporary_file();
    static std::string temporary_file() { return test::scratch_file("flash_images_test_", ".bin"); }
    void TearDown() override { std::remove(path.c_str()); }

    sim::ImageRun boot(const std::string& image, const std::string& time, std::vector<std::string> script = {}) {
        return test::run_for(image, {.time = time, .script = std::move(script), .flash = path}, "idle");
    }
    FlashImage flash() const { return FlashImage::read(path); }

    // The operations the controller ran: fields "flash FLASH op n <operation> <address> ...".
    static std::vector<std::vector<std::string>> operations(const sim::ImageRun& run) {
        std::vector<std::vector<std::string>> ops;
        for (const auto& r : run.lines("flash", "FLASH"))
            if (r.size() >= 10 && r[2] == "op") ops.push_back(r);
        return ops;
    }
    // The rows the report gives as changed by the program, each with its 32 words.
    static std::vector<std::string> changed_rows(const sim::ImageRun& run) {
        std::vector<std::string> rows;
        for (const auto& r : run.lines("flash", "FLASH"))
            if (r.size() == 4 + 32 && r[2] == "row") rows.push_back(r[3]);
        return rows;
    }
};

const char* const port_b_leds[] = {"LED0", "LED1", "LED2", "LED3", "LED4", "LED5", "LED7"};

struct RowCase {
    const char* image;
    uint32_t row;
    uint32_t words_set;  // words 0 .. words_set - 1 get 0, 1, 2 ...
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of RowCase;
// without it a failure would print the struct's raw bytes.
void PrintTo(const RowCase& c, std::ostream* out) { *out << c.image; }
class FlashWriteDemo : public FlashRun, public ::testing::WithParamInterface<RowCase> {};

TEST_P(FlashWriteDemo, ProgramsItsRowAndNothingElseAlsoOnTheSecondBoot) {
    const RowCase c = GetParam();
    // Everything outside the row holds data; the row's first words are erased, and the words the
    // program does not set hold data of their own, which must survive.
    FlashImage seed = FlashImage::with_pattern();
    seed.fill(c.row, 4 * c.words_set, erased);
    seed.write(path);
    seed = seed.as_booted(c.image);
    FlashImage expected = seed;
    for (uint32_t i = 0; i < c.words_set; ++i) expected[c.row + 4 * i] = i;

    for (int boot_number = 1; boot_number <= 2; ++boot_number) {
        SCOPED_TRACE("boot " + std::to_string(boot_number));
        const sim::ImageRun run = boot(c.image, "20ms");
        const FlashImage after = flash();
        for (uint32_t i = 0; i < 32; ++i)
            EXPECT_EQ(after[c.row + 4 * i], expected[c.row + 4 * i]) << "row word " << i;
        EXPECT_EQ(after.differences_outside(seed, c.row, 128), std::vector<uint32_t>{});
        const auto ops = operations(run);
        ASSERT_EQ(ops.size(), 1u) << run.text;
        EXPECT_EQ(ops[0][4], "row-program");
        char row[16];
        std::snprintf(row, sizeof row, "0x%08X", c.row);
        EXPECT_EQ(ops[0][5], row);
        EXPECT_EQ(ops[0][9], "done");
        // The report gives the row the program changed, not the image's own code and data; the
        // second boot programs the same words again and changes nothing.
        EXPECT_EQ(changed_rows(run), boot_number == 1 ? std::vector<std::string>{row} : std::vector<std::string>{}) << run.text;
    }
}

// The image name becomes part of the test name, which may hold only letters, digits and
// underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(Images, FlashWriteDemo,
                         ::testing::Values(RowCase{"flash_write_demo", 0x1D000000, 32},
                                           RowCase{"flash_write_demo_debug", 0x1D003000, 5}),
                         [](const auto& info) { return std::string(info.param.image); });

TEST_F(FlashRun, DebugWriteDemoLeavesTheUnsetWordsOfAnErasedRowErased) {
    const sim::ImageRun run = boot("flash_write_demo_debug", "20ms");
    const FlashImage after = flash();
    for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(after[0x1D003000 + 4 * i], i < 5 ? i : erased) << "row word " << i;
    EXPECT_EQ(after.differences_outside(FlashImage().as_booted("flash_write_demo_debug"), 0x1D003000, 128), std::vector<uint32_t>{});
}

struct WordCase {
    const char* name;
    uint32_t before;
    std::vector<std::string> script;
    uint32_t after;
    bool port_b_high;
};

class FlashWordDemo : public FlashRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(FlashWordDemo, ProgramsTheWordAndShowsOnPortBWhetherItReadsBackAsAA) {
    const WordCase cases[] = {
        {"erased", erased, {}, 0xAA, true},
        {"second boot: 0xAA already there", 0xAA, {}, 0xAA, true},
        {"bits that programming cannot set", 0x55, {}, 0x00, false},
        {"a word that covers 0xAA", 0xFFFF00FF, {}, 0xAA, true},
        {"write error", erased, {"0ms FLASH fail wrerr"}, erased, false},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.name);
        FlashImage seed = FlashImage::with_pattern();
        seed[0x1D000100] = c.before;
        seed.write(path);
        const sim::ImageRun run = boot(GetParam(), "10ms", c.script);
        const FlashImage after = flash();
        EXPECT_EQ(after[0x1D000100], c.after);
        EXPECT_EQ(after.differences_outside(seed.as_booted(GetParam()), 0x1D000100, 4), std::vector<uint32_t>{});
        for (const char* led : port_b_leds) {
            const std::vector<sim::LedChange> t = run.led(led);
            ASSERT_FALSE(t.empty()) << led;
            EXPECT_EQ(t.back().lit, c.port_b_high) << led;
            EXPECT_LE(t.size(), 2u) << led << ": port B is written once";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Images, FlashWordDemo, ::testing::Values("flash_word_demo", "flash_word_demo_debug"),
                         [](const auto& info) { return std::string(info.param); });

class FlashEraseDemo : public FlashRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(FlashEraseDemo, BlinksPortBThreeTimesThenErasesItsEightPagesWithPortBLow) {
    const uint32_t region = 0x1D006000, region_bytes = 8 * 1024;
    FlashImage seed = FlashImage::with_pattern();
    seed.write(path);
    seed = seed.as_booted(GetParam());
    const sim::ImageRun run = boot(GetParam(), "7s");

    const FlashImage after = flash();
    for (uint32_t a = region; a < region + region_bytes; a += 4) ASSERT_EQ(after[a], erased) << std::hex << a;
    EXPECT_EQ(after.differences_outside(seed, region, region_bytes), std::vector<uint32_t>{});

    // Off at reset, then on and off three times a second apart; nothing after the last blink.
    for (const char* led : port_b_leds) {
        const std::vector<sim::LedChange> t = run.led(led);
        ASSERT_EQ(t.size(), 7u) << led << "\n" << run.text;
        for (std::size_t i = 1; i < t.size(); ++i) {
            EXPECT_EQ(t[i].lit, i % 2 == 1) << led << " change " << i;
            EXPECT_NEAR(t[i].seconds, static_cast<double>(i - 1), 0.001) << led << " change " << i;
        }
    }
    // 32 erases 256 bytes apart: each page four times, one after the other, from the last blink.
    const auto ops = operations(run);
    ASSERT_EQ(ops.size(), 32u) << run.text;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        char page[16];
        std::snprintf(page, sizeof page, "0x%08X", region + 1024 * static_cast<uint32_t>(i / 4));
        EXPECT_EQ(ops[i][4], "page-erase") << i;
        EXPECT_EQ(ops[i][5], page) << i;
        EXPECT_EQ(ops[i][9], "done") << i;
    }
    // Every row of the region held data, so every one of its 64 rows is reported as changed.
    const std::vector<std::string> rows = changed_rows(run);
    ASSERT_EQ(rows.size(), region_bytes / 128) << run.text;
    EXPECT_EQ(rows.front(), "0x1D006000");
    EXPECT_EQ(rows.back(), "0x1D007F80");
    EXPECT_NEAR(std::stod(ops.front()[7]), 5.0, 0.001);
    EXPECT_NEAR(std::stod(ops.back()[8]), 5.0 + 32 * 0.020, 0.001);
}

INSTANTIATE_TEST_SUITE_P(Images, FlashEraseDemo, ::testing::Values("flash_erase_demo", "flash_erase_demo_debug"),
                         [](const auto& info) { return std::string(info.param); });

class FlashIdDemo : public FlashRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(FlashIdDemo, ShowsPassOnlyForThePic32mx220f032bAndTheRevisionInTwoDigits) {
    const struct {
        std::vector<std::string> script;
        const char* line1;
        const char* line2;
    } cases[] = {
        {{}, "ID Check : PASS ", "Device Rev.: 01 "},
        {{"0ms FLASH revision 0"}, "ID Check : PASS ", "Device Rev.: 00 "},
        {{"0ms FLASH revision 15"}, "ID Check : PASS ", "Device Rev.: 15 "},
        {{"0ms FLASH devid 0x04D06053", "0ms FLASH revision 9"}, "ID Check : FAIL ", "Device Rev.: 09 "},
        {{"0ms FLASH devid 0x04A00052"}, "ID Check : FAIL ", "Device Rev.: 01 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.empty() ? "as delivered" : c.script.back());
        const auto [run, lcd] = test::run_on_display(GetParam(), {.time = "1s", .script = c.script, .flash = path}, "idle");
        EXPECT_EQ(lcd.line(1), c.line1) << run.text;
        EXPECT_EQ(lcd.line(2), c.line2) << run.text;
        EXPECT_EQ(lcd.line(3), std::string(16, ' '));
        EXPECT_EQ(lcd.field("backlight"), "on");
        EXPECT_TRUE(operations(run).empty()) << "it only reads";
        EXPECT_TRUE(changed_rows(run).empty()) << run.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Images, FlashIdDemo, ::testing::Values("flash_id_demo", "flash_id_demo_debug"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
