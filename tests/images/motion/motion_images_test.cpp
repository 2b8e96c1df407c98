// The gyroscope, accelerometer and magnetometer examples on their boards: scripted motion and
// fields as the readings on the display, the chips' settings the programs leave, and their pace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_screen.h"

namespace {

using test::Screen;
using test::run_on_display;
constexpr auto field = test::report_field;

TEST(GyroRateDemo, ShowsTheThreeRatesInWholeDegreesPerSecondAt245Dps) {
    const struct {
        const char* rates;
        const char *x, *y, *z;
    } cases[] = {{"0 0 0", "dps_X:    0     ", "dps_Y:    0     ", "dps_Z:    0     "},
                 {"-245 0.5 -0.5", "dps_X: -245     ", "dps_Y:    0     ", "dps_Z:    0     "},
                 {"300 -1000 123.4", "dps_X:  286     ", "dps_Y: -286     ", "dps_Z:  123     "}};  // saturated
    for (auto c : cases) {
        const Screen s = run_on_display("gyro_rate_demo", "1.5s", {std::string("0ms GYRO dps ") + c.rates});
        EXPECT_EQ(s.lcd.line(1), c.x) << c.rates;
        EXPECT_EQ(s.lcd.line(2), c.y) << c.rates;
        EXPECT_EQ(s.lcd.line(3), c.z) << c.rates;
        EXPECT_EQ(field(s.run, "gyro", "GYRO", "ctrl1"), "0x0F") << "normal mode, X, Y and Z on";
        EXPECT_EQ(field(s.run, "gyro", "GYRO", "ctrl4"), "0x00") << "±245 dps";
    }
}

TEST(GyroRateDemo, ReadsAgainAsSoonAsThePassHasBeenShown) {
    // A pass: six register reads and three lines of 12 bytes at 4 ms a byte.
    const std::vector<std::string> script = {"0ms GYRO dps 10 20 30", "1000ms GYRO dps -10 -20 -30"};
    EXPECT_EQ(run_on_display("gyro_rate_demo", "1.0s", script).lcd.line(1), "dps_X:   10     ");
    const Screen later = run_on_display("gyro_rate_demo", "1.33s", script);
    EXPECT_EQ(later.lcd.line(1), "dps_X:  -10     ");
    EXPECT_EQ(later.lcd.line(3), "dps_Z:  -30     ");
}

TEST(GyroEventsDemo, ShowsTheRatesBesideTheThresholdAndTheChipSignalsFasterTurnsOnInt1) {
    const Screen s = run_on_display("gyro_events_demo", "5s",
                         {"1000ms GYRO dps 250 0 0", "2000ms GYRO dps 150 0 0", "3000ms GYRO dps 0 -260 0",
                          "4000ms GYRO dps 0 0 199"});
    EXPECT_EQ(s.lcd.line(1), "dps_X:   0 L.200");
    EXPECT_EQ(s.lcd.line(3), "dps_Z: 199 L.200");
    // INT1: high after two samples above 200 dps, low two samples after the rate falls below.
    std::vector<std::pair<std::string, double>> changes;
    for (const auto& r : s.run.lines("gyro", "GYRO"))
        if (r.at(2) == "int1") changes.push_back({r.at(3), std::stod(r.at(5))});
    ASSERT_EQ(changes.size(), 5u) << s.run.text;
    const char* levels[] = {"low", "high", "low", "high", "low"};
    const double after[] = {0.0, 1.0, 2.0, 3.0, 3.0};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].first, levels[i]) << i;
        EXPECT_GE(changes[i].second, after[i]) << i;
        if (i > 0) {
            EXPECT_LT(changes[i].second, after[i] + (i == 4 ? 1.1 : 0.03)) << i;
        }
    }
    EXPECT_GE(changes[4].second, 4.0) << "the Y event lasts until the rate falls at 4 s";
}

TEST(GyroEventsDemo, TheLinesShowTheWholeRatesAtTheirMomentOfReading) {
    const Screen s = run_on_display("gyro_events_demo", "2s", {"0ms GYRO dps -150 250 -0.5"});
    EXPECT_EQ(s.lcd.line(1), "dps_X:-150 L.200");
    EXPECT_EQ(s.lcd.line(2), "dps_Y: 249 L.200") << "250 dps is 28571 counts: 249.996 dps";
    EXPECT_EQ(s.lcd.line(3), "dps_Z:   0 L.200");
}

// The temperature byte is relative, one count per degree from the part's zero (40 °C on this
// board unless the script moves it): the display shows degrees from there.
TEST(GyroIdTempDemo, ShowsTheTemperatureByteAndTheIdentity) {
    const struct {
        std::vector<std::string> script;
        const char *temperature, *device;
    } cases[] = {{{"0ms GYRO celsius 25"}, "Temp.: -15°C    ", "Device : L3GD20H"},
                 {{"0ms GYRO celsius 47.4"}, "Temp.:  7°C     ", "Device : L3GD20H"},
                 {{"0ms GYRO celsius -5"}, "Temp.: -45°C    ", "Device : L3GD20H"},
                 {{"0ms GYRO celsius 25", "0ms GYRO zero 20"}, "Temp.:  5°C     ", "Device : L3GD20H"},
                 // The chip does not answer: both reads give 0.
                 {{"0ms I2C2 absent 0x6A"}, "Temp.:  0°C     ", "Device : Unkown  "}};
    for (const auto& c : cases) {
        const Screen s = run_on_display("gyro_id_temp_demo", "2s", c.script);
        EXPECT_EQ(s.lcd.line(1), c.temperature) << c.script[0];
        EXPECT_EQ(s.lcd.line(2), std::string(c.device).substr(0, 16)) << c.script[0];
    }
}

TEST(GyroIdTempDemo, RefreshesEveryHalfSecond) {
    const std::vector<std::string> script = {"0ms GYRO celsius 60", "1500ms GYRO celsius 70"};
    EXPECT_EQ(run_on_display("gyro_id_temp_demo", "1.6s", script).lcd.line(1), "Temp.: 20°C     ");
    EXPECT_EQ(run_on_display("gyro_id_temp_demo", "2.4s", script).lcd.line(1), "Temp.: 30°C     ");
}

TEST(Adxl345ReadDemo, ShowsRawCountsWithYAtColumn10AndZOnLine2) {
    const struct {
        const char* g;
        const char *line1, *line2;
    } cases[] = {{"0 0 1", "X:    0  Y:    0", "Z:  256         "},
                 {"0.5 -1 1.99", "X:  128  Y: -256", "Z:  509         "},
                 {"-3 0.004 2.5", "X: -512  Y:    1", "Z:  511         "}};  // ±2 g: 10 bits
    for (auto c : cases) {
        const Screen s = run_on_display("adxl345_read_demo", "2s", {std::string("0ms ACCEL g ") + c.g});
        EXPECT_EQ(s.lcd.line(1), c.line1) << c.g;
        EXPECT_EQ(s.lcd.line(2), c.line2) << c.g;
        EXPECT_EQ(s.lcd.line(3), std::string(16, ' ')) << c.g;
        EXPECT_EQ(s.lcd.field("backlight"), "on");
    }
}

TEST(Adxl345ReadDemo, TheSleepBitWrittenEveryPassLeavesTheChipSamplingOnceASecond) {
    const Screen s = run_on_display("adxl345_read_demo", "6s", {"0ms ACCEL g 0 0 1", "3000ms ACCEL g 0 0 -1"});
    EXPECT_EQ(field(s.run, "accel", "ACCEL", "bw_rate"), "0x1A") << "100 Hz, low power";
    EXPECT_EQ(field(s.run, "accel", "ACCEL", "data_format"), "0x00") << "±2 g";
    EXPECT_EQ(field(s.run, "accel", "ACCEL", "power_ctl"), "0x0F") << "measure, sleep, wake-up code 3";
    EXPECT_EQ(field(s.run, "accel", "ACCEL", "rate"), "1");
    // 100 samples a second until the first pass ends, then one a second.
    EXPECT_LT(std::stoi(field(s.run, "accel", "ACCEL", "samples")), 60);
    EXPECT_EQ(s.lcd.line(2), "Z: -256         ") << "a change shows within a second and a pass";
}

// The pass's sleep-mode read refused (at 560 ms the second pass is writing Z, and the next frame
// is that read): nothing is written back, so the chip goes on measuring and the next pass puts it
// to sleep as before. Written back as 0x07, the byte would have cleared the measure bit for good.
TEST(Adxl345ReadDemo, ARefusedReadOfThePowerControlLeavesTheChipMeasuring) {
    const Screen s = run_on_display("adxl345_read_demo", "6s", {"0ms ACCEL g 0 0 1", "560ms I2C2 nack 2", "3000ms ACCEL g 0 0 -1"});
    EXPECT_EQ(field(s.run, "i2c", "I2C2", "refused"), "1");
    EXPECT_EQ(field(s.run, "accel", "ACCEL", "power_ctl"), "0x0F");
    EXPECT_EQ(field(s.run, "accel", "ACCEL", "rate"), "1");
    EXPECT_EQ(s.lcd.line(2), "Z: -256         ");
}

TEST(Hmc5883FieldDemo, ShowsTheThreeFieldsInMilligaussWithEveryDigitOnTheLine) {
    const struct {
        const char* gauss;
        const char *line1, *line2;
    } cases[] = {{"0 0 0", "X:     0 Y:    0", "Z:     0        "},
                 {"0.5 -0.25 1.2", "X:   501 Y: -251", "Z:  1203        "},
                 {"-1.8 -1.8 0.1", "X: -1805 Y:-1805", "Z:   100        "},
                 {"2 0.001 -2", "X: -3768 Y:    0", "Z: -3768        "}};  // beyond ±1.88 G: overflow
    for (auto c : cases) {
        const Screen s = run_on_display("hmc5883_field_demo", "1.5s", {std::string("0ms MAG gauss ") + c.gauss});
        EXPECT_EQ(s.lcd.line(1), c.line1) << c.gauss;
        EXPECT_EQ(s.lcd.line(2), c.line2) << c.gauss;
        EXPECT_EQ(s.lcd.line(3), std::string(16, ' ')) << c.gauss;
        EXPECT_EQ(field(s.run, "magnetometer", "MAG", "cra"), "0x78") << "8 samples an output at 75 Hz";
        EXPECT_EQ(field(s.run, "magnetometer", "MAG", "crb"), "0x20") << "gain code 1";
        EXPECT_EQ(field(s.run, "magnetometer", "MAG", "mode"), "0x00") << "continuous";
    }
}

}  // namespace
