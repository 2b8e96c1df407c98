// The ST7036 driver in the edition it is built with: its start-up, contrast, three-line layout,
// and in the full edition real numbers and user-defined characters.
#include "lcd_fixture.h"
#include "pic32mx_sfr.h"

namespace {

TEST_F(LcdTest, StartsIn4BitModeWithThreeLinesAndContrast25) {
    // From power-on: the three 8-bit function sets and the switch to 4 bits, then whole bytes.
    const std::vector<sim::LcdBusWrite>& w = lcd.writes();
    const std::vector<uint8_t> start_up = {0x30, 0x30, 0x30, 0x20, 0x29, 0x15, 0x55, 0x6D, 0x78,
                                           0x28, 0x0C, 0x01, 0x06, 0x29, 0x55, 0x79, 0x28};
    EXPECT_EQ(lcd.instructions_since(0), start_up);
    ASSERT_EQ(w.size(), start_up.size()) << "no data byte during start-up";
    for (std::size_t i = 0; i < w.size(); ++i) EXPECT_EQ(w[i].four_bit, i >= 4) << "write " << i;
    // 100 ms, 100 ms and 10 ms before the first three nibbles, each latched 1 ms after E rises
    // and followed by 1 ms with E low; then 2 ms a nibble.
    const double latched_ms[] = {101, 101 + 102, 101 + 102 + 12, 101 + 102 + 12 + 2, 101 + 102 + 12 + 2 + 4};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(board.chip().seconds(w[i].at) * 1e3, latched_ms[i], 0.05) << "write " << i;

    EXPECT_EQ(lcd.rows(), 3);
    EXPECT_TRUE(lcd.three_lines());
    EXPECT_FALSE(lcd.bias_one_fourth());
    EXPECT_EQ(lcd.contrast(), 25);
    EXPECT_TRUE(lcd.booster_on());
    EXPECT_TRUE(lcd.follower_on());
    EXPECT_EQ(lcd.amplifier_ratio(), 5);
    EXPECT_EQ(lcd.instruction_table(), 0);
    EXPECT_TRUE(lcd.display_on());
    EXPECT_FALSE(lcd.cursor_shown());
    EXPECT_EQ(lcd.cursor_cell(), std::make_pair(1, 1));
    // The bus pins are outputs, the backlight pin too (still at its latch value, off).
    EXPECT_EQ(board.chip().peek(0xBF886110) & 0xAF80, 0u);
    EXPECT_EQ(board.chip().peek(0xBF886010) & 1, 0u);
    EXPECT_FALSE(lcd.backlight());
}

TEST_F(LcdTest, StartUpTakes270Milliseconds) {
    const sim::Cycles start = board.chip().now();
    LCD_initialize(20);
    EXPECT_NEAR(seconds_since(start), 0.270, 0.001);
}

TEST_F(LcdTest, ContrastGoesThroughInstructionTable1AndBack) {
    const struct {
        __u_int8 contrast;
        std::vector<uint8_t> sent;
        int model;
    } cases[] = {
        {25, {0x29, 0x55, 0x79, 0x28}, 25},
        {0, {0x29, 0x54, 0x70, 0x28}, 0},
        {63, {0x29, 0x57, 0x7F, 0x28}, 63},
        {64, {0x29, 0x57, 0x7F, 0x28}, 63},
        {200, {0x29, 0x57, 0x7F, 0x28}, 63},
        {0x2A, {0x29, 0x56, 0x7A, 0x28}, 42},
    };
    for (const auto& c : cases) {
        start_log();
        LCD_set_contrast(c.contrast);
        EXPECT_EQ(sent(), c.sent) << "contrast " << int(c.contrast);
        EXPECT_EQ(lcd.contrast(), c.model);
        EXPECT_EQ(lcd.instruction_table(), 0) << "cursor instructions need table 0 afterwards";
    }
}

TEST_F(LcdTest, ThreeLinesOf16AtAddresses0x00_0x10_0x20) {
    LCD_goto_line(1);
    LCD_write_message("line one");
    LCD_goto_line(3);
    LCD_write_message("line three");
    LCD_goto_line(2);
    LCD_write_message("line two");
    EXPECT_EQ(lcd.line(1), row("line one"));
    EXPECT_EQ(lcd.line(2), row("line two"));
    EXPECT_EQ(lcd.line(3), row("line three"));
    EXPECT_EQ(lcd.ddram(0x20), 'l');
    // Line 1 by return home, which also undoes a display shift.
    LCD_shift(1, 2);
    LCD_goto_line(1);
    EXPECT_EQ(lcd.display_shift(), 0);
}

TEST_F(LcdTest, WithTheBiasByteOfTheThreeLineBitClearLines2And3WouldBeDark) {
    LCD_goto_line(3);
    LCD_write_message("Counter :");
    ASSERT_EQ(lcd.line(3), row("Counter :"));
    for (uint8_t code : {0x29, 0x14, 0x28}) {  // 0x14: bias set with FX clear
        LCD_send_command(code >> 7 & 1, code >> 6 & 1, code >> 5 & 1, code >> 4 & 1);
        LCD_send_command(code >> 3 & 1, code >> 2 & 1, code >> 1 & 1, code & 1);
    }
    EXPECT_EQ(lcd.rows(), 2) << "two lines of 40 at 0x00 and 0x40";
    EXPECT_EQ(lcd.line(1), row(""));
    EXPECT_EQ(lcd.line(2), row(""));
}

#if defined(LCD_HAS_FLOAT_AND_CGRAM)

TEST_F(LcdTest, RealNumbersAreRightAlignedAndZeroCleaningKeepsThePointAndWhatFollows) {
    const struct {
        float value;
        __u_int8 digits, fractional, zero_cleaning;
        const char* shown;
    } cases[] = {
        {3.25f, 6, 2, 1, "  3.25"},   {3.25f, 6, 2, 0, "003.25"},  {0.5f, 6, 2, 1, "   .50"},
        {0.05f, 6, 2, 1, "   .05"},   {0.0f, 5, 2, 1, "  .00"},    {-1.5f, 6, 1, 1, "  -1.5"},
        {-0.25f, 6, 2, 1, " -0.25"},  {120.5f, 7, 1, 1, "  120.5"}, {1.05f, 4, 2, 1, "1.04"},
        {12345.5f, 3, 1, 1, "12345.5"}, {3.25f, 6, 2, 2, "003.25"},
        // Wider than the eleven places the text buffer holds: eleven places.
        {1.5f, 30, 1, 0, "000000001.5"}, {-32767.5f, 255, 4, 1, "-32767.5000"},
    };
    for (const auto& c : cases) {
        LCD_clear();
        LCD_write_float(c.value, c.digits, c.fractional, c.zero_cleaning);
        EXPECT_EQ(lcd.line(1), row(c.shown)) << c.value << " in " << int(c.digits) << " places, " << int(c.fractional)
                                             << " fractional, cleaning " << int(c.zero_cleaning);
    }
}

TEST_F(LcdTest, ACharacterPatternRowGoesToCgramAndTheCursorGoesHome) {
    LCD_goto_xy(5, 2);
    start_log();
    LCD_write_data_CGRAM(9, 0x1F);
    const std::vector<sim::LcdBusWrite> w = sent_writes();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_FALSE(w[0].data);
    EXPECT_EQ(w[0].value, 0x49) << "set CGRAM address 9";
    EXPECT_TRUE(w[1].data);
    EXPECT_EQ(w[1].value, 0x1F);
    EXPECT_FALSE(w[2].data);
    EXPECT_EQ(w[2].value, 0x02) << "return home";
    EXPECT_NEAR(board.chip().seconds(w[1].at - w[0].at) * 1e3, 2 + 1 + 2, 0.05) << "1 ms with RS low before the data";
    EXPECT_EQ(lcd.cgram(9), 0x1F);
    EXPECT_EQ(lcd.cursor_cell(), std::make_pair(1, 1));

    // A whole character 2 (a box), shown from display RAM; the address keeps 6 bits.
    const uint8_t box[8] = {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00};
    for (uint8_t r = 0; r < 8; ++r) LCD_write_data_CGRAM(static_cast<__u_int8>(0x40 + 16 + r), box[r]);
    for (uint8_t r = 0; r < 8; ++r) EXPECT_EQ(lcd.cgram(16 + r), box[r]) << "row " << int(r);
    LCD_write_char(2);
    LCD_write_message("=box");
    EXPECT_EQ(lcd.row_codes(1)[0], 2);
    EXPECT_EQ(lcd.line(1), "②=box" + std::string(11, ' '));
}

#endif

}  // namespace
