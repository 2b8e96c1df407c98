// Drawing layer: every shape and glyph pixel by pixel through Display_plot_xy, so it lands in
// the frame buffer and, in direct mode, on the panel; pictures byte by byte.
#include "display_utilities.h"
#include "norvo_utilities.h"

namespace display_utilities {

constexpr __u_int8 FOREGROUND = 0xFF;
constexpr __u_int8 BACKGROUND = 0x00;
constexpr __u_int8 FIRST_CHARACTER = 0x20;
constexpr __u_int8 GLYPHS = 96;
constexpr __u_int8 INTEGER_TEXT = 7;   // sign, five digits, NUL
constexpr __u_int8 FLOAT_TEXT = 12;    // sign, five digits, '.', four digits, NUL

static __u_int8 u8(int value) { return static_cast<__u_int8>(value); }

// Column i of the glyph of the font in use; 0 for a character or a font size without a glyph.
static __u_int8 glyph_column(__u_int8 character, __u_int8 i) {
    if (character < FIRST_CHARACTER || character >= FIRST_CHARACTER + GLYPHS) return 0;
    const __u_int8 c = static_cast<__u_int8>(character - FIRST_CHARACTER);
    if (Display_font_width == 4 && Display_font_height == 5 && i < 4) return font_4x5[c][i];
    if (Display_font_width == 5 && Display_font_height == 7 && i < 5) return font_5x7[c][i];
    if (Display_font_width == 7 && Display_font_height == 7 && i < 7) return font_7x7[c][i];
    return 0;
}

// Right-aligns the text in `digits` places: spaces in front of a sign or a space, zeros in front
// of a digit. A longer text stays whole; the buffer of `size` bytes is never overrun.
static void pad(__u_int8* text, __u_int8 digits, __u_int8 size) {
    if (digits > size - 1) digits = static_cast<__u_int8>(size - 1);
    __u_int8 length = Norvo_string_length(text);
    while (length < digits) {
        const __u_int8 filler = (text[0] == '-' || text[0] == ' ') ? ' ' : '0';
        for (__u_int8 i = static_cast<__u_int8>(length + 1); i > 0; i--) text[i] = text[i - 1];
        text[0] = filler;
        length++;
    }
}

}  // namespace display_utilities

void Display_draw_vertical_line(__u_int8 x_origin, __u_int8 y_origin, __u_int8 length, __u_int8 filling_color) {
    for (__u_int8 i = 0; i < length; i++) Display_plot_xy(x_origin, display_utilities::u8(y_origin + i), filling_color);
}

void Display_draw_horizontal_line(__u_int8 x_origin, __u_int8 y_origin, __u_int8 length, __u_int8 filling_color) {
    for (__u_int8 i = 0; i < length; i++) Display_plot_xy(display_utilities::u8(x_origin + i), y_origin, filling_color);
}

void Display_draw_line(__u_int8 x_origin, __u_int8 y_origin, __u_int8 x_end, __u_int8 y_end, __u_int8 filling_color) {
    // Nothing to draw from right to left or straight down; this also keeps dx from being 0.
    if (x_end <= x_origin) return;
    const int dx = x_end - x_origin;
    const int dy = y_end - y_origin;
    const float slope = static_cast<float>(dy) / static_cast<float>(dx);
    const float intercept = static_cast<float>(x_end * y_origin - x_origin * y_end) / static_cast<float>(dx);
    for (__u_int8 x = x_origin; x < x_end; x++) {
        const float y = slope * static_cast<float>(x) + intercept;
        // Truncation towards zero, then 8 bits; a negative y wraps as the integer conversion does.
        const int row = static_cast<int>(y);
        Display_plot_xy(x, display_utilities::u8(row), filling_color);
    }
}

void Display_draw_window(__u_int8 x_origin, __u_int8 y_origin, __u_int8 width, __u_int8 height, __u_int8 filling_color) {
    using display_utilities::u8;
    Display_draw_horizontal_line(x_origin, y_origin, width, filling_color);
    Display_draw_horizontal_line(x_origin, u8(y_origin + height), u8(width + 1), filling_color);
    Display_draw_vertical_line(x_origin, y_origin, height, filling_color);
    Display_draw_vertical_line(u8(x_origin + width), y_origin, height, filling_color);
}

void Display_draw_box(__u_int8 x_origin, __u_int8 y_origin, __u_int8 length, __u_int8 height, __u_int8 filling_color) {
    for (__u_int8 i = 0; i < length; i++)
        Display_draw_vertical_line(display_utilities::u8(x_origin + i), y_origin, height, filling_color);
}

void Display_draw_button(__u_int8 x_origin, __u_int8 y_origin, __u_int8 length, __u_int8 height, const char* text,
                         __u_int8 filling_color) {
    using display_utilities::u8;
    Display_draw_box(x_origin, y_origin, length, height, filling_color);
    const __u_int8 k = u8(~filling_color);
    const __u_int8 x = x_origin, y = y_origin, right = u8(x + length - 1), bottom = u8(y + height - 1);
    const __u_int8 corners[12][2] = {
        {x, y},          {u8(x + 1), y},          {x, u8(y + 1)},
        {right, y},      {u8(right - 1), y},      {right, u8(y + 1)},
        {x, bottom},     {x, u8(bottom - 1)},     {u8(x + 1), bottom},
        {right, bottom}, {right, u8(bottom - 1)}, {u8(right - 1), bottom},
    };
    for (const auto& corner : corners) Display_plot_xy(corner[0], corner[1], k);

    const int n = Norvo_string_length(reinterpret_cast<const __u_int8*>(text));
    const int dx = (length - n * Display_font_width + 1 - n) / 2;
    const int dy = (height - Display_font_height) / 2;
    const __u_int8 saved = Display_font_color;
    Display_set_font_color(k);
    Display_write_message(u8(x_origin + dx), u8(y_origin + dy), text);
    Display_set_font_color(saved);
}

void Display_write_char(__u_int8 x_pos, __u_int8 y_pos, __u_int8 character) {
    using namespace display_utilities;
    for (__u_int8 i = 0; i < Display_font_width; i++) {
        __u_int8 column = glyph_column(character, i);
        if (Display_font_color == 0) column = u8(~column);
        // The cell is one row taller than the font: the row below the glyph is painted too.
        for (__u_int8 r = 0; r <= Display_font_height && r < 8; r++)
            Display_plot_xy(u8(x_pos + i), u8(y_pos + r), ((column >> r) & 1) ? FOREGROUND : BACKGROUND);
    }
}

void Display_write_string(__u_int8 x_pos, __u_int8 y_pos, __u_int8* character_array) {
    Display_write_message(x_pos, y_pos, reinterpret_cast<const char*>(character_array));
}

void Display_write_message(__u_int8 x_pos, __u_int8 y_pos, const char* character) {
    for (__u_int8 i = 0; character[i] != 0; i++)
        Display_write_char(display_utilities::u8(x_pos + i * (Display_font_width + 1)), y_pos,
                           static_cast<__u_int8>(character[i]));
}

void Display_draw_picture(const __u_int8* picture_table) {
    for (__u_int8 page = 0; page < DISPLAY_PAGES; page++) {
        Display_set_column(0);
        Display_set_page(page);
        for (__u_int8 x = 0; x < DISPLAY_COLUMNS; x++) Display_write_data(*picture_table++);
    }
}

void Display_draw_icon(__u_int8 x_pos, __u_int8 y_pos, __u_int8 x_size, __u_int8 y_size, const __u_int8* icon_table) {
    using display_utilities::u8;
    for (__u_int8 band = 0; band < y_size / 8; band++) {
        const __u_int8 y_offset = u8(band * 8);
        for (__u_int8 c = 0; c < x_size; c++) {
            const __u_int8 byte = *icon_table++;
            for (__u_int8 n = 0; n < 8; n++)
                if ((byte >> n) & 1) Display_plot_xy(u8(x_pos + c), u8(y_pos + y_offset + n), 0xFF);
        }
    }
}

void Display_write_integer(__u_int8 x_pos, __u_int8 y_pos, __s_int16 value, __u_int8 number_of_digits,
                           __u_int8 zero_cleaning) {
    __u_int8 convertedInt[display_utilities::INTEGER_TEXT];
    Norvo_int16_to_string(convertedInt, value);
    display_utilities::pad(convertedInt, number_of_digits, sizeof convertedInt);
    if (zero_cleaning == 1)
        for (__u_int8 i = 0; convertedInt[i] == '0'; i++) convertedInt[i] = ' ';
    Display_write_string(x_pos, y_pos, convertedInt);
}

void Display_write_float(__u_int8 x_pos, __u_int8 y_pos, float value, __u_int8 number_of_digits,
                         __u_int8 number_of_fractional_digits, __u_int8 zero_cleaning) {
    __u_int8 string_result[display_utilities::FLOAT_TEXT];
    Norvo_float_to_string(string_result, value, number_of_fractional_digits);
    display_utilities::pad(string_result, number_of_digits, sizeof string_result);
    if (zero_cleaning == 1)
        // The digit in front of the separator always stays.
        for (__u_int8 i = 0; string_result[i] == '0' && string_result[i + 1] != '.' && string_result[i + 1] != 0; i++)
            string_result[i] = ' ';
    Display_write_string(x_pos, y_pos, string_result);
}
