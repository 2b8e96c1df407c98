// The motion-sensor examples on their board: the sensor settings each program leaves, the
// identity LED's pace, and the screen areas of the identity, the readings and their updates,
// with the not-ready message blanked before the readings return.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glcd_rows.h"

namespace {

using test::glass_of;
using test::PanelGlass;
using test::run_for;

// The value after `key` in the sensor's report line.
std::string imu_field(const sim::ImageRun& run, const std::string& key) { return test::report_field(run, "imu", "IMU", key); }

// Seconds between the LED's changes after its first one.
std::vector<double> led_intervals(const sim::ImageRun& run) {
    const auto changes = run.led("LED");
    std::vector<double> gaps;
    // Entry 0 is the reset state and entry 1 the first change, so the first gap is from 1 to 2;
    // fewer than three entries give none.
    for (std::size_t i = 2; i < changes.size(); ++i) gaps.push_back(changes[i].seconds - changes[i - 1].seconds);
    return gaps;
}

TEST(ImuImages, EachProgramLeavesItsSensorSettings) {
    const struct {
        const char *image, *accelerometer, *range, *gyroscope;
    } cases[] = {{"imu_int_pin_demo", "3330Hz", "8g", "off"},
                 {"imu_accel_demo", "52Hz", "8g", "off"},
                 {"imu_id_temp_demo", "12.5Hz", "2g", "off"}};
    for (auto c : cases) {
        const sim::ImageRun run = run_for(c.image, "1.2s");
        EXPECT_EQ(imu_field(run, "accelerometer"), c.accelerometer) << c.image << "\n" << run.text;
        // The range has no key of its own: it follows the rate, as in "accelerometer 52Hz 8g", so
        // the rate serves as key. A wrong rate therefore fails this check too.
        EXPECT_EQ(imu_field(run, c.accelerometer), c.range) << c.image;
        EXPECT_EQ(imu_field(run, "gyroscope"), c.gyroscope) << c.image;
    }
}

TEST(ImuImages, IdentityLedFlickersEveryPass) {
    const sim::ImageRun temp = run_for("imu_id_temp_demo", "3.2s");
    const auto gaps = led_intervals(temp);
    ASSERT_GE(gaps.size(), 3u) << temp.text;
    for (double g : gaps) EXPECT_NEAR(g, 0.5, 0.05) << "one pass of about half a second";
    for (const char* image : {"imu_int_pin_demo", "imu_accel_demo"}) {
        const sim::ImageRun run = run_for(image, "1.0s");
        EXPECT_GT(run.led("LED").size(), 10u) << image << ": the loop runs without a delay";
    }
}

TEST(ImuImages, AccelerationLinesFollowTheSensor) {
    for (const char* image : {"imu_int_pin_demo", "imu_accel_demo"}) {
        const PanelGlass flat = glass_of(run_for(image, "1.0s", {"0ms IMU acceleration 0 0 1"}), image + std::string("-flat"));
        const PanelGlass tilted =
            glass_of(run_for(image, "1.0s", {"0ms IMU acceleration 0.5 -0.25 0.75"}), image + std::string("-tilted"));
        EXPECT_EQ(flat.text(5, 5, 15), "Device ID: 0x6A") << image;
        EXPECT_EQ(flat.count(5, 25, 40, 30), tilted.count(5, 25, 40, 30)) << image << ": the labels stay";
        EXPECT_NE(flat.rows, tilted.rows) << image << ": the values change";
    }
}

TEST(ImuAccelDemo, TheNotReadyMessageLeavesNothingOnTheXLine) {
    // While the sensor does not answer, no new data shows as ready and the message covers the X
    // line; once it answers again, the X line shows its label and value and nothing of the
    // message: flat, X and Y both read 0, so the X line looks as the Y line does but for its
    // letter (the cell at x 35).
    const std::vector<std::string> script = {"0ms IMU acceleration 0 0 1", "500ms I2C1 absent 0x6A",
                                             "600ms I2C1 present 0x6A"};
    const PanelGlass during = glass_of(run_for("imu_accel_demo", "580ms", script));
    EXPECT_EQ(during.text(5, 25, 20), "No Acc. data ready..");
    const PanelGlass after = glass_of(run_for("imu_accel_demo", "1.0s", script), "imu_accel_demo-after-message");
    EXPECT_EQ(after.text(5, 25, 8) + after.text(55, 25, 6), "Acc. X: 00.000");
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 128; ++x)
            if (x < 35 || x >= 40) {
                EXPECT_EQ(after.dot(x, 25 + y), after.dot(x, 35 + y)) << "X line at " << x << ", " << 25 + y;
            }
}

TEST(ImuImages, TemperatureShowsTheSensorsDegrees) {
    // The sensor reads 0 at 25 degrees C and 256 counts per degree: 48 degrees are 5888 counts.
    const struct {
        const char* celsius;
        const char* shown;
    } cases[] = {{"48", "48.0"}, {"23", "23.0"}, {"-2", "-2.0"}, {"25.5", "25.5"}};
    for (auto c : cases) {
        const PanelGlass g = glass_of(run_for("imu_id_temp_demo", "1.2s", {std::string("0ms IMU temperature ") + c.celsius}),
                                      std::string("imu_id_temp_demo-") + c.celsius + "C");
        EXPECT_EQ(g.text(78, 20, 4), c.shown) << c.celsius << " degrees";
    }
}

TEST(ImuImages, TemperatureShowsOnlyInItsValueCells) {
    const PanelGlass warm = glass_of(run_for("imu_id_temp_demo", "1.2s", {"0ms IMU temperature 48"}));
    EXPECT_EQ(warm.text(5, 5, 15), "Device ID: 0x6A");
    EXPECT_EQ(warm.text(5, 20, 12), "Temperature:");
    EXPECT_EQ(warm.text(78, 20, 4), "48.0");
    EXPECT_EQ(warm.text(107, 20, 1), "C");
    const PanelGlass cold = glass_of(run_for("imu_id_temp_demo", "1.2s", {"0ms IMU temperature 23"}));
    EXPECT_EQ(warm.count(5, 20, 70, 8), cold.count(5, 20, 70, 8)) << "the label";
    EXPECT_GT(warm.count(107, 20, 6, 8), 0) << "the C after the number";
    EXPECT_NE(warm.rows, cold.rows);
    EXPECT_EQ(warm.count(0, 30, 128, 34), 0) << "nothing below the temperature line";
}

}  // namespace
