// The graphic-panel examples: what their panels show at chosen moments.
#include <gtest/gtest.h>

#include <cstdio>

#include "panel_text.h"

namespace {

PanelGlass glass_after(const std::string& image, const std::string& kind, const std::string& time) {
    const sim::ImageRun run = sim::run_image(image, {.time = time, .script = {}});
    EXPECT_EQ(run.exit_code, 0) << run.text;
    const PanelGlass glass = PanelGlass::from(run, kind, kind == "glcd" ? "GLCD" : "OLED");
    EXPECT_TRUE(glass.on) << run.text;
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
    // The chip image draws its first screen a little later than the host build's charges say.
    for (const char* time : {sim::on_chip() ? "90ms" : "60ms", "250ms", "1.2s", "6s"}) {
        const PanelGlass glass = glass_after("glcd_132x32_demo", "glcd", time);
        ASSERT_EQ(glass.rows.size(), 64u);
        SCOPED_TRACE(time);
        expect_counter(glass, 5, 15, 0);
        EXPECT_EQ(glass.count(0, 24, 128, 40), 0) << "drawn below the two lines";
    }
}

TEST(Oled128x32Demo, ShowsTheCounterOnItsThirtyTwoRows) {
    for (const char* time : {"1s", "4s"}) {
        const PanelGlass glass = glass_after("oled_128x32_demo", "oled", time);
        ASSERT_EQ(glass.rows.size(), 32u);
        SCOPED_TRACE(time);
        // On the I2C panel most moments fall while the real number is being redrawn.
        expect_counter(glass, 5, 15, 1, false);
        EXPECT_EQ(glass.count(0, 24, 128, 8), 0);
    }
}

TEST(OledNumbersDemo, ShowsTheCounterInsideAFrame) {
    const PanelGlass glass = glass_after("oled_numbers_demo", "oled", "3s");
    for (int x = 0; x < 128; ++x) ASSERT_TRUE(glass.dot(x, 0) && glass.dot(x, 63)) << x;
    for (int y = 0; y < 64; ++y) ASSERT_TRUE(glass.dot(0, y) && glass.dot(127, y)) << y;
    expect_counter(glass, 10, 25, 1, false);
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
    // A cycle is three frames of about 2 s; the glass is looked at inside each of them.
    const struct {
        const char* time;
        int item;
    } cases[] = {{"1s", 1}, {"3.5s", 2}, {"5.5s", 3}, {"7.5s", 1}};
    for (auto c : cases) {
        const PanelGlass glass = glass_after("oled_double_buffer_demo", "oled", c.time);
        EXPECT_EQ(highlighted(glass), c.item) << "at " << c.time;
        EXPECT_EQ(glass.text(7, 7 + 11 * (c.item % 3), 6), std::string("Menu ") + char('1' + c.item % 3)) << c.time;
    }
}

TEST(OledMenuFontsDemo, ShowsTheBigDigitSheetFirst) {
    // Icons go pixel by pixel over I2C: the sheet takes about 10 s to draw.
    const PanelGlass sheet = glass_after("oled_menu_fonts_demo", "oled", "10.2s");
    for (int d = 0; d < 10; ++d)
        EXPECT_GT(sheet.count((d % 5) * 25, d < 5 ? 0 : 33, 25, 32), 100) << "digit " << d;
}

TEST(OledBigDigitsDemo, ShowsEachDigitAloneInTheMiddle) {
    // A time at which the digit drawn last is a wide one, on each backend.
    const PanelGlass glass = glass_after("oled_big_digits_demo", "oled", sim::on_chip() ? "12.5s" : "12s");
    const int inside = glass.count(50, 15, 25, 32);
    EXPECT_GT(inside, 100);
    EXPECT_EQ(glass.count(0, 0, 128, 64), inside) << "something drawn outside the digit";
}

TEST(Glcd132x32Demo, RealNumbersOfTheEdgeSteps) {
    EXPECT_EQ(real_of(0), "   0.0000");
    EXPECT_EQ(real_of(1), "  -3.1415");
    EXPECT_EQ(real_of(50), "-157.0796");
    EXPECT_EQ(real_of(99), "-311.0176");
}

}  // namespace
