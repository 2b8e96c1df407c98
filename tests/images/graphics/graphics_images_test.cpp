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
void expect_counter(const PanelGlass& glass, int label_row, int real_row, int at_least) {
    // The count is drawn over the spaces of its label.
    EXPECT_EQ(glass.text(5, label_row, 8), "Integer:");
    EXPECT_EQ(glass.text(71, label_row, 1), "%");
    EXPECT_EQ(glass.text(5, real_row, 5), "Real:");
    const std::string count = glass.text(55, label_row, 2);
    ASSERT_TRUE(isdigit(count[0]) && isdigit(count[1])) << count;
    const int i = std::stoi(count);
    EXPECT_GE(i, at_least);
    EXPECT_EQ(glass.text(50, real_row, 9), real_of(i)) << "step " << i;
}

TEST(Glcd132x32Demo, ShowsTheCountAndItsRealNumberOnTheTopLines) {
    for (const char* time : {"60ms", "250ms", "1.2s", "6s"}) {
        const PanelGlass glass = glass_after("glcd_132x32_demo", "glcd", time);
        ASSERT_EQ(glass.rows.size(), 64u);
        SCOPED_TRACE(time);
        expect_counter(glass, 5, 15, 0);
        EXPECT_EQ(glass.count(0, 24, 128, 40), 0) << "drawn below the two lines";
    }
}

TEST(Glcd132x32Demo, RealNumbersOfTheEdgeSteps) {
    EXPECT_EQ(real_of(0), "   0.0000");
    EXPECT_EQ(real_of(1), "  -3.1415");
    EXPECT_EQ(real_of(50), "-157.0796");
    EXPECT_EQ(real_of(99), "-311.0176");
}

}  // namespace
