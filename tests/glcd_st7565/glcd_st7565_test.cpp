// The ST7565 driver: the bytes of each operation, the frame buffer, direct and buffered mode.
#include <cstdio>

#include "glcd_fixture.h"
#include "panel_frame.h"
#include "pic_32_bits_module_spi.h"

using Bytes = std::vector<uint8_t>;
using test::GlcdTest;

TEST(GlcdInit, SendsTheStartUpStreamAndLeavesABlankPanel) {
    sim::Board board{sim::Part::PIC32MX150F128D, 16'000'000};
    auto& lcd = board.add<sim::St7565>("GLCD");
    std::memset(Display_memory, 0xAA, sizeof Display_memory);  // the clear must reach every byte
    Display_column_pointer = Display_page_pointer = Display_double_buffer = 0;
    IO_set_all_ports_as_inputs();
    delay_set_quartz(16);
    Display_initialize();

    Bytes expected = {0x40, 0xA1, 0xC0, 0xA6, 0xA2, 0x2F, 0xF8, 0x00, 0x27, 0x81, 0x12, 0xAC, 0x00, 0xAF, 0x10, 0x00};
    for (uint8_t p = 0; p < 8; ++p) expected.insert(expected.end(), {uint8_t(0xB0 | p), 0x10, 0x00});
    expected.insert(expected.end(), {0xAF, 0xAC, 0x00, 0xA4});
    EXPECT_EQ(lcd.commands_since(0), expected);
    EXPECT_EQ(lcd.data_since(0), Bytes(1024, 0x00));
    EXPECT_EQ(lcd.resets(), 1);
    EXPECT_EQ(lcd.volume(), 18);
    EXPECT_TRUE(lcd.display_on());
    EXPECT_FALSE(lcd.backlight());
    EXPECT_EQ(lcd.count(0, 0, 128, 64), 0);
    for (auto& column : Display_memory)
        for (uint8_t byte : column) ASSERT_EQ(byte, 0);
    EXPECT_EQ(Display_page_pointer, 7);
    EXPECT_EQ(Display_column_pointer, 128);
    EXPECT_EQ(Display_font_width, 5);
    EXPECT_EQ(Display_font_height, 7);
    EXPECT_EQ(Display_font_color, 0xFF);
    // Each byte in a frame of its own at Fpb / 6, and SPI mode 0: data stable on rising SCL.
    for (const auto& t : board.spi(1).log()) {
        ASSERT_EQ(t.mode, 0);
        ASSERT_NEAR(t.hz, 16e6 / 6, 1);
    }
}

TEST(GlcdInit, TheControllerIsSelectedOnlyForItsBytes) {
    // With a pull-up on the select line, a pin made an output before its latch is set pulls
    // the line low once more than there are bytes.
    sim::Board board{sim::Part::PIC32MX150F128D, 16'000'000};
    auto& lcd = board.add<sim::St7565>("GLCD");
    board.pins().set_floating_level(true);
    int selects = 0;
    board.pins().on_change(sim::pin("RA4"), [&](bool level, sim::Cycles) { selects += !level; });
    Display_double_buffer = 0;
    IO_set_all_ports_as_inputs();
    delay_set_quartz(16);
    Display_initialize();
    EXPECT_EQ(static_cast<std::size_t>(selects), lcd.bytes().size());
}

TEST_F(GlcdTest, TheControllerTakesTheBitsStableOnRisingSclEdges) {
    // SI is latched on rising SCL. In modes 1 and 2 the chip's output changes on that very edge,
    // so the controller takes a wrong bit: in mode 1 (CKE 0) each bit one late, 0x81 after a
    // byte ending in 0 arriving as 0x40; in mode 2 (CKE 1) each bit one early, as 0x03.
    const struct {
        int mode;
        uint8_t arrives;
    } cases[] = {{0, 0x81}, {1, 0x40}, {2, 0x03}, {3, 0x81}};
    for (auto c : cases) {
        SPI1_mode(0);
        Display_set_page(2);
        Display_set_column(0x20);  // ends with 0x00
        SPI1_mode(static_cast<uint8_t>(c.mode));
        Display_write_data(0x81);
        EXPECT_EQ(lcd.ram(0x20, 2), c.arrives) << "mode " << c.mode;
    }
}

TEST_F(GlcdTest, PlotMergesThePixelIntoTheBufferedByte) {
    Display_memory[10][1] = 0x81;
    // Row 13 is page 1 (13 / 8), bit 5 (13 % 8), so 0x81 | 0x20 = 0xA1 is sent. The other seven
    // pixels come from Display_memory, not from the panel.
    Display_plot_xy(10, 13, 0xFF);
    EXPECT_EQ(commands(), (Bytes{0x10, 0x0A, 0xB1}));
    EXPECT_EQ(data(), Bytes{0xA1});
    EXPECT_EQ(Display_memory[10][1], 0xA1);

    // Only 0xFF sets: every other colour clears.
    for (uint8_t colour : {0x00, 0x01, 0xFE}) {
        // Refilled on each pass, since the plot clears bit 7 of page 7: 0xFF becomes 0x7F.
        Display_memory[3][7] = 0xFF;
        start_log();
        Display_plot_xy(3, 63, colour);
        EXPECT_EQ(data(), Bytes{0x7F}) << "colour " << int(colour);
    }
    expect_glass_matches_buffer();
}

TEST_F(GlcdTest, PixelsOffThePanelAreDropped) {
    const uint8_t before = Display_memory[0][0];
    Display_plot_xy(128, 0, 0xFF);
    Display_plot_xy(0, 64, 0xFF);
    Display_plot_xy(255, 255, 0xFF);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(Display_memory[0][0], before);
    // A data byte past column 127 reaches the panel's spare columns, not memory next to the buffer.
    Display_set_page(7);
    Display_set_column(127);
    Display_write_data(0x11);
    // The column pointer is now 128, so this byte goes to the panel but must not be stored:
    // Display_memory ends at column 127.
    Display_write_data(0x22);
    EXPECT_EQ(Display_memory[127][7], 0x11);
    EXPECT_EQ(lcd.ram(128, 7), 0x22);
    Display_set_page(9);  // not a page of the buffer
    Display_set_column(0);
    Display_write_data(0x33);
    EXPECT_EQ(Display_memory[0][0], before);
}

TEST_F(GlcdTest, ClearWritesTheRawByteEverywhere) {
    Display_clear(0x55);
    EXPECT_EQ(data(), Bytes(1024, 0x55));
    for (auto& column : Display_memory)
        for (uint8_t byte : column) ASSERT_EQ(byte, 0x55);
    // 0x55 has four of its eight bits set, which lights 32 of the 64 rows. Bit 0 is the top row of
    // a page.
    EXPECT_EQ(lcd.count(0, 0, 128, 64), 128 * 32);
    EXPECT_TRUE(lcd.pixel(0, 0));
    EXPECT_FALSE(lcd.pixel(0, 1));  // horizontal stripes
    EXPECT_EQ(Display_page_pointer, 7);
    EXPECT_EQ(Display_column_pointer, 128);
}

TEST_F(GlcdTest, BufferedModeShowsNothingUntilTheUpdate) {
    Display_set_double_buffer_state(1);
    Display_plot_xy(20, 30, 0xFF);
    // The address commands still go out in buffered mode and only the data byte is held back.
    // Column 20 is 0x14, sent as 0x11, 0x04; row 30 is page 3, bit 6, hence 0x40 in the buffer.
    EXPECT_EQ(commands(), (Bytes{0x11, 0x04, 0xB3}));
    EXPECT_TRUE(data().empty());
    EXPECT_FALSE(lcd.pixel(20, 30));
    EXPECT_EQ(Display_memory[20][3], 0x40);

    // A position the update does not end on by itself, so the checks below show that it restores
    // the pointers.
    Display_set_page(5);
    Display_set_column(77);
    start_log();
    Display_update_double_buffer();
    EXPECT_EQ(data().size(), 1024u);
    EXPECT_EQ(commands().size(), 24u);
    EXPECT_TRUE(lcd.pixel(20, 30));
    expect_glass_matches_buffer();
    EXPECT_EQ(Display_page_pointer, 5);
    EXPECT_EQ(Display_column_pointer, 77);
    EXPECT_EQ(Display_double_buffer, 1);
}

TEST_F(GlcdTest, UpdateFromDirectModeLeavesBufferedModeOn) {
    // A caller in direct mode has to set the state back to 0 afterwards, or later plots stay in
    // the buffer.
    Display_update_double_buffer();
    EXPECT_EQ(Display_double_buffer, 1);
}

TEST_F(GlcdTest, ControllerSettings) {
    struct Case {
        const char* what;
        void (*call)();
        Bytes sent;
    };
    const Case cases[] = {
        {"contrast 0", [] { Display_set_contrast(0); }, {0x27, 0x81, 0x00}},
        {"contrast 30", [] { Display_set_contrast(30); }, {0x27, 0x81, 0x12}},
        {"contrast 100", [] { Display_set_contrast(100); }, {0x27, 0x81, 0x3F}},
        {"display off", [] { Display_set_display(0); }, {0xAD, 0x00, 0xAE, 0xA5}},
        {"display on", [] { Display_set_display(1); }, {0xAF, 0xAC, 0x00, 0xA4}},
        {"display 2", [] { Display_set_display(2); }, {}},
        {"orientation 1", [] { Display_set_orientation(1); }, {0xA0, 0xC8}},
        {"orientation 0", [] { Display_set_orientation(0); }, {0xA1, 0xC0}},
        {"orientation 2", [] { Display_set_orientation(2); }, {}},
        {"column 127", [] { Display_set_column(127); }, {0x17, 0x0F}},
        {"page 3", [] { Display_set_page(3); }, {0xB3}},
        {"start line 63", [] { Display_set_start_line(63); }, {0x7F}},
    };
    for (const Case& c : cases) {
        start_log();
        c.call();
        EXPECT_EQ(commands(), c.sent) << c.what;
        EXPECT_TRUE(data().empty()) << c.what;
    }
}

TEST_F(GlcdTest, DisplayOffBlanksTheGlassAndOnBringsTheImageBack) {
    Display_plot_xy(5, 5, 0xFF);
    Display_set_display(0);
    EXPECT_EQ(lcd.count(0, 0, 128, 64), 0);
    // Switching on sends four commands and no data, so the image has to come from the panel's own
    // RAM.
    Display_set_display(1);
    EXPECT_TRUE(lcd.pixel(5, 5));
}

TEST_F(GlcdTest, BacklightFollowsBitZero) {
    // 3 has bit 0 set and 2 does not, so the higher bits play no part.
    Display_backlight(3);
    EXPECT_TRUE(lcd.backlight());
    Display_backlight(2);
    EXPECT_FALSE(lcd.backlight());
}

TEST_F(GlcdTest, StartLineScrollsTheGlass) {
    Display_plot_xy(0, 8, 0xFF);
    // RAM row 8 moves to the top of the glass, and y = 8 then shows RAM row 16, which is dark.
    Display_set_start_line(8);
    EXPECT_TRUE(lcd.pixel(0, 0));
    EXPECT_FALSE(lcd.pixel(0, 8));
}

TEST(GlcdFrame, AWholeFrameTakesItsBytesAtTheBusRate) {
    // 8 pages of 3 address commands and 128 data bytes, each byte in its own frame, at a sixth of
    // the clock: the touch and counter boards run at 16 MHz, the motion-sensor boards at 32.
    for (unsigned mhz : {16u, 32u}) {
        sim::Board board{sim::Part::PIC32MX150F128D, mhz * 1'000'000};
        board.add<sim::St7565>("GLCD");
        const double seconds = test::whole_frame_seconds(board, mhz);
        const double bits = 8.0 * 8 * (3 + 128) / (mhz * 1e6 / 6);
        std::printf("ST7565 frame at %u MHz: %.2f ms (the bits alone %.2f ms)\n", mhz, seconds * 1e3, bits * 1e3);
        EXPECT_GT(seconds, bits) << mhz << " MHz";
        EXPECT_LT(seconds, 3 * bits) << mhz << " MHz: a frame in " << seconds * 1e3 << " ms";
    }
}
