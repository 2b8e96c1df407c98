// The SSD1306 driver on the SSD1306 model: the transactions of each operation, the start-up
// stream of each edition, and the glass.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "display_utilities.h"
#include "norvo_delay.h"
#include "oled_ssd1306.h"
#include "pic_32_bits_module_io.h"
#include "panel_frame.h"
#include "sim/devices/ssd1306.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Frames = std::vector<Bytes>;

#if defined(SSD1306_EDITION_128X32)
// The visible rows differ between editions, but the driver's clear still writes eight pages on the
// 32-row glass, as start_up_frames() expects.
constexpr int glass_rows = 32;
#else
constexpr int glass_rows = 64;
#endif

// The panel model is attached before start_display() runs, so its log holds the start-up stream
// from the first transaction. start_log() moves mark to the end of that log instead of erasing it;
// frames() returns what came after mark, and the start-up test can still read the log from index
// 0.
class Oled : public ::testing::Test {
protected:
    sim::Board board{sim::Part::PIC32MX150F128D, 16'000'000};
    sim::Ssd1306& oled = board.add<sim::Ssd1306>("OLED", glass_rows);
    std::size_t mark = 0;

    void SetUp() override {
        test::start_display(16);
        start_log();
    }
    void start_log() { mark = oled.transactions().size(); }
    Frames frames() const {
        Frames out;
        for (std::size_t i = mark; i < oled.transactions().size(); ++i) out.push_back(oled.transactions()[i].bytes);
        return out;
    }
};

// The first byte of a frame is the control byte: 0x00 before commands, 0x40 before display data.
// The editions differ in the order of the settings, in the multiplex value and in whether a clear
// follows switching the display on with 0xAF.
Frames start_up_frames() {
    // A clear sends one column command, then for eight pages a page command, a column command and
    // 128 single-byte data frames: 1 + 8 x 130 = 1041 transactions.
    const Frames clear = [] {
        Frames f = {{0x00, 0x10, 0x00}};
        for (uint8_t p = 0; p < 8; ++p) {
            f.push_back({0x00, uint8_t(0xB0 | p)});
            f.push_back({0x00, 0x10, 0x00});
            for (int i = 0; i < 128; ++i) f.push_back({0x40, 0x00});
        }
        return f;
    }();
    Frames f = {{0x00, 0x40}, {0x00, 0x10, 0x00}};
#if defined(SSD1306_EDITION_128X32)
    f.push_back({0x00, 0xB0});
    // Multiplex 0x1F is 31, one less than the 32 rows; the 64-row editions send 0x3F.
    f.push_back({0x00, 0xA8, 0x1F, 0xDA, 0x02});
    f.push_back({0x00, 0x20, 0x02, 0xC8, 0xA1, 0xA4, 0xD5, 0xF0, 0xD9, 0x22, 0xDB, 0x20, 0x8D, 0x14});
    f.insert(f.end(), {{0x00, 0xD3, 0x00}, {0x00, 0xA6}, {0x00, 0x81, 0x99}, {0x00, 0xAF}});
    f.insert(f.end(), clear.begin(), clear.end());
#elif defined(SSD1306_EDITION_128X64)
    f.push_back({0x00, 0x20, 0x02, 0xB0, 0xC8, 0xA1, 0xA6, 0xA8, 0x3F, 0xA4, 0xD3, 0x00,
                 0xD5, 0xF0, 0xD9, 0x22, 0xDA, 0x12, 0xDB, 0x20, 0x8D, 0x14});
    f.insert(f.end(), {{0x00, 0x81, 0x99}, {0x00, 0xAF}});
#else
    f.push_back({0x00, 0x20, 0x02, 0xB0, 0xC8, 0xA1, 0xA6, 0xA8, 0x3F, 0xDA, 0x12, 0xA4,
                 0xD3, 0x00, 0xD5, 0xF0, 0xD9, 0x22, 0xDB, 0x20, 0x8D, 0x14});
    f.insert(f.end(), {{0x00, 0x81, 0x99}, {0x00, 0xAF}});
    f.insert(f.end(), clear.begin(), clear.end());
#endif
    return f;
}

TEST_F(Oled, StartUpStreamOfTheEditionAndTheSameAgain) {
    Frames first;
    for (const auto& t : oled.transactions()) first.push_back(t.bytes);
    EXPECT_EQ(first, start_up_frames());
    EXPECT_EQ(Display_column_pointer, 0);
    EXPECT_EQ(Display_page_pointer, 0);
    EXPECT_EQ(Display_font_width, 5);
    EXPECT_EQ(Display_font_height, 7);
    EXPECT_TRUE(oled.lit());
    EXPECT_EQ(oled.multiplex(), glass_rows - 1);
    // A second run has to produce the same stream, which fails if the first one altered the
    // driver's own data.
    Display_initialize();
    EXPECT_EQ(frames(), start_up_frames()) << "the start-up table changed";
}

TEST_F(Oled, GlassIsBlankAfterStartUpOnlyInTheEditionsThatClear) {
#if defined(SSD1306_EDITION_128X64)
    EXPECT_GT(oled.count(0, 0, 128, 64), 0) << "the no-clear edition leaves the controller's RAM";
    // Clearing explicitly brings this edition to the blank state that the others reach in
    // start-up.
    Display_clear(0);
#endif
    EXPECT_EQ(oled.count(0, 0, 128, glass_rows), 0);
}

TEST_F(Oled, PlotIsThreeTransactions) {
    // Row 13 lies in page 13 / 8 = 1 at bit 13 % 8 = 5. The plot ORs 0x20 into the 0x01 stored
    // here and sends 0x21, so the neighbour at row 8 survives. Column 10 goes out as the high
    // nibble 0x10 and the low nibble 0x0A.
    Display_memory[10][1] = 0x01;
    Display_plot_xy(10, 13, 0xFF);
    EXPECT_EQ(frames(), (Frames{{0x00, 0x10, 0x0A}, {0x00, 0xB1}, {0x40, 0x21}}));
    EXPECT_TRUE(oled.pixel(10, 13));
    EXPECT_TRUE(oled.pixel(10, 8));

    Display_set_double_buffer_state(1);
    start_log();
    // With double buffering on, a data write must not reach the bus.
    Display_write_data(0x55);
    EXPECT_TRUE(frames().empty());
}

TEST_F(Oled, SettingsAndTheOperationsThatSendNothing) {
    // The contrast values fit percent x 255 / 100 cut to one byte: 60 gives 153 (0x99), 100 gives
    // 0xFF, and 101 gives 257, which wraps to 0x01. Selectors the driver does not know are
    // expected to send nothing.
    const struct {
        const char* what;
        void (*call)();
        Frames sent;
    } cases[] = {
        {"contrast 60", [] { Display_set_contrast(60); }, {{0x00, 0x81, 0x99}}},
        {"contrast 0", [] { Display_set_contrast(0); }, {{0x00, 0x81, 0x00}}},
        {"contrast 100", [] { Display_set_contrast(100); }, {{0x00, 0x81, 0xFF}}},
        {"contrast 101", [] { Display_set_contrast(101); }, {{0x00, 0x81, 0x01}}},
        {"orientation 2", [] { Display_set_orientation(2); }, {}},
        {"orientation 1", [] { Display_set_orientation(1); }, {{0x00, 0xA0, 0xC8}}},
        {"display 2", [] { Display_set_display(2); }, {}},
        {"display 0", [] { Display_set_display(0); }, {{0x00, 0xAE}}},
        {"backlight", [] { Display_backlight(1); }, {}},
#if defined(SSD1306_EDITION_128X32)
        {"invert 2", [] { Display_set_invert(2); }, {}},
        {"invert 1", [] { Display_set_invert(1); }, {{0x00, 0xA7}}},
        {"offset 4", [] { Display_set_offset(4); }, {{0x00, 0xD3, 0x04}}},
#endif
    };
    for (const auto& c : cases) {
        start_log();
        // The output latch is compared as well, so a call that drives a pin instead of the bus is
        // noticed, even where no frame is expected.
        const uint16_t lat_b = board.pins().port_state(1).lat;
        c.call();
        EXPECT_EQ(frames(), c.sent) << c.what;
        EXPECT_EQ(board.pins().port_state(1).lat, lat_b) << c.what;
    }
}

TEST_F(Oled, LongCommandListsStayInOneFrame) {
    uint8_t list[40];
    for (uint8_t i = 0; i < 40; ++i) list[i] = 0xE3;  // no operation
    Display_write_command(list, 21);
    Display_write_command(list, 40);  // more than the frame holds: cut to 31
    // Sizes include the control byte: 21 commands make 22 bytes, and the cut list makes 1 + 31 =
    // 32. Two frames in total show that neither list was split.
    const Frames sent = frames();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].size(), 22u);
    EXPECT_EQ(sent[1].size(), 32u);
}

TEST_F(Oled, APlotAfterResetLandsWhereItWasAddressed) {
    // With no reset line the driver sends a command that changes nothing; a command that takes
    // argument bytes would swallow the plot's address commands.
    Display_clear(0);
    start_log();
    Display_Reset();
    EXPECT_EQ(frames(), (Frames{{0x00, 0xE3}}));
    // Rows 13 and 20 exist on the 32-row glass too, so the same plots serve the three editions.
    Display_plot_xy(10, 13, 0xFF);
    Display_plot_xy(100, 20, 0xFF);
    EXPECT_TRUE(oled.pixel(10, 13));
    EXPECT_TRUE(oled.pixel(100, 20));
    EXPECT_EQ(oled.count(0, 0, 128, glass_rows), 2);
}

TEST(OledFrame, AWholeFrameTakesItsTransactionsAtTheBusRate) {
    // The examples' boards: the I2C divider is set for 32 MHz, so at a 20 MHz crystal 400 kHz
    // becomes 250 kHz and at 16 MHz 200 kHz. A frame is 1024 data transactions of 3 bytes and
    // 16 command transactions.
    for (unsigned mhz : {16u, 20u}) {
        // A board is built for each crystal, which is why this test does without the Oled fixture.
        sim::Board board{sim::Part::PIC32MX150F128D, mhz * 1'000'000};
        board.add<sim::Ssd1306>("OLED", glass_rows);
        const double seconds = test::whole_frame_seconds(board, mhz);
        const double bus_hz = 400e3 * mhz / 32;
        // The quotient is a time in seconds. A data transaction is the device address, the control
        // byte and one data byte; a page needs 4 bytes for the column command and 3 for the page
        // command. That makes 28152 clocks, about 141 ms at 200 kHz and 113 ms at 250 kHz.
        const double bits = (1024 * 3 * 9 + 8 * (4 + 3) * 9) / bus_hz;  // 9 clocks a byte, start and stop aside
        std::printf("SSD1306 frame at %u MHz (I2C %.0f kHz): %.1f ms (the bytes alone %.1f ms)\n", mhz, bus_hz / 1e3,
                    seconds * 1e3, bits * 1e3);
        EXPECT_GT(seconds, bits) << mhz << " MHz";
        // The upper bound leaves room for start, stop and driver overhead, but fails if these cost
        // as much time as the bytes themselves.
        EXPECT_LT(seconds, 2 * bits) << mhz << " MHz: a frame in " << seconds * 1e3 << " ms";
    }
}

TEST_F(Oled, TheGlassShowsTheDrawingOnlyWhereTheAddressingFitsTheWrites) {
    // The driver addresses every pixel and every page of a frame with the page start and column
    // start commands. Changed to another addressing mode after start-up, it is a driver that
    // moves the controller's pointer with commands the mode ignores; with a window, a driver
    // that streams whole frames through it.
    constexpr int as_started = -1, horizontal = 0, vertical = 1;
    // With as_started the window fields are unused. The full horizontal window holds 128 x 8 =
    // 1024 bytes, exactly one frame, so the pointer ends where it began. A window one column short
    // holds 1016, and from there the data slips by a column per page. The field right says whether
    // the glass should match Display_memory.
    const struct {
        const char* what;
        int mode;
        uint8_t first_column, last_column, first_page, last_page;
        bool buffered, right;
    } cases[] = {
        {"page addressing, drawn pixel by pixel", as_started, 0, 0, 0, 0, false, true},
        {"page addressing, a whole frame", as_started, 0, 0, 0, 0, true, true},
        {"vertical addressing, drawn pixel by pixel", vertical, 0, 127, 0, 7, false, false},
        {"vertical addressing, a whole frame", vertical, 0, 127, 0, 7, true, false},
        {"horizontal addressing with page commands, pixel by pixel", horizontal, 0, 127, 0, 7, false, false},
        {"horizontal addressing, a whole frame through the full window", horizontal, 0, 127, 0, 7, true, true},
        {"horizontal addressing, a window a column short", horizontal, 0, 126, 0, 7, true, false},
        {"horizontal addressing, a window from page 1", horizontal, 0, 127, 1, 7, true, false},
    };
    for (const auto& c : cases) {
        // The start-up stream selects page addressing again (0x20, 0x02), so a mode set by the
        // previous row does not carry over into the clear.
        Display_initialize();
        Display_clear(0);
        if (c.mode != as_started) {
            // 0x20 sets the addressing mode, 0x21 the column range and 0x22 the page range.
            uint8_t settings[] = {0x20, static_cast<uint8_t>(c.mode), 0x21, c.first_column, c.last_column,
                                  0x22, c.first_page, c.last_page};
            Display_write_command(settings, sizeof settings);
        }
        Display_set_double_buffer_state(c.buffered);
        Display_write_message(3, 2, "Page 7");
        Display_draw_box(90, 12, 30, 9, 0xFF);
        Display_draw_line(0, 30, 60, 14, 0xFF);
        if (c.buffered) Display_update_double_buffer();
        // Buffering is switched off again so that the next row's clear goes straight to the panel.
        Display_set_double_buffer_state(0);
        // Counts pixels where the glass differs from the driver's memory. Row y is bit y % 8 of
        // page y / 8.
        int wrong = 0;
        for (int x = 0; x < 128; ++x)
            for (int y = 0; y < glass_rows; ++y) wrong += oled.pixel(x, y) != (((Display_memory[x][y / 8] >> (y % 8)) & 1) != 0);
        if (c.right) {
            EXPECT_EQ(wrong, 0) << c.what;
        } else {
            // The mismatch is required here: it shows that this drawing can reveal a wrong
            // addressing mode, which gives the matching rows their meaning.
            EXPECT_GT(wrong, 0) << c.what;
        }
    }
}

TEST_F(Oled, BufferedDrawingAppearsWithTheUpdate) {
    Display_clear(0);
    Display_set_double_buffer_state(1);
    // The box covers rows 5 to 15, so it fills page 0 partly and page 1 completely.
    Display_draw_box(0, 5, 127, 11, 0xFF);
    EXPECT_EQ(oled.count(0, 0, 128, glass_rows), 0);
    Display_update_double_buffer();
    EXPECT_EQ(oled.count(0, 5, 127, 11), 127 * 11);
    // The same 1397 pixels on the whole glass as inside the box mean that nothing was lit outside
    // it.
    EXPECT_EQ(oled.count(0, 0, 128, glass_rows), 127 * 11);
}

}  // namespace
