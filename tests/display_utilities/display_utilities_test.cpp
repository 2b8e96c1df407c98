// The drawing layer: pixels of each shape, text cells and glyphs, number formatting, icons and
// pictures, read back from the frame buffer and the panel's glass.
#include "display_utilities.h"
#include "glcd_fixture.h"
#include "panel_text.h"
#include "screen_png.h"

#include <algorithm>
#include <string>

namespace {

using test::expect_screen;
using test::PanelGlass;

// A byte of Display_memory holds eight stacked pixels with bit 0 at the top: y = 13 is bit 5 of
// byte 1 in column x. Nothing is range-checked, so callers must keep x within 0 to 127 and y
// within 0 to 63.
bool buffered(int x, int y) { return (Display_memory[x][y / 8] >> (y % 8)) & 1; }

// The set pixels of a region as rows of '#' and '.'.
std::vector<std::string> region(int x, int y, int w, int h) {
    std::vector<std::string> rows;
    for (int j = y; j < y + h; ++j) {
        std::string row;
        for (int i = x; i < x + w; ++i) row += buffered(i, j) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// Counts over the buffer, not the glass; each bool adds 0 or 1.
int set_pixels() { return [] {
    int n = 0;
    for (int x = 0; x < 128; ++x)
        for (int y = 0; y < 64; ++y) n += buffered(x, y);
    return n;
}(); }

// Hands buffered to the reader as its pixel source, so the text is recognised from the frame
// buffer.
std::string text_at(int x, int y, int cells) { return test::read_5x7_text(buffered, x, y, cells); }

using Drawing = test::GlcdTest;

TEST_F(Drawing, LineHasOnePixelPerColumnAndNoEndPoint) {
    Display_draw_line(0, 0, 10, 5, 0xFF);
    // Five rows over ten columns step down every second column, so column x is lit at row x / 2
    // and nowhere else in the top band.
    const int rows[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4};
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 8; ++y) EXPECT_EQ(buffered(x, y), y == rows[x]) << x << "," << y;
    EXPECT_EQ(set_pixels(), 10);  // column 10 untouched

    Display_draw_line(20, 0, 20, 30, 0xFF);  // straight down
    Display_draw_line(40, 0, 30, 30, 0xFF);  // right to left
    // The total is still the first line's 10 pixels: a line whose end column is not to the right
    // of its start draws nothing.
    EXPECT_EQ(set_pixels(), 10);
    // Eight rows over four columns is two rows up per column: (0, 40), (1, 38), (2, 36), (3, 34).
    // The region starts at row 32, so the start point shows in its last string, and the end point
    // (4, 32) stays dark.
    Display_draw_line(0, 40, 4, 32, 0xFF);  // rising
    EXPECT_EQ(region(0, 32, 4, 9), (std::vector<std::string>{"....", "....", "...#", "....", "..#.", "....",
                                                             ".#..", "....", "#..."}));
    expect_glass_matches_buffer();
}

TEST_F(Drawing, WindowOutlinesTheWholePanel) {
    // The third and fourth arguments are the far corner, itself drawn, not a width and height.
    Display_draw_window(0, 0, 127, 63, 0xFF);
    for (int x = 0; x < 128; ++x) ASSERT_TRUE(buffered(x, 0) && buffered(x, 63)) << x;
    for (int y = 0; y < 64; ++y) ASSERT_TRUE(buffered(0, y) && buffered(127, y)) << y;
    // The two full rows already contain the corners, so each side adds only 62 pixels: 256 + 124 =
    // 380.
    EXPECT_EQ(set_pixels(), 2 * 128 + 2 * 62);
    EXPECT_EQ(lcd.count(1, 1, 126, 62), 0);
}

TEST_F(Drawing, BoxesAndLinesOfNoSizeDrawNothing) {
    Display_draw_box(10, 10, 0, 5, 0xFF);
    Display_draw_box(10, 10, 5, 0, 0xFF);
    Display_draw_horizontal_line(0, 32, 0, 0xFF);
    // Stronger than counting pixels: a shape of no size must not even send a command to the panel.
    EXPECT_TRUE(commands().empty());
    Display_draw_horizontal_line(0, 32, 128, 0xFF);
    EXPECT_EQ(set_pixels(), 128);
    Display_draw_box(3, 4, 5, 6, 0xFF);
    EXPECT_EQ(lcd.count(3, 4, 5, 6), 30);
    // Clears the inside of the 5 x 6 box, 3 x 4 = 12 pixels, leaving a ring of 18.
    Display_draw_box(4, 5, 3, 4, 0x00);  // any colour but 0xFF clears
    EXPECT_EQ(lcd.count(3, 4, 5, 6), 30 - 12);
}

TEST_F(Drawing, ButtonHasCutCornersAndAnInvertedCaption) {
    // A value that is neither 0 nor 0xFF, so the check further down can tell that the button puts
    // the caller's font colour back after drawing its caption.
    Display_set_font_color(0x42);
    Display_draw_button(2, 49, 40, 15, "Home", 0xFF);
    // Three pixels go at each corner: the corner itself and its neighbour along either edge, 12 in
    // all.
    const int cleared[][2] = {{2, 49}, {3, 49}, {2, 50}, {41, 49}, {40, 49}, {41, 50},
                              {2, 63}, {2, 62}, {3, 63}, {41, 63}, {41, 62}, {40, 63}};
    for (auto& p : cleared) EXPECT_FALSE(buffered(p[0], p[1])) << p[0] << "," << p[1];
    EXPECT_TRUE(buffered(4, 49));
    EXPECT_TRUE(buffered(41, 52));
    EXPECT_EQ(Display_font_color, 0x42);
    // The caption at (10, 53): background letters cut out of the block.
    for (int i = 0; i < 5; ++i)
        for (int r = 0; r < 8; ++r)
            ASSERT_EQ(buffered(10 + i, 53 + r), !((font_5x7['H' - 0x20][i] >> r) & 1)) << i << "," << r;
    // Everything in the 40 x 15 block is lit except the 12 corner pixels and the dots of the four
    // letters, so the gaps between the letters must be lit too.
    EXPECT_EQ(lcd.count(2, 49, 40, 15), 40 * 15 - 12 - [] {
        int lit = 0;
        for (char ch : std::string("Home"))
            for (int i = 0; i < 5; ++i) lit += __builtin_popcount(font_5x7[ch - 0x20][i]);
        return lit;
    }());
}

TEST_F(Drawing, TextCellsAreOpaqueAndTheGapKeepsItsPixels) {
    Display_draw_box(0, 0, 20, 10, 0xFF);
    Display_set_font_color(0xFF);
    Display_write_message(0, 0, "AB");
    EXPECT_EQ(text_at(0, 0, 2), "AB");
    // Cells are 5 columns wide at a pitch of 6. Column 5 belongs to neither letter, so it keeps
    // the pixels of the box.
    for (int r = 0; r < 10; ++r) EXPECT_TRUE(buffered(5, r)) << "the gap column was painted";
    EXPECT_TRUE(buffered(0, 8));  // below the cell
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(buffered(i, 7));  // the eighth row of the cell

    Display_clear(0);
    // Font colour 0 inverts the cell: the background is lit and the glyph's dots are dark.
    Display_set_font_color(0);
    Display_write_message(0, 0, "AB");
    for (int i = 0; i < 5; ++i)
        for (int r = 0; r < 8; ++r)
            ASSERT_EQ(buffered(6 + i, r), !((font_5x7['B' - 0x20][i] >> r) & 1));
    // Both neighbouring cells now have a lit background, yet the gap stays dark as the clear left
    // it.
    EXPECT_EQ(lcd.count(5, 0, 1, 8), 0);
}

TEST_F(Drawing, EveryFontPaintsItsOwnCell) {
    struct Case {
        uint8_t w, h;
        const uint8_t* degree;
    };
    // Index 0x5F is character 0x7F, since the tables start at 0x20.
    const Case fonts[] = {{4, 5, font_4x5[0x5F]}, {5, 7, font_5x7[0x5F]}, {7, 7, font_7x7[0x5F]}};
    for (const Case& f : fonts) {
        // On a fully lit screen a cleared pixel proves the cell was painted there, and a lit one
        // just outside proves it went no further.
        Display_clear(0xFF);
        Display_set_font(f.w, f.h);
        Display_write_char(10, 10, 0x7F);
        // The bound is inclusive because a cell is one row taller than the font's nominal height:
        // the 5 x 7 font paints rows 10 to 17, and row 18 is the first left alone.
        for (int i = 0; i < f.w; ++i)
            for (int r = 0; r <= f.h; ++r)
                ASSERT_EQ(buffered(10 + i, 10 + r), bool((f.degree[i] >> r) & 1)) << int(f.w) << ": " << i << "," << r;
        EXPECT_TRUE(buffered(10 + f.w, 10));     // right of the cell
        EXPECT_TRUE(buffered(10, 11 + f.h));     // below the cell
    }
    // Bit 7 is set in 0x98, so this descender uses that extra eighth row.
    EXPECT_EQ(font_7x7['g' - 0x20][0], 0x98);
    EXPECT_EQ(font_4x5['A' - 0x20][1], 0x1E);
}

TEST_F(Drawing, CharactersWithoutAGlyphReadNothingOutsideTheFonts) {
    Display_clear(0xFF);
    // 0x1F is one below the first glyph and 0xFF lies beyond the last, 0x7F; as table indices they
    // would be -1 and 223 in a table of 96.
    Display_write_char(0, 0, 0x1F);
    Display_write_char(6, 0, 0xFF);
    EXPECT_EQ(lcd.count(0, 0, 5, 8) + lcd.count(6, 0, 5, 8), 0);  // blank cells
    Display_set_font(9, 12);  // no such font: blank cells, nine wide, eight rows at most
    Display_clear(0xFF);
    Display_write_char(0, 0, 'A');
    EXPECT_EQ(lcd.count(0, 0, 9, 8), 0);
    EXPECT_EQ(lcd.count(0, 8, 9, 8), 9 * 8);
}

TEST_F(Drawing, NumbersArePaddedAndCleaned) {
    struct Case {
        const char* what;
        void (*call)();
        const char* shows;
    };
    // The width is a minimum, so 12345 in 3 keeps all its digits, but very large widths are
    // limited: 30 yields 11 characters. The last argument turns leading zeros into spaces, which
    // leaves an integer 0 entirely blank, while a float keeps the zero before its point. Decimals
    // are cut, not rounded: -3.141592 with four shows -3.1415.
    const Case cases[] = {
        {"42 in 4, cleaned", [] { Display_write_integer(0, 0, 42, 4, 1); }, "  42"},
        {"42 in 4", [] { Display_write_integer(0, 0, 42, 4, 0); }, "0042"},
        {"-5 in 4", [] { Display_write_integer(0, 0, -5, 4, 1); }, "  -5"},
        {"0 in 3, cleaned", [] { Display_write_integer(0, 0, 0, 3, 1); }, "   "},
        {"12345 in 3", [] { Display_write_integer(0, 0, 12345, 3, 0); }, "12345"},
        {"-32768 in 20", [] { Display_write_integer(0, 0, -32768, 20, 0); }, "-32768"},
        {"-0.5", [] { Display_write_float(0, 0, -0.5f, 6, 3, 1); }, "-0.500"},
        {"0.0", [] { Display_write_float(0, 0, 0.0f, 6, 3, 1); }, " 0.000"},
        {"0.5 in 6", [] { Display_write_float(0, 0, 0.5f, 6, 3, 1); }, " 0.500"},
        {"12.25 in 7", [] { Display_write_float(0, 0, 12.25f, 7, 2, 1); }, "  12.25"},
        {"-3.1415", [] { Display_write_float(0, 0, -3.141592f, 9, 4, 1); }, "  -3.1415"},
        {"-157.0796", [] { Display_write_float(0, 0, 50 * -3.141592f, 9, 4, 1); }, "-157.0796"},
        {"5.25 in 30", [] { Display_write_float(0, 0, 5.25f, 30, 2, 0); }, "00000005.25"},
    };
    for (const Case& c : cases) {
        Display_clear(0);
        c.call();
        const int cells = static_cast<int>(std::string(c.shows).size());
        EXPECT_EQ(text_at(0, 0, cells), c.shows) << c.what;
        // text_at reads only the expected number of cells, so any surplus characters have to be
        // looked for to their right.
        EXPECT_EQ(lcd.count(cells * 6, 0, 128 - cells * 6, 8), 0) << c.what << ": text longer than expected";
    }
}

TEST_F(Drawing, IconsAreTransparentAndIgnoreAPartialBand) {
    Display_draw_icon(0, 0, 25, 32, number_1);
    // Taken 40 rows high, one band more than the icon, so that anything drawn below it would show
    // in the comparison.
    const auto whole = region(0, 0, 25, 40);
    Display_clear(0);
    // 36 rows are four whole bands and a remainder of 4; the remainder is dropped, so the result
    // equals that of 32.
    Display_draw_icon(0, 0, 25, 36, number_1);
    EXPECT_EQ(region(0, 0, 25, 40), whole);

    Display_clear(0);
    Display_draw_box(50, 15, 25, 32, 0xFF);
    Display_draw_icon(50, 15, 25, 32, number_0);
    // The icon's dark dots clear nothing, so the box beneath stays completely lit.
    EXPECT_EQ(lcd.count(50, 15, 25, 32), 25 * 32);
    Display_clear(0);
    // Row 15 is not a multiple of 8, so each icon byte is split over two buffer bytes; the three
    // pixels below check that shift.
    Display_draw_icon(50, 15, 25, 32, number_0);
    EXPECT_TRUE(buffered(50 + 11, 15 + 7));   // 0xFE of band 0, column 11
    EXPECT_FALSE(buffered(50 + 11, 15 + 0));
    EXPECT_FALSE(buffered(50 + 12, 15 + 7));  // 0x7E of column 12
}

TEST_F(Drawing, PictureIsOneFullScreenTransfer) {
    Display_draw_picture(logo_1);
    // 128 columns by 8 bands make 1024 bytes, sent in the order of the array.
    EXPECT_EQ(data(), std::vector<uint8_t>(logo_1, logo_1 + 1024));
    EXPECT_EQ(commands().size(), 24u);
    expect_glass_matches_buffer();

    Display_clear(0);
    // Switched on only after the clear, so the glass is already blank; from here drawing reaches
    // Display_memory but not the panel.
    Display_set_double_buffer_state(1);
    // Restarts the record so that the bytes sent by the clear are not taken for the picture's.
    start_log();
    Display_draw_picture(logo_1);
    EXPECT_TRUE(data().empty());
    EXPECT_EQ(lcd.count(0, 0, 128, 64), 0);
    EXPECT_EQ(Display_memory[0][0], logo_1[0]);
}

// Every printable glyph of a font differs from every other; the glyphs given as bytes by the
// font's users (the whole 5 x 7 font, a few of the others) are kept as they were given, so a
// pair of those two would be excused.
template <std::size_t W>
std::vector<std::string> equal_glyphs(const __u_int8 (&font)[96][W], const std::string& given) {
    // Each entry is the two characters that share a glyph, so a failure names them. Starting b at
    // a + 1 visits each pair once and never compares a glyph with itself.
    std::vector<std::string> pairs;
    for (int a = 0x20; a < 0x80; ++a)
        for (int b = a + 1; b < 0x80; ++b) {
            bool same = true;
            for (std::size_t i = 0; i < W; ++i) same = same && font[a - 0x20][i] == font[b - 0x20][i];
            // Both characters must be in the given list; a given glyph equal to one outside it is
            // still reported.
            const bool excused = given.find(char(a)) != std::string::npos && given.find(char(b)) != std::string::npos;
            if (same && !excused) pairs.push_back(std::string(1, char(a)) + char(b));
        }
    return pairs;
}

TEST(Fonts, EveryPrintableGlyphOfAFontIsItsOwn) {
    std::string all;
    for (int c = 0x20; c < 0x80; ++c) all += char(c);
    EXPECT_EQ(equal_glyphs(font_5x7, all), std::vector<std::string>{});
    EXPECT_EQ(equal_glyphs(font_4x5, "A0\x7F"), std::vector<std::string>{});
    EXPECT_EQ(equal_glyphs(font_7x7, "AMgj\x7F"), std::vector<std::string>{});
}

TEST(Fonts, TheGivenGlyphsStayAsGiven) {
    // Glyph bytes are columns from left to right with bit 0 at the top: 0x05 in the 4 x 5 'A'
    // lights rows 0 and 2, the top and the crossbar.
    const struct {
        const __u_int8* glyph;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {font_4x5['A' - 0x20], {0x00, 0x1E, 0x05, 0x1E}},
        {font_4x5['0' - 0x20], {0x00, 0x1E, 0x11, 0x0F}},
        {font_4x5[0x7F - 0x20], {0x00, 0x03, 0x03, 0x00}},
        {font_7x7['A' - 0x20], {0x7C, 0x7E, 0x13, 0x13, 0x7E, 0x7C, 0x00}},
        {font_7x7['M' - 0x20], {0x7F, 0x7F, 0x0E, 0x1C, 0x0E, 0x7F, 0x7F}},
        {font_7x7['g' - 0x20], {0x98, 0xBC, 0xA4, 0xA4, 0xF8, 0x7C, 0x04}},
        {font_7x7['j' - 0x20], {0x60, 0xE0, 0x80, 0x80, 0xFD, 0x7D, 0x00}},
        {font_7x7[0x7F - 0x20], {0x00, 0x00, 0x07, 0x05, 0x07, 0x00, 0x00}},
        {font_5x7['@' - 0x20], {0x32, 0x49, 0x79, 0x41, 0x3E}},
    };
    // The pointer carries no length, so the expected list decides how many columns are compared.
    for (const auto& c : cases) EXPECT_EQ(std::vector<uint8_t>(c.glyph, c.glyph + c.bytes.size()), c.bytes);
    // The top eight rows of the zero, one byte for each of its 25 columns; the icon test relies on
    // columns 11 and 12 here, 0xFE and 0x7E.
    const uint8_t zero_band0[] = {0x00, 0x00, 0x80, 0xE0, 0xF0, 0xF8, 0xFC, 0xFC, 0xFC, 0xFE, 0xFE, 0xFE, 0x7E,
                                  0xFE, 0xFE, 0xFE, 0xFC, 0xFC, 0xF8, 0xF8, 0xF0, 0xE0, 0x80, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(number_0, number_0 + 25), std::vector<uint8_t>(zero_band0, zero_band0 + 25));
}

TEST_F(Drawing, SevenBySevenFontSheetIsTheReviewedOne) {
    // Every glyph of the 7 x 7 font, 16 a row at its pitch of 8, the rows 10 pixels apart: the
    // reviewed picture is the sheet a person has read glyph by glyph.
    Display_set_font(7, 7);
    // Subtracting 2 puts 0x20 on the first row: 'A', 0x41, lands at (8, 20). The sixth row starts
    // at 50 and its eight-row cells end at 57, inside the panel.
    for (int c = 0x20; c < 0x80; ++c)
        Display_write_char(static_cast<uint8_t>((c % 16) * 8), static_cast<uint8_t>((c / 16 - 2) * 10), static_cast<uint8_t>(c));
    expect_screen(PanelGlass{lcd.rows(), true}, "font_7x7", true);
}

TEST(Fonts, BigDigitsHaveTheWeightOfTheZero) {
    // The zero's strokes are 7 or 8 pixels thick: each of its dots lies in a 5 x 5 square of
    // dots. A small font scaled four times has 4-pixel strokes, where no dot does.
    const __u_int8* digits[] = {number_0, number_1, number_2, number_3, number_4,
                                number_5, number_6, number_7, number_8, number_9};
    for (int d = 0; d < 10; ++d) {
        // A digit is four bands of 25 bytes: dot (12, 9) is bit 1 of byte 37.
        auto dot = [&](int x, int y) { return (digits[d][(y / 8) * 25 + x] >> (y % 8)) & 1; };
        bool in_square[32][25] = {};
        // The bounds keep every 5 x 5 square inside the digit, so dot never reads past its 100
        // bytes.
        for (int y = 0; y + 5 <= 32; ++y)
            for (int x = 0; x + 5 <= 25; ++x) {
                bool full = true;
                for (int j = 0; j < 5 && full; ++j)
                    for (int i = 0; i < 5 && full; ++i) full = dot(x + i, y + j);
                // Marks all 25 dots of a full square. Squares overlap, so a dot counts as heavy if
                // any one of them covers it; when the square is not full the loop is skipped.
                for (int j = 0; j < 5 && full; ++j)
                    for (int i = 0; i < 5; ++i) in_square[y + j][x + i] = true;
            }
        int dots = 0, heavy = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 25; ++x) {
                dots += dot(x, y);
                heavy += dot(x, y) && in_square[y][x];
            }
        // Integer form of "at least 95 percent": 300 dots need 285 heavy ones. The slack allows
        // for rounded corners and tips.
        EXPECT_GE(heavy * 100, dots * 95) << "digit " << d << ": " << heavy << " of " << dots << " dots in a thick stroke";
        // An empty digit would pass the ratio with 0 >= 0, so a minimum number of dots is required
        // as well.
        EXPECT_GT(dots, 250) << "digit " << d;
    }
}

}  // namespace
