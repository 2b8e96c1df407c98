// What every driver of the LCD_ API does alike, run against each controller's model: the nibble
// bus and its pace, text, integers, cursor moves, display shifts, cursor display, backlight and
// restarting the display.
#include "lcd_fixture.h"

namespace {

// The instruction that puts the cursor at the start of each line.
#if defined(TEST_HD44780)
const std::vector<uint8_t> line_start[] = {{}, {0x80}, {0xC0}, {0x94}, {0xD4}};
constexpr int lines = 4;
constexpr const char* controller = "HD44780";
#else
const std::vector<uint8_t> line_start[] = {{}, {0x02}, {0x90}, {0xA0}};
constexpr int lines = 3;
constexpr const char* controller = "ST7036";
#endif

TEST_F(LcdTest, EveryByteIsTwoNibblesOfTwoMillisecondsAndLeavesEAndRsLow) {
    const sim::Cycles start = board.chip().now();
    LCD_write_char('A');
    EXPECT_NEAR(seconds_since(start), 4e-3, 10e-6);
    // The arguments go from the highest data bit to the lowest, so 1, 0, 1, 0 is the high nibble
    // 0xA and the next call adds 0x1, giving 0xA1.
    LCD_send_command(1, 0, 1, 0);  // one nibble: half a byte, nothing executed yet
    EXPECT_EQ(sent_writes().size(), 1u);
    LCD_send_command(0, 0, 0, 1);
    // Counted from the same start: 4 ms for the character plus two nibbles of 2 ms.
    EXPECT_NEAR(seconds_since(start), 8e-3, 20e-6);
    const std::vector<sim::LcdBusWrite> w = sent_writes();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_TRUE(w[0].data && w[0].four_bit);
    EXPECT_EQ(w[0].value, 'A');
    EXPECT_FALSE(w[1].data) << "LCD_send_command leaves RS low";
    EXPECT_EQ(w[1].value, 0xA1) << "D3 to D0 on D7 to D4";
    // RB7 is E, RB9 is RS and RB8 is R/W.
    for (const char* p : {"RB7", "RB9", "RB8"}) EXPECT_FALSE(board.pins().level(sim::pin(p))) << p << " is left high";
}

TEST_F(LcdTest, TextGoesWhereTheCursorIsAndMovesItRight) {
    LCD_write_message("Hi ");
    __u_int8 ram_text[] = "there";
    LCD_write_string(ram_text);
    LCD_write_char('!');
    EXPECT_EQ(lcd.line(1), row("Hi there!"));
    for (const auto& w : sent_writes()) EXPECT_TRUE(w.data);
    // All three calls continue at the same cursor: 3 + 5 + 1 characters leave it in column 10.
    EXPECT_EQ(lcd.cursor_cell(), std::make_pair(1, 10));
    LCD_write_message("");
    EXPECT_EQ(sent_writes().size(), 9u) << "an empty text sends nothing";
}

TEST_F(LcdTest, IntegersAreRightAlignedAndZeroCleaningKeepsTheLastDigit) {
    // The number of places is a minimum: 12345 in 3 places still shows all its digits. A negative
    // number is padded with blanks whatever the zero cleaning, and a zero-cleaning value of 2 acts
    // like 0.
    const struct {
        __s_int16 value;
        __u_int8 digits, zero_cleaning;
        const char* shown;
    } cases[] = {
        {7, 4, 1, "   7"},     {7, 4, 0, "0007"},     {-5, 4, 1, "  -5"},   {-5, 4, 0, "  -5"},
        {120, 5, 1, "  120"},  {1000, 6, 1, "  1000"}, {12345, 3, 1, "12345"}, {-32768, 2, 1, "-32768"},
        {0, 4, 1, "   0"},     {0, 1, 1, "0"},         {0, 3, 0, "000"},       {7, 4, 2, "0007"},
        {500, 4, 1, " 500"},   {63, 2, 0, "63"},       {5, 0, 1, "5"},
        // Wider than the six places the text buffer holds: six places.
        {7, 9, 0, "000007"},   {-1, 20, 1, "    -1"},  {0, 255, 1, "     0"},
    };
    for (auto c : cases) {
        // Without the clear, the next number would follow the last one on the line.
        LCD_clear();
        LCD_write_integer(c.value, c.digits, c.zero_cleaning);
        EXPECT_EQ(lcd.line(1), row(c.shown)) << c.value << " in " << int(c.digits) << " places, cleaning " << int(c.zero_cleaning);
    }
}

TEST_F(LcdTest, GotoLineAndGotoXyMoveTheCursorOneInstructionAtATime) {
    for (int line = 0; line <= lines + 1; ++line) {
        start_log();
        LCD_goto_line(static_cast<__u_int8>(line));
        // The range check also keeps the index inside line_start for the last value of the loop.
        const std::vector<uint8_t> expected = line <= lines ? line_start[line] : std::vector<uint8_t>{};
        EXPECT_EQ(sent(), expected) << "line " << line;
        if (line >= 1 && line <= lines) {
            EXPECT_EQ(lcd.cursor_cell(), std::make_pair(line, 1)) << "line " << line;
        }
    }
    const struct {
        __u_int8 x, y;
        // The start of the line, then x - 1 cursor moves to the right (0x14): column 11 takes ten.
        std::vector<uint8_t> sent;
    } cases[] = {
        {1, 2, line_start[2]},
        {11, 3, line_start[3] + times(10, 0x14)},
        {0, 2, line_start[2] + times(255, 0x14)},  // x - 1 taken as 8 bits
        {5, 0, times(4, 0x14)},                    // no such line: the moves start where the cursor is
    };
    for (const auto& c : cases) {
        start_log();
        LCD_goto_xy(c.x, c.y);
        EXPECT_EQ(sent(), c.sent) << "x " << int(c.x) << " y " << int(c.y);
    }
    // The last case has no valid line, so the cursor is put at a known place before it is moved
    // left: 11 - 2 = 9.
    LCD_goto_xy(11, 3);
    EXPECT_EQ(lcd.cursor_cell(), std::make_pair(3, 11));
    start_log();
    LCD_shift_cursor(0, 2);
    EXPECT_EQ(sent(), times(2, 0x10));
    EXPECT_EQ(lcd.cursor_cell(), std::make_pair(3, 9));
}

TEST_F(LcdTest, DisplayShiftsMoveTheTextAndHomeUndoesThem) {
    LCD_write_message("ABC");
    LCD_shift(1, 3);
    EXPECT_EQ(sent(), times(3, 0x1C));
    EXPECT_EQ(lcd.line(1), row("   ABC"));
    start_log();
    LCD_shift(0, 1);
    LCD_shift(7, 1);  // only bit 0 counts: right
    EXPECT_EQ(sent(), (std::vector<uint8_t>{0x18, 0x1C}));
    EXPECT_EQ(lcd.display_shift(), 3);
    // Home resets the cursor as well as the shift, which is why the x below replaces the A.
    LCD_home();
    EXPECT_EQ(lcd.display_shift(), 0);
    EXPECT_EQ(lcd.line(1), row("ABC"));
    LCD_write_char('x');
    EXPECT_EQ(lcd.line(1), row("xBC"));
    LCD_clear();
    EXPECT_EQ(lcd.line(1), row(""));
    EXPECT_EQ(lcd.cursor_cell(), std::make_pair(1, 1));
}

TEST_F(LcdTest, CursorControlUsesBitZeroOfEachArgument) {
    const struct {
        __u_int8 active, blinking;
        // 0x0C keeps the display on, bit 1 shows the cursor and bit 0 makes it blink. For {2, 3}
        // bit 0 of the first argument is clear and that of the second is set, hence 0x0D.
        uint8_t code;
    } cases[] = {{0, 0, 0x0C}, {1, 0, 0x0E}, {0, 1, 0x0D}, {1, 1, 0x0F}, {2, 3, 0x0D}};
    for (auto c : cases) {
        start_log();
        LCD_cursor(c.active, c.blinking);
        EXPECT_EQ(sent(), std::vector<uint8_t>{c.code});
        EXPECT_TRUE(lcd.display_on());
        EXPECT_EQ(lcd.cursor_shown(), (c.active & 1) != 0);
        EXPECT_EQ(lcd.cursor_blinks(), (c.blinking & 1) != 0);
    }
}

TEST_F(LcdTest, OnlyTheBacklightOperationDrivesTheBacklight) {
    EXPECT_FALSE(lcd.backlight()) << "initialisation leaves RA0 at its latch value";
    const struct {
        __u_int8 active;
        bool lit;
    } cases[] = {{1, true}, {0, false}, {3, true}, {2, false}};
    for (auto c : cases) {
        LCD_backlight(c.active);
        EXPECT_EQ(lcd.backlight(), c.lit) << int(c.active);
    }
    EXPECT_TRUE(sent().empty());
}

TEST_F(LcdTest, InitialisingAgainRestartsTheDisplayEvenInTheMiddleOfAByte) {
    LCD_write_message("old text");
    LCD_cursor(1, 1);
    LCD_send_command(1, 0, 0, 1);  // a stray nibble: the controller waits for the low half
    // The first start-up nibble completes the stray 0x9 to 0x93, a set address. The next two make
    // 0x33, a function set back to 8 bits, and the 0x2 that follows selects 4-bit mode from a
    // known nibble position.
    LCD_initialize(20);
    EXPECT_TRUE(lcd.four_bit_mode());
    EXPECT_EQ(lcd.line(1), row(""));
    EXPECT_EQ(lcd.cursor_cell(), std::make_pair(1, 1));
    EXPECT_TRUE(lcd.display_on());
    EXPECT_FALSE(lcd.cursor_shown());
    LCD_write_message("new");
    EXPECT_EQ(lcd.line(1), row("new"));
}

TEST_F(LcdTest, AFullScreenRewriteTakesFourMillisecondsAByte) {
    const sim::Cycles start = board.chip().now();
    for (int line = 1; line <= lines; ++line) {
        LCD_goto_line(static_cast<__u_int8>(line));
        // Each line gets its own letter, so text landing on the wrong line shows up in the
        // comparison below.
        for (int column = 0; column < lcd.columns(); ++column) LCD_write_char(static_cast<__u_int8>('a' + line));
    }
    const double rewrite = seconds_since(start);
    // One instruction for each line plus its characters: 4 * (1 + 20) * 4 ms = 336 ms on four rows
    // of 20, 3 * (1 + 16) * 4 ms = 204 ms on three of 16.
    EXPECT_NEAR(rewrite, lines * (1 + lcd.columns()) * 4e-3, 1e-3);
    for (int line = 1; line <= lines; ++line) EXPECT_EQ(lcd.line(line), std::string(lcd.columns(), 'a' + line));
    // The fixed delays against the controller's execution times: the least slack follows a clear.
    ASSERT_TRUE(lcd.least_slack());
    const double slack = board.chip().seconds(*lcd.least_slack());
    // A high nibble is latched 2 ms after the byte before it, so the HD44780's clear of 1.52 ms
    // leaves about 0.48 ms.
    EXPECT_GT(slack, 0.4e-3);
    // The loop above sends no clear; this one comes from the initialisation in SetUp.
    EXPECT_EQ(lcd.least_slack_after(), 0x01);
    RecordProperty("full_screen_rewrite_ms", std::to_string(rewrite * 1e3));
    RecordProperty("least_slack_us", std::to_string(slack * 1e6));
    std::printf("%s: full-screen rewrite %.1f ms, least slack %.1f us after 0x%02X\n", controller, rewrite * 1e3,
                slack * 1e6, lcd.least_slack_after());
}

}  // namespace
