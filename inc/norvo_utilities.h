// Numbers as NUL-terminated text in the caller's buffer, string length and joining, packed BCD.
// An image carries one operation set (TEXT_EDITION_*); the data logger's set adds named
// character constants. Buffer sizes below include the NUL.
#ifndef NORVO_UTILITIES_H
#define NORVO_UTILITIES_H
#include "norvo_types.h"

#if defined(TEXT_EDITION_LOGGER) + defined(TEXT_EDITION_FULL) + defined(TEXT_EDITION_NO_HEX8) + \
        defined(TEXT_EDITION_INTEGER) + defined(TEXT_EDITION_MINIMAL) != 1
#error "exactly one TEXT_EDITION_* setting selects the operation set of norvo_utilities"
#endif

// Operation sets: int16 and string length everywhere; the others as listed.
#if defined(TEXT_EDITION_LOGGER) || defined(TEXT_EDITION_FULL) || defined(TEXT_EDITION_NO_HEX8)
#define NORVO_UTILITIES_FLOAT 1
#endif
#if defined(TEXT_EDITION_LOGGER) || defined(TEXT_EDITION_FULL)
#define NORVO_UTILITIES_HEX8 1
#endif
#if !defined(TEXT_EDITION_MINIMAL)
#define NORVO_UTILITIES_HEX16_HEX32 1
#endif

// Upper-case hexadecimal digits by nibble (no NUL).
inline constexpr __u_int8 hex_table[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                           '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

// Decimal text of value, -32768 to 32767, with a '-' for negatives; 7 bytes. Returns 0.
__s_int8 Norvo_int16_to_string(__u_int8* buffer, __s_int16 value);

#if defined(NORVO_UTILITIES_FLOAT)
// Fixed-point text truncated (not rounded) to fractional_digits digits after the separator:
// ',' in images built with DECIMAL_COMMA, '.' elsewhere. At most 4 digits are written (more are
// asked as 4); magnitudes from 32768 up, infinities included, give the text of the largest float
// below 32768 with the value's sign; NaN gives 0. 12 bytes at most. Returns 0.
__s_int8 Norvo_float_to_string(__u_int8* buffer, float value, __u_int8 fractional_digits);
#endif

#if defined(NORVO_UTILITIES_HEX8)
__s_int8 Norvo_Hex8_to_string(__u_int8* buffer, __u_int8 value);  // 2 digits, 3 bytes
#endif
#if defined(NORVO_UTILITIES_HEX16_HEX32)
__s_int8 Norvo_Hex16_to_string(__u_int8* buffer, __u_int16 value);  // 4 digits, 5 bytes
__s_int8 Norvo_Hex32_to_string(__u_int8* buffer, __u_int32 value);  // 8 digits, 9 bytes
#endif

// Bytes before the NUL; a text with no NUL in its first 255 bytes counts as 255.
__u_int8 Norvo_string_length(const __u_int8* buffer);

#if defined(TEXT_EDITION_LOGGER)
// (value >> 4) x 10 + low nibble, digits not checked: 0x59 gives 59, 0xFF gives 165.
__u_int8 Norvo_BCD8_to_uint8(__u_int8 value);
// string_merged := string_1 then string_2. string_merged may be string_1 itself (appending in
// place) but must not overlap string_2.
void Norvo_merge_strings(const __u_int8* string_1, const __u_int8* string_2, __u_int8* string_merged);

// Named control characters, for the data logger's files.
inline constexpr __u_int8 ASCII_Null = 0x00;
inline constexpr __u_int8 ASCII_Start_of_Heading = 0x01;
inline constexpr __u_int8 ASCII_Start_of_Text = 0x02;
inline constexpr __u_int8 ASCII_End_of_Text = 0x03;
inline constexpr __u_int8 ASCII_End_of_Transmit = 0x04;
inline constexpr __u_int8 ASCII_Enquiry = 0x05;
inline constexpr __u_int8 ASCII_Aknowledge = 0x06;
inline constexpr __u_int8 ASCII_Audible_Bell = 0x07;
inline constexpr __u_int8 ASCII_Back_Space = 0x08;
inline constexpr __u_int8 ASCII_Horizontal_Tab = 0x09;
inline constexpr __u_int8 ASCII_New_Line = 0x0A;
inline constexpr __u_int8 ASCII_Line_Feed = 0x0A;
inline constexpr __u_int8 ASCII_Vertical_Tab = 0x0B;
inline constexpr __u_int8 ASCII_Form_Feed = 0x0C;
inline constexpr __u_int8 ASCII_Carriage_Return = 0x0D;
inline constexpr __u_int8 ASCII_Shift_Out = 0x0E;
inline constexpr __u_int8 ASCII_Shift_In = 0x0F;
inline constexpr __u_int8 ASCII_Data_Link_Escape = 0x10;
inline constexpr __u_int8 ASCII_Device_Control_1 = 0x11;
inline constexpr __u_int8 ASCII_Device_Control_2 = 0x12;
inline constexpr __u_int8 ASCII_Device_Control_3 = 0x13;
inline constexpr __u_int8 ASCII_Device_Control_4 = 0x14;
inline constexpr __u_int8 ASCII_Neg_Aknowledge = 0x15;
inline constexpr __u_int8 ASCII_Synchronous_Idle = 0x16;
inline constexpr __u_int8 ASCII_End_Transmission_Block = 0x17;
inline constexpr __u_int8 ASCII_Cancel = 0x18;
inline constexpr __u_int8 ASCII_End_Of_Medium = 0x19;
inline constexpr __u_int8 ASCII_Substitution = 0x1A;
inline constexpr __u_int8 ASCII_Escape = 0x1B;
inline constexpr __u_int8 ASCII_File_Separator = 0x1C;
inline constexpr __u_int8 ASCII_Group_Separator = 0x1D;
inline constexpr __u_int8 ASCII_Record_Separator = 0x1E;
inline constexpr __u_int8 ASCII_Unit_Separator = 0x1F;
inline constexpr __u_int8 ASCII_Space = 0x20;
#endif

#endif
