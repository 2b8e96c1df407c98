// HD44780 driver of the LCD_ API, for a display of four lines of 20 characters. Such a display is
// electrically two lines of 40 (display addresses 0x00 and 0x40), each shown as two rows of 20.
#include "norvo_types.h"

namespace lcd_driver {
// The HD44780's oscillator may run as slow as 190 kHz, where clear and home take 2.16 ms: more
// than the 2 ms until the next nibble is latched, so each gets a millisecond of its own.
constexpr __u_int8 CLEAR_AND_HOME_WAIT_MS = 1;
}  // namespace lcd_driver

#include "lcd_common.inc"

namespace lcd_44780 {

constexpr __u_int8 FUNCTION_SET = 0x28;  // 4-bit bus, two display lines, 5 x 8 dots

constexpr __u_int8 start_up_bytes[] = {
    FUNCTION_SET,
    lcd_common::DISPLAY_CONTROL,  // display off while it is set up
    lcd_common::CLEAR_DISPLAY,
    lcd_common::ENTRY_INCREMENT,
    lcd_common::CLEAR_DISPLAY,
    lcd_common::DISPLAY_CONTROL | 0x04,  // display on, cursor hidden, no blink
};

// The first display address of each row.
constexpr __u_int8 line_address[] = {0x00, 0x40, 0x14, 0x54};

}  // namespace lcd_44780

void LCD_initialize(__u_int8 quartz_frequency) {
    lcd_common::start_up(quartz_frequency, lcd_44780::start_up_bytes, sizeof lcd_44780::start_up_bytes);
}

void LCD_goto_line(__u_int8 line) {
    // Every line by a set-address instruction, so a display shift stays in force.
    if (line >= 1 && line <= 4) lcd_common::send_byte(lcd_common::SET_DDRAM_ADDRESS | lcd_44780::line_address[line - 1]);
}
