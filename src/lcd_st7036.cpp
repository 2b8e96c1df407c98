// ST7036 driver of the LCD_ API: three lines of 16 characters at display addresses 0x00, 0x10
// and 0x20, with the contrast set through the controller's booster and voltage follower.
#include "norvo_types.h"

namespace lcd_driver {
// Clear and home take 1.35 ms at the ST7036's slowest oscillator, well inside the 2 ms until
// the next nibble is latched: no wait of their own.
constexpr __u_int8 CLEAR_AND_HOME_WAIT_MS = 0;
}  // namespace lcd_driver

#include "lcd_common.inc"

#if !defined(LCD_HAS_CONTRAST)
#error "lcd_st7036 needs LCD_EDITION_FULL, LCD_EDITION_BASIC or LCD_EDITION_BASIC_KEEP_LAST_DIGIT"
#endif

namespace lcd_st7036 {

// Function set: 4-bit bus, N = 1 (two or three lines), normal height, and the instruction table
// that the following instructions are read from.
constexpr __u_int8 FUNCTION_SET_TABLE_0 = 0x28;
constexpr __u_int8 FUNCTION_SET_TABLE_1 = 0x29;
// Instruction table 1.
constexpr __u_int8 BIAS_SET = 0x14;             // 1/5 bias | FX 0x01 (three lines)
constexpr __u_int8 POWER_ICON_CONTRAST = 0x54;  // booster on, icon off | contrast C5 C4
constexpr __u_int8 FOLLOWER_CONTROL = 0x6D;     // follower on, amplifier ratio 1 0 1
constexpr __u_int8 CONTRAST_SET = 0x70;         // | contrast C3..C0

constexpr __u_int8 start_up_bytes[] = {
    FUNCTION_SET_TABLE_1,
    BIAS_SET | 0x01,  // FX set: the glass has three lines; with FX clear lines 2 and 3 stay dark
    POWER_ICON_CONTRAST | 0x01,
    FOLLOWER_CONTROL,
    CONTRAST_SET | 0x08,
    FUNCTION_SET_TABLE_0,
    lcd_common::DISPLAY_CONTROL | 0x04,  // display on, cursor hidden, no blink
    lcd_common::CLEAR_DISPLAY,
    lcd_common::ENTRY_INCREMENT,
};

constexpr __u_int8 START_UP_CONTRAST = 25;

}  // namespace lcd_st7036

void LCD_initialize(__u_int8 quartz_frequency) {
    lcd_common::start_up(quartz_frequency, lcd_st7036::start_up_bytes, sizeof lcd_st7036::start_up_bytes);
    LCD_set_contrast(lcd_st7036::START_UP_CONTRAST);
}

void LCD_goto_line(__u_int8 line) {
    // Line 1 by return home, which also undoes a display shift.
    if (line == 1) {
        LCD_home();
    } else if (line == 2 || line == 3) {
        lcd_common::send_byte(lcd_common::SET_DDRAM_ADDRESS | static_cast<__u_int8>((line - 1) * 0x10));
    }
}

void LCD_set_contrast(__u_int8 contrast) {
    if (contrast > 63) contrast = 63;
    const __u_int8 bytes[] = {
        lcd_st7036::FUNCTION_SET_TABLE_1,
        static_cast<__u_int8>(lcd_st7036::POWER_ICON_CONTRAST | ((contrast >> 4) & 0x03)),
        static_cast<__u_int8>(lcd_st7036::CONTRAST_SET | (contrast & 0x0F)),
        lcd_st7036::FUNCTION_SET_TABLE_0,  // back to table 0, where the cursor instructions are
    };
    lcd_common::send_bytes(bytes, sizeof bytes);
}

#if defined(LCD_HAS_FLOAT_AND_CGRAM)

void LCD_write_float(float value, __u_int8 number_of_digits, __u_int8 number_of_fractional_digits,
                     __u_int8 zero_cleaning) {
    __u_int8 text[lcd_common::FLOAT_TEXT_SIZE];
    Norvo_float_to_string(text, value, number_of_fractional_digits);
    lcd_common::right_align(text, sizeof text, number_of_digits);
    if (zero_cleaning == 1) {
        // The zeros in front of the point go, the point and every digit after it stay.
        __u_int8 point = 0;
        while (text[point] != 0 && text[point] != '.') point++;
        lcd_common::blank_leading_zeros(text, point);
    }
    lcd_common::write_text(text);
}

void LCD_write_data_CGRAM(__u_int8 address, __u_int8 data) {
    lcd_common::drive(lcd_common::RS, 0);
    lcd_common::send_byte(lcd_common::SET_CGRAM_ADDRESS | (address & 0x3F));
    lcd_common::drive(lcd_common::RS, 0);
    delay_ms(1);
    lcd_common::drive(lcd_common::RS, 1);
    lcd_common::send_byte(data);
    lcd_common::drive(lcd_common::RS, 0);
    // Back to display RAM: otherwise the next text would land in the character patterns.
    LCD_home();
}

#endif
