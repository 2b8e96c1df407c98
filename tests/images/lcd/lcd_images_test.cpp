// The character-LCD examples on their boards: the screens they end with, and their pace.
#include <gtest/gtest.h>

#include "image_screen.h"

namespace {

using test::run_on_display;

// A run of a program that finishes: it idles before its time is up.
test::Screen finished(const std::string& image, const std::string& time, const std::vector<std::string>& script = {}) {
    return run_on_display(image, {.time = time, .script = script}, "idle");
}

TEST(LcdHelloDemo, CountsToFiveHundredAndIdles) {
    const auto [run, lcd] = finished("lcd_hello_demo", "40s");
    ASSERT_EQ(lcd.rows.size(), 3u) << run.text;
    EXPECT_EQ(lcd.line(1), "  Hello World   ");
    EXPECT_EQ(lcd.line(2), "                ");
    EXPECT_EQ(lcd.line(3), "Counter :  500  ");
    EXPECT_EQ(lcd.field("cursor"), "off");
}

TEST(LcdHelloDemo, StartsAtZeroWithItsLastDigitAndStepsEvery70Milliseconds) {
    // Start-up and the two texts take 366 ms; each step 10 ms of delay, 11 instructions to place
    // the cursor and 4 digits: 70 ms and a little more, and on the chip image a little more again
    // (by step 100 it is about 7 ms behind the host program). Each time below falls where both
    // show a whole number: after a step's digits, in the next step's delay or cursor moves.
    const struct {
        const char* time;
        const char* line3;
    } cases[] = {{"0.45s", "Counter :    0  "}, {"1.5s", "Counter :   15  "}, {"7.475s", "Counter :  100  "}};
    for (auto c : cases) EXPECT_EQ(run_on_display("lcd_hello_demo", c.time).lcd.line(3), c.line3) << "at " << c.time;
}

TEST(LcdContrastDemo, SweepsUpToContrast63) {
    const sim::LcdReport lcd = finished("lcd_contrast_demo", "6s").lcd;
    EXPECT_EQ(lcd.line(1), "Contrast Control");
    EXPECT_EQ(lcd.line(3), "Contrast :63    ");
    EXPECT_EQ(lcd.field("contrast"), "63");
    EXPECT_EQ(lcd.field("table"), "0");
    // Early in the sweep, with the leading zero: start-up and title 338 ms, 78 ms a step.
    EXPECT_EQ(run_on_display("lcd_contrast_demo", "0.6s").lcd.line(3), "Contrast :02    ");
}

// The controller's clear takes 2.16 ms at the slowest oscillator its datasheet allows, which the
// board's display runs at unless the script asks for the typical one (1.52 ms).
TEST(Hd44780HelloDemo, ShowsTwoGreetingsWithTheBacklightOnAtEitherOscillator) {
    const struct {
        std::vector<std::string> script;
        const char* khz;
    } cases[] = {{{}, "190"}, {{"0s LCD typical"}, "270"}};
    for (const auto& c : cases) {
        const auto [run, lcd] = finished("hd44780_hello_demo", "1s", c.script);
        ASSERT_EQ(lcd.rows.size(), 4u) << run.text;
        EXPECT_EQ(lcd.field("controller"), "HD44780");
        EXPECT_EQ(lcd.field("oscillator_khz"), c.khz);
        EXPECT_EQ(lcd.line(1), "Hello World 1       ") << c.khz << " kHz";
        EXPECT_EQ(lcd.line(2), "Hello World 2       ") << c.khz << " kHz";
        EXPECT_EQ(lcd.line(3), std::string(20, ' '));
        EXPECT_EQ(lcd.line(4), std::string(20, ' '));
        EXPECT_EQ(lcd.field("backlight"), "on");
    }
}

}  // namespace
