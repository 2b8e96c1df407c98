// The motion-sensor examples on their board: the sensor settings each program leaves, the
// identity LED's pace, and the screen areas of the identity, the readings and their updates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../touch/glcd_rows.h"

namespace {

using test::glass_of;
using test::run_for;

// The value after `key` in the sensor's report line.
std::string imu_field(const sim::ImageRun& run, const std::string& key) {
    for (const auto& line : run.lines("imu", "IMU"))
        for (std::size_t i = 2; i + 1 < line.size(); ++i)
            if (line[i] == key) return line[i + 1];
    return "";
}

// Seconds between the LED's changes after its first one.
std::vector<double> led_intervals(const sim::ImageRun& run) {
    const auto changes = run.led("LED");
    std::vector<double> gaps;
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
