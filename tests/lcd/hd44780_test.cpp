// The HD44780 driver: its start-up and the four rows of 20 made of two display lines of 40.
#include "lcd_fixture.h"

namespace {

TEST_F(LcdTest, StartsIn4BitModeWithTwoDisplayLinesOn) {
    const std::vector<uint8_t> start_up = {0x30, 0x30, 0x30, 0x20, 0x28, 0x08, 0x01, 0x06, 0x01, 0x0C};
    EXPECT_EQ(lcd.instructions_since(0), start_up);
    ASSERT_EQ(lcd.writes().size(), start_up.size());
    for (std::size_t i = 0; i < start_up.size(); ++i) EXPECT_EQ(lcd.writes()[i].four_bit, i >= 4) << "write " << i;
    EXPECT_EQ(lcd.rows(), 4);
    EXPECT_TRUE(lcd.display_on());
    EXPECT_FALSE(lcd.cursor_shown());
    EXPECT_EQ(lcd.cursor_cell(), std::make_pair(1, 1));
    EXPECT_FALSE(lcd.backlight());
    const sim::Cycles start = board.chip().now();
    LCD_initialize(20);
    EXPECT_NEAR(seconds_since(start), 0.244, 0.001) << "242 ms and the millisecond after each of the two clears";
}

TEST_F(LcdTest, RowsAreTheHalvesOfTwoDisplayLines) {
    LCD_goto_xy(20, 3);
    EXPECT_EQ(sent(), std::vector<uint8_t>{0x94} + times(19, 0x14));
    EXPECT_EQ(lcd.cursor_cell(), std::make_pair(3, 20));
    // Past the end of row 1 the text goes on in row 3; past row 3, in row 2; past row 4, in row 1.
    LCD_goto_line(1);
    LCD_write_message("11111111111111111111333");
    EXPECT_EQ(lcd.line(1), "11111111111111111111");
    EXPECT_EQ(lcd.line(3).substr(0, 3), "333");
    LCD_goto_line(4);
    LCD_write_message("44444444444444444444x");
    EXPECT_EQ(lcd.line(4), "44444444444444444444");
    EXPECT_EQ(lcd.line(1)[0], 'x');
    EXPECT_EQ(lcd.ddram(0x54), '4');
}

TEST_F(LcdTest, LineOneIsASetAddressSoADisplayShiftStays) {
    LCD_write_message("AB");
    LCD_shift(1, 1);
    LCD_goto_line(1);
    EXPECT_EQ(lcd.display_shift(), 1);
    LCD_write_char('x');
    EXPECT_EQ(lcd.line(1), row(" xB"));
    EXPECT_EQ(lcd.line(2), row(""));
}

}  // namespace
