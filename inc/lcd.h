// The LCD_ API: text, numbers, cursor and contrast on a character LCD behind a write-only 4-bit
// parallel bus. An image is built with exactly one driver (lcd_st7036 or lcd_44780), so a program
// calls the same operations whichever display it has.
//
// Wiring, fixed in the drivers: E RB7, R/W RB8 (held low), RS RB9, D4 RB10, D5 RB11, D6 RB13,
// D7 RB15, backlight RA0 (1 = on). Every nibble is paced by 1 ms delays (no busy flag is read),
// so the delays must run at the CPU clock: LCD_initialize sets the delay clock for the program.
#ifndef LCD_H
#define LCD_H
#include "norvo_pin.h"
#include "norvo_types.h"

inline constexpr norvo_pin LCD_E_pin = {norvo_port_B, 7}, LCD_RW_pin = {norvo_port_B, 8},
                           LCD_RS_pin = {norvo_port_B, 9}, LCD_D4_pin = {norvo_port_B, 10},
                           LCD_D5_pin = {norvo_port_B, 11}, LCD_D6_pin = {norvo_port_B, 13},
                           LCD_D7_pin = {norvo_port_B, 15}, LCD_backlight_pin = {norvo_port_A, 0};

// The ST7036 driver comes in editions; the HD44780 driver in one, without contrast, real
// numbers or user-defined characters.
#if defined(LCD_EDITION_FULL) || defined(LCD_EDITION_BASIC) || defined(LCD_EDITION_BASIC_KEEP_LAST_DIGIT)
#define LCD_HAS_CONTRAST 1
#endif
#if defined(LCD_EDITION_FULL)
#define LCD_HAS_FLOAT_AND_CGRAM 1
#endif

void LCD_initialize(__u_int8 quartz_frequency);  // also delay_set_quartz(quartz_frequency)
void LCD_enable_pulse(void);
void LCD_send_command(__u_int8 D3, __u_int8 D2, __u_int8 D1, __u_int8 D0);  // one nibble; RS untouched
void LCD_home(void);
void LCD_clear(void);
void LCD_shift(__u_int8 shift, __u_int8 number_of_shift);         // display: 1 = right, 0 = left
void LCD_shift_cursor(__u_int8 shift, __u_int8 number_of_shift);  // cursor: 1 = right, 0 = left
void LCD_goto_line(__u_int8 line);  // first column of a line, counted from 1; others ignored
void LCD_goto_xy(__u_int8 x, __u_int8 y);  // column x and line y, both from 1
void LCD_write_char(__u_int8 value);
void LCD_write_message(const char* buffer);
void LCD_write_string(__u_int8* buffer);
// Right-aligned in number_of_digits places (at most 6); positive numbers padded with '0',
// negative ones with blanks. zero_cleaning 1 blanks the leading zeros but keeps the last digit.
void LCD_write_integer(__s_int16 value, __u_int8 number_of_digits, __u_int8 zero_cleaning);
void LCD_cursor(__u_int8 active, __u_int8 blinking);
void LCD_backlight(__u_int8 active);

#if defined(LCD_HAS_CONTRAST)
void LCD_set_contrast(__u_int8 contrast);  // 0 to 63; larger values are taken as 63
#endif
#if defined(LCD_HAS_FLOAT_AND_CGRAM)
// Right-aligned in number_of_digits places (at most 11) with 1 to 4 fractional digits;
// zero_cleaning 1 blanks the zeros in front of the point (0.05 shows as ".05").
void LCD_write_float(float value, __u_int8 number_of_digits, __u_int8 number_of_fractional_digits,
                     __u_int8 zero_cleaning);
// One pattern row of a user-defined character: address = character number x 8 + row.
void LCD_write_data_CGRAM(__u_int8 address, __u_int8 data);
#endif

#endif
