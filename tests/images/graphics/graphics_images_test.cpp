// The graphic-panel examples: what their panels show at chosen moments, each moment also
// compared with its reviewed picture. The OLED boards run on the examples' own crystals (16 and
// 20 MHz) with the I2C divider set for 32 MHz: their bus runs at 200 and 250 kHz.
#include <gtest/gtest.h>

#include <cstdio>

#include "panel_text.h"
#include "screen_png.h"

namespace {

using test::expect_screen;
using test::PanelGlass;

// `time` names the moment and its reviewed picture. A chip image's steps take other times than the
// host build charges: `chip_time`, where given, is the moment at which the chip image shows that
// same screen. A moment inside a redraw (`mid_redraw`) has dots that depend on the backend's
// timing: there the chip's screen is not compared with the host's picture.
struct Moment {
    const char* time;
    const char* chip_time;
};
PanelGlass glass_after(const std::string& image, const std::string& kind, const std::string& time,
                       const char* chip_time = nullptr, bool mid_redraw = false) {
    const bool chip = sim::on_chip();
    const sim::ImageRun run = sim::run_image(image, {.time = chip && chip_time ? chip_time : time, .script = {}});
    EXPECT_EQ(run.exit_code, 0) << run.text;
    const PanelGlass glass = PanelGlass::from(run, kind, kind == "glcd" ? "GLCD" : "OLED");
    EXPECT_TRUE(glass.on) << run.text;
    if (!(chip && mid_redraw)) expect_screen(glass, image + "-" + time, kind == "glcd");
    return glass;
}

// The real number of step i as the counter examples show it: nine places, four truncated
// fractional digits.
std::string real_of(int i) {
    const float value = static_cast<float>(i) * -3.141592f;
    const long scaled = static_cast<long>(static_cast<double>(value) * 10000.0);  // truncated
    char text[32];
    std::snprintf(text, sizeof text, "%s%ld.%04ld", scaled < 0 ? "-" : "", std::labs(scaled) / 10000,
                  std::labs(scaled) % 10000);
    std::string s = text;
    return std::string(9 - s.size(), ' ') + s;
}

// The counter shows the labels, the two-digit count and the real number of the same step, and
// nothing below its two lines.
void expect_counter(const PanelGlass& glass, int label_row, int real_row, int at_least, bool real_drawn = true) {
    // The count is drawn over the spaces of its label.
    EXPECT_EQ(glass.text(5, label_row, 8), "Integer:");
    EXPECT_EQ(glass.text(71, label_row, 1), "%");
    EXPECT_EQ(glass.text(5, real_row, 5), "Real:");
    const std::string count = glass.text(55, label_row, 2);
    ASSERT_TRUE(isdigit(count[0]) && isdigit(count[1])) << count;
    const int i = std::stoi(count);
    EXPECT_GE(i, at_least);
    if (real_drawn) {
        EXPECT_EQ(glass.text(50, real_row, 9), real_of(i)) << "step " << i;
    }
}

TEST(Glcd132x32Demo, ShowsTheCountAndItsRealNumberOnTheTopLines) {
    for (const Moment m : {Moment{"60ms", "110ms"}, Moment{"250ms", nullptr}, Moment{"1.2s", "1280ms"}, Moment{"6s", "6225ms"}}) {
        const PanelGlass glass = glass_after("glcd_132x32_demo", "glcd", m.time, m.chip_time);
        ASSERT_EQ(glass.rows.size(), 64u);
        SCOPED_TRACE(m.time);
        expect_counter(glass, 5, 15, 0);
        EXPECT_EQ(glass.count(0, 24, 128, 40), 0) << "drawn below the two lines";
    }
}

TEST(Oled128x32Demo, ShowsTheCounterOnItsThirtyTwoRows) {
    // A step takes about 350 ms at 200 kHz; these moments fall in its 100 ms wait.
    for (const Moment m : {Moment{"1360ms", "1390ms"}, Moment{"2370ms", "2470ms"}}) {
        const PanelGlass glass = glass_after("oled_128x32_demo", "oled", m.time, m.chip_time);
        ASSERT_EQ(glass.rows.size(), 32u);
        SCOPED_TRACE(m.time);
        expect_counter(glass, 5, 15, 1);
        EXPECT_EQ(glass.count(0, 24, 128, 8), 0);
    }
    // Between them the number is being redrawn, one character after the other.
    expect_counter(glass_after("oled_128x32_demo", "oled", "2200ms", "2250ms", true), 5, 15, 1, false);
}

TEST(OledNumbersDemo, ShowsTheCounterInsideAFrame) {
    for (const char* time : {"1200ms", "2270ms"}) {
        const PanelGlass glass = glass_after("oled_numbers_demo", "oled", time);
        SCOPED_TRACE(time);
        for (int x = 0; x < 128; ++x) ASSERT_TRUE(glass.dot(x, 0) && glass.dot(x, 63)) << x;
        for (int y = 0; y < 64; ++y) ASSERT_TRUE(glass.dot(0, y) && glass.dot(127, y)) << y;
        expect_counter(glass, 10, 25, 0);
    }
}

// The menu item whose bar is lit (1 to 3), 0 when none is, -1 when more than one is.
int highlighted(const PanelGlass& glass) {
    int found = 0;
    for (int item = 1; item <= 3; ++item) {
        const int top = 5 + 11 * (item - 1);
        if (glass.count(0, top, 127, 2) == 127 * 2 && !glass.dot(127, top)) found = found ? -1 : item;
    }
    return found;
}

TEST(OledDoubleBufferDemo, ShowsOnlyWholeFramesNeverTheClearedScreen) {
    // A cycle is three frames of about 3 s (1 s to draw in the buffer, over the bus with every
    // plot's address commands, and 2 s of wait); the glass is looked at inside each of them.
    const struct {
        const char* time;
        int item;
    } cases[] = {{"2s", 1}, {"5500ms", 2}, {"8500ms", 3}, {"11500ms", 1}};
    for (auto c : cases) {
        const PanelGlass glass = glass_after("oled_double_buffer_demo", "oled", c.time);
        EXPECT_EQ(highlighted(glass), c.item) << "at " << c.time;
        EXPECT_EQ(glass.text(7, 7 + 11 * (c.item % 3), 6), std::string("Menu ") + char('1' + c.item % 3)) << c.time;
    }
}

void expect_digit_sheet(const PanelGlass& sheet) {
    for (int d = 0; d < 10; ++d)
        EXPECT_GT(sheet.count((d % 5) * 25, d < 5 ? 0 : 33, 25, 32), 200) << "digit " << d;
}

TEST(OledMenuFontsDemo, ShowsTheBigDigitSheetThenTheMenu) {
    // Icons go pixel by pixel, only their set bits: the sheet is drawn in about 2.5 s.
    expect_digit_sheet(glass_after("oled_menu_fonts_demo", "oled", "3s"));
    const PanelGlass menu = glass_after("oled_menu_fonts_demo", "oled", "6500ms");
    EXPECT_EQ(highlighted(menu), 1);
}

TEST(OledBigDigitsDemo, ShowsTheSheetThenEachDigitAloneInTheMiddle) {
    expect_digit_sheet(glass_after("oled_big_digits_demo", "oled", "3s"));
    for (const char* time : {"4s", "5500ms"}) {
        const PanelGlass glass = glass_after("oled_big_digits_demo", "oled", time);
        const int inside = glass.count(50, 15, 25, 32);
        EXPECT_GT(inside, 100) << time;
        EXPECT_EQ(glass.count(0, 0, 128, 64), inside) << time << ": something drawn outside the digit";
    }
}

TEST(Glcd132x32Demo, RealNumbersOfTheEdgeSteps) {
    EXPECT_EQ(real_of(0), "   0.0000");
    EXPECT_EQ(real_of(1), "  -3.1415");
    EXPECT_EQ(real_of(50), "-157.0796");
    EXPECT_EQ(real_of(99), "-311.0176");
}

}  // namespace
