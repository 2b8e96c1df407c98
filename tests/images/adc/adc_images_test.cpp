// The ADC examples on their boards: scripted voltages at the ends and the middle of the scale
// as the readings on the display.
#include <gtest/gtest.h>

#include "image_screen.h"

namespace {

sim::LcdReport screen_after(const std::string& image, const std::string& time, const std::vector<std::string>& script) {
    return test::run_on_display(image, time, script).lcd;
}

TEST(AdcTrimmerDemo, ShowsTheRawReadingInFourDigits) {
    const struct {
        const char* position;
        const char* shown;
    } cases[] = {{"0", "Value : 0000    "}, {"0.5", "Value : 0512    "}, {"1", "Value : 1023    "}, {"0.01", "Value : 0010    "}};
    for (auto c : cases) {
        const sim::LcdReport lcd = screen_after("adc_trimmer_demo", "1s", {std::string("0ms TRIMMER turn ") + c.position});
        EXPECT_EQ(lcd.line(1), c.shown) << "turned to " << c.position;
        EXPECT_EQ(lcd.line(2), std::string(16, ' '));
    }
}

TEST(AdcTrimmerDemo, FollowsTheTrimmerWithinAPassOf53Milliseconds) {
    // A pass: home, 8 characters, 4 digits and one conversion of 1 ms.
    const std::vector<std::string> script = {"0ms TRIMMER turn 0", "600ms TRIMMER turn 1"};
    EXPECT_EQ(screen_after("adc_trimmer_demo", "0.6s", script).line(1), "Value : 0000    ");
    EXPECT_EQ(screen_after("adc_trimmer_demo", "0.72s", script).line(1), "Value : 1023    ");
}

TEST(AdcLightTempDemo, ShowsHalfTheTemperatureReadingWithTheDegreeSignAndTheLightReading) {
    // The temperature sensor gives 0 V at -50 °C and 1.65 V at 115 °C, and saturates; the light
    // sensor 1.65 V at 330 lux, and saturates.
    const struct {
        const char *celsius, *lux;
        const char *temperature, *light;
    } cases[] = {
        {"-50", "0", "Temp  :    0°C  ", "Light :    0    "},
        {"115", "330", "Temp  :  256°C  ", "Light :  512    "},
        {"300", "2000", "Temp  :  511°C  ", "Light : 1023    "},
    };
    for (auto c : cases) {
        const sim::LcdReport lcd = screen_after("adc_light_temp_demo", "1s",
                                                {std::string("0ms TEMP celsius ") + c.celsius, std::string("0ms LIGHT lux ") + c.lux});
        EXPECT_EQ(lcd.line(1), c.temperature) << c.celsius << " C";
        EXPECT_EQ(lcd.line(2), c.light) << c.lux << " lux";
        EXPECT_EQ(lcd.line(3), std::string(16, ' '));
    }
}

}  // namespace
