// The touch-panel examples on their board: calibration with presses on the four corner marks,
// then drawing and the on-screen buttons, and the buzzer of each edition. The corners are pressed
// where the '+' marks cross, so that a press anywhere on the panel lands on its own pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "glcd_rows.h"

namespace {

using test::glass_of;
using test::PanelGlass;
using test::run_for;

// The four corner presses from `start_s` seconds, 300 ms each with 300 ms between them.
std::vector<std::string> calibration_presses(double start_s) {
    const char* corners[] = {"116 8", "116 60", "14 8", "14 60"};  // top-right, bottom-right, top-left, bottom-left
    std::vector<std::string> script;
    for (int i = 0; i < 4; ++i) {
        const double at = start_s + 0.6 * i;
        script.push_back(std::to_string(static_cast<int>(at * 1000)) + "ms TOUCH press " + corners[i]);
        script.push_back(std::to_string(static_cast<int>((at + 0.3) * 1000)) + "ms TOUCH release");
    }
    return script;
}

struct Burst {
    double start_s, length_ms;
    int pulses;
    double high_ms;
};
std::vector<Burst> bursts(const sim::ImageRun& run) {
    std::vector<Burst> all;
    for (const auto& l : run.lines("buzzer", "BUZZER"))
        if (l.size() == 7 && l[2] == "burst") all.push_back({std::stod(l[3]), std::stod(l[4]), std::stoi(l[5]), std::stod(l[6])});
    return all;
}

TEST(TouchCalibrationDemo, BeepsFiveTimesThenDrawsWherePressedAndTheCornerWhileUntouched) {
    std::vector<std::string> script = calibration_presses(5.0);
    script.push_back("7800ms TOUCH press 64 32");
    const sim::ImageRun run = run_for("touch_calibration_demo", "8.2s", script);
    const auto b = bursts(run);
    ASSERT_EQ(b.size(), 5u) << run.text;
    for (std::size_t i = 0; i < b.size(); ++i) {
        EXPECT_EQ(b[i].pulses, 1);
        EXPECT_NEAR(b[i].high_ms, 50, 1);
        if (i) {
            EXPECT_NEAR(b[i].start_s - b[i - 1].start_s, 0.550, 0.002);
        }
    }
    const PanelGlass g = glass_of(run, "touch_calibration_demo-press");
    EXPECT_TRUE(g.dot(0, 0)) << "the untouched passes plot (0, 0)";
    EXPECT_TRUE(g.dot(64, 32)) << "the press at (64, 32)";
    EXPECT_EQ(g.count(0, 0, 128, 64), 2) << "no other dot";
}

// touch_buttons_demo after calibration (from 1.5 s): the buttons along the bottom and the mode
// message above them.
class TouchButtonsDemo : public ::testing::Test {
protected:
    sim::ImageRun run_with(const std::vector<std::string>& presses, const std::string& time) {
        std::vector<std::string> script = calibration_presses(1.5);
        script.insert(script.end(), presses.begin(), presses.end());
        return run_for("touch_buttons_demo", time, script);
    }
};

TEST_F(TouchButtonsDemo, StartsWithATonePromptsForCornersAndShowsTheButtons) {
    const sim::ImageRun run = run_with({}, "4.5s");
    const auto b = bursts(run);
    ASSERT_EQ(b.size(), 1u) << run.text;
    EXPECT_EQ(b[0].pulses, 100) << "100 ms of 1 kHz";
    const PanelGlass g = glass_of(run, "touch_buttons_demo-start");
    for (int x : {2, 44, 86}) EXPECT_GT(g.count(x, 49, 40, 15), 300) << "button at " << x;
    EXPECT_EQ(g.text(20, 20, 14), "Select a mode.");
    EXPECT_EQ(g.count(0, 0, 128, 20), 0) << "nothing above the message";
}

TEST_F(TouchButtonsDemo, EachButtonSelectsOverItsWholeFaceAndTheGapsSelectNothing) {
    // Presses at each drawn button's centre and just inside its four edges (Home 2-41, XY 44-83,
    // Draw 86-125, rows 49-63), between the buttons and above them, held to the end of the run.
    // A button selects inside its outline: the outline's top row (49) and left column are drawn
    // but select nothing. A press at a whole coordinate lands on that pixel, one at .5 on the
    // next.
    enum Selects { none, home, xy, draw };
    const struct {
        double x, y;
        Selects selects;
    } cases[] = {
        {21.5, 56, home}, {4, 56, home},  {40, 56, home}, {21.5, 51, home}, {21.5, 62, home},
        {63.5, 56, xy},   {46, 56, xy},   {82, 56, xy},   {63.5, 51, xy},   {63.5, 62, xy},
        {105.5, 56, draw}, {88, 56, draw}, {124, 56, draw}, {105.5, 51, draw}, {105.5, 62, draw},
        {42.5, 56, none}, {84.5, 56, none}, {63.5, 46, none}, {126.5, 56, none},
        {2, 56, none},    {44, 56, none},  {86, 56, none},                 // left columns
        {21.5, 49, none}, {63.5, 49, none}, {105.5, 49, none},             // top rows
    };
    for (auto c : cases) {
        char press[64];
        std::snprintf(press, sizeof press, "4500ms TOUCH press %g %g", c.x, c.y);
        // Held on XY, the program beeps, redraws and writes the coordinates pass after pass; a pass
        // of the chip image takes longer (some 430 ms, the host build's 360 ms), so its run ends
        // later, in its second pass's tone, when the coordinates stand.
        const sim::ImageRun run = run_with({press}, sim::on_chip() ? "5.0s" : "4.9s");
        const PanelGlass g = glass_of(run);
        const bool beeped = bursts(run).size() > 1;
        const bool message = g.text(20, 20, 14) == "Select a mode.";
        const Selects seen = !beeped ? none : g.text(10, 5, 2) == "X:" ? xy : message ? home : draw;
        EXPECT_EQ(seen, c.selects) << "press at " << c.x << ", " << c.y;
        if (c.selects == none) {
            EXPECT_TRUE(message) << "press at " << c.x << ", " << c.y << ": the message stays";
        }
    }
}

TEST_F(TouchButtonsDemo, DrawButtonBlanksTheMessageAndPressesThenDraw) {
    const sim::ImageRun run = run_with({"4500ms TOUCH press 105 57", "4650ms TOUCH release", "5000ms TOUCH press 40 10"}, "5.3s");
    const auto b = bursts(run);
    ASSERT_GE(b.size(), 2u) << run.text;
    const PanelGlass g = glass_of(run, "touch_buttons_demo-draw");
    EXPECT_EQ(g.count(20, 20, 84, 8), 0) << "the mode message is blanked";
    EXPECT_TRUE(g.dot(40, 10)) << "the press is drawn where it was";
    EXPECT_TRUE(g.dot(0, 0)) << "the untouched passes in between plot (0, 0)";
    EXPECT_EQ(g.count(0, 0, 128, 49), 2) << "no other dot above the buttons";
}

TEST_F(TouchButtonsDemo, XYButtonShowsTheCoordinatesOfEachPassWithLeadingZeros) {
    // Untouched passes show 000 and 000, a press at (50, 45) its point.
    const sim::ImageRun idle = run_with({"4500ms TOUCH press 63 57", "4650ms TOUCH release"}, "5.0s");
    PanelGlass g = glass_of(idle, "touch_buttons_demo-xy");
    EXPECT_EQ(g.text(10, 5, 2) + g.text(25, 5, 3), "X:000");
    EXPECT_EQ(g.text(10, 15, 2) + g.text(25, 15, 3), "Y:000");
    const sim::ImageRun pressed = run_with({"4500ms TOUCH press 63 57", "4650ms TOUCH release", "4800ms TOUCH press 50 45"}, "5.0s");
    g = glass_of(pressed);
    EXPECT_EQ(g.text(25, 5, 3), "050");
    EXPECT_EQ(g.text(25, 15, 3), "045");
}

TEST_F(TouchButtonsDemo, APressBetweenButtonsChangesNothingAndHomeBringsTheMessageBack) {
    // Screen X 43 lies between Home and XY: no beep, and the message stays.
    const sim::ImageRun between = run_with({"4500ms TOUCH press 43.5 57", "4600ms TOUCH release"}, "4.8s");
    EXPECT_EQ(bursts(between).size(), 1u) << "only the start-up beep";
    EXPECT_GT(glass_of(between).count(20, 20, 84, 8), 20);
    // Draw, Home, then a press above the buttons draws nothing.
    const sim::ImageRun home = run_with({"4500ms TOUCH press 105 57", "4650ms TOUCH release", "5000ms TOUCH press 28 57",
                                         "5150ms TOUCH release", "5300ms TOUCH press 40 20"},
                                        "5.6s");
    const PanelGlass g = glass_of(home);
    EXPECT_EQ(g.text(20, 20, 14), "Select a mode.") << "again";
    EXPECT_EQ(g.count(30, 5, 15, 10), 0) << "state 0 draws nothing";
}

}  // namespace
