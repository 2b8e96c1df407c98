// The pressure sensor examples on their boards: the readings as the display or the terminal
// shows them, the chip's settings the programs make, the identity with the chip present and
// absent, and the LEDs of bme280_pressure_demo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_screen.h"

namespace {

using test::report_field;
using test::run_on_display;
using Shown = test::Screen;

struct Screen {
    const char *celsius, *pascal;
    const char *line1, *line2;
};

// The first pass (at 0.8 s the chip has measured once) and a later one show the same: each
// pressure is compensated with the temperature of its own measurement, read before it.
void expect_screens(const std::string& image, const std::vector<Screen>& cases) {
    for (const Screen& c : cases) {
        for (const char* time : {"0.8s", "3s"}) {
            const Shown shown = run_on_display(image, time, {std::string("0ms BMP280 celsius ") + c.celsius, std::string("0ms BMP280 pascal ") + c.pascal});
            if (std::string(time) == "0.8s") {
                EXPECT_EQ(report_field(shown.run, "pressure", "BMP280", "measurements"), "1") << image;
            }
            EXPECT_EQ(shown.lcd.line(1), c.line1) << c.celsius << " °C " << c.pascal << " Pa at " << time;
            EXPECT_EQ(shown.lcd.line(2), c.line2) << c.celsius << " °C " << c.pascal << " Pa at " << time;
            EXPECT_EQ(shown.lcd.line(3), "Device : BMP280 ") << time;
        }
    }
}

// ---- bmp280_filtered_demo ----------------------------------------------------------------------

// Six digits of Pa (two places, then four with their zeros), the temperature with two decimals.
// The driver drops the fraction of a Pa: the pressures set lie half a Pa above the value shown.
TEST(Bmp280FilteredDemo, ShowsPascalsAndHundredthsOfADegree) {
    expect_screens("bmp280_filtered_demo", {
                                               {"25.08", "100653.5", "P: 100653 Pa    ", "T: 25.08 °C     "},
                                               {"22.5", "101325.5", "P: 101325 Pa    ", "T: 22.50 °C     "},
                                               {"5.08", "90000.5", "P:  90000 Pa    ", "T:  5.08 °C     "},
                                               {"0.07", "101325.5", "P: 101325 Pa    ", "T:  0.07 °C     "},
                                               {"-6.33", "101325.5", "P: 101325 Pa    ", "T: -6.33 °C     "},
                                               {"-0.5", "101325.5", "P: 101325 Pa    ", "T: -0.50 °C     "},
                                           });
}

TEST(Bmp280FilteredDemo, LetsTheChipMeasureByItselfWithX16AndTheFilter) {
    const Shown shown = run_on_display("bmp280_filtered_demo", "5s");
    for (auto [key, value] : {std::pair{"mode", "normal"}, {"osrs_t", "x16"}, {"osrs_p", "x16"}, {"filter", "16"}, {"standby", "1000ms"}})
        EXPECT_EQ(report_field(shown.run, "pressure", "BMP280", key), value) << key;
    // 77.5 ms of measurement and 1 s of standby
    EXPECT_EQ(report_field(shown.run, "pressure", "BMP280", "measurements"), "5");
}

// ---- bmp280_read_demo --------------------------------------------------------------------------

TEST(Bmp280ReadDemo, ShowsWholeKilopascalsAndDegrees) {
    expect_screens("bmp280_read_demo", {
                                           {"25.08", "100653.5", "P: 100 kPa      ", "T: 25 °C        "},
                                           {"22.5", "98765.5", "P:  98 kPa      ", "T: 22 °C        "},
                                           {"-6.33", "101325.5", "P: 101 kPa      ", "T: -6 °C        "},
                                       });
}

// One forced measurement a pass, at the x8 of the initialisation; the chip sleeps in between.
TEST(Bmp280ReadDemo, TriggersOneMeasurementAPass) {
    const Shown shown = run_on_display("bmp280_read_demo", "3s");
    EXPECT_EQ(report_field(shown.run, "pressure", "BMP280", "mode"), "sleep");
    EXPECT_EQ(report_field(shown.run, "pressure", "BMP280", "osrs_t"), "x8");
    EXPECT_EQ(report_field(shown.run, "pressure", "BMP280", "osrs_p"), "x8");
    const int measurements = std::stoi(report_field(shown.run, "pressure", "BMP280", "measurements"));
    EXPECT_GE(measurements, 4);
    EXPECT_LE(measurements, 5);
}

// A refused read in a pass (at 0.6 s the next pass's first: the trigger's read of ctrl_meas in
// bmp280_read_demo, the conversion poll in bmp280_filtered_demo) costs that pass at most: the
// passes after it show the chip's values again.
TEST(Bmp280Demos, RecoverFromARefusedReadInAPass) {
    const struct {
        const char *image, *line1, *line2;
    } cases[] = {
        {"bmp280_read_demo", "P: 100 kPa      ", "T: 25 °C        "},
        {"bmp280_filtered_demo", "P: 100653 Pa    ", "T: 25.08 °C     "},
    };
    for (const auto& c : cases) {
        const Shown shown = run_on_display(c.image, "3s", {"0s BMP280 raw 519888 415148", "0.6s I2C2 nack 1"});
        EXPECT_EQ(report_field(shown.run, "i2c", "I2C2", "refused"), "1") << c.image << ": the one read refused";
        EXPECT_EQ(shown.lcd.line(1), c.line1) << c.image;
        EXPECT_EQ(shown.lcd.line(2), c.line2) << c.image;
        EXPECT_EQ(shown.lcd.line(3), "Device : BMP280 ") << c.image;
    }
}

TEST(Bmp280Demos, WithoutTheChipShowUnkown) {
    for (const char* image : {"bmp280_filtered_demo", "bmp280_read_demo"}) {
        const Shown shown = run_on_display(image, "2s", {"0ms I2C2 absent 0x76"});
        EXPECT_EQ(shown.lcd.line(3), "Device : Unkown ") << image;
    }
}

// ---- bme280_pressure_demo ----------------------------------------------------------------------

// What a pass sends: a backspace, three value lines each ended by two carriage returns, and the
// identity without an end of line.
std::string pass_text(const std::string& celsius, const std::string& kpa, const std::string& percent, const std::string& device) {
    return "\x08Temperature: " + celsius + " C\r\rPressure: " + kpa + " kPa\r\rHumidity: " + percent + " %\r\rDevice : " + device;
}

TEST(Bme280PressureDemo, SendsTemperaturePressureAndHumidityWithTwoDecimals) {
    const struct {
        const char *celsius, *pascal, *percent;
        std::string pass;
    } cases[] = {
        {"22.5", "101325.5", "45", pass_text("22.50", "101.32", "45.00", "BME280")},
        // The text truncates: -633 / 100 is -6.3299999 in single precision; 80.5 % reads as
        // 82431 / 1024 %RH, 80.4990.
        {"-6.33", "98765.5", "80.5", pass_text("-6.32", "98.76", "80.49", "BME280")},
        {"35", "110000.5", "0", pass_text("35.00", "110.00", "0.00", "BME280")},
        {"0", "90000.5", "100", pass_text("0.00", "90.00", "100.00", "BME280")},
    };
    for (const auto& c : cases) {
        const sim::ImageRun run = test::run_for("bme280_pressure_demo", "2.5s",
                                {std::string("0ms BME280 celsius ") + c.celsius, std::string("0ms BME280 pascal ") + c.pascal,
                                 std::string("0ms BME280 humidity ") + c.percent});
        EXPECT_EQ(test::terminal_text(run), c.pass + c.pass + c.pass) << c.celsius << " " << c.pascal << " " << c.percent;
    }
}

// The program resets the chip straight after power-on, inside its 2 ms start-up: a part that
// refuses its address then and one that answers both give the right first pass.
TEST(Bme280PressureDemo, StartsRightOnEitherKindOfPart) {
    for (const char* kind : {"silent", "answering"}) {
        const sim::ImageRun run = test::run_for("bme280_pressure_demo", "1s",
                                {std::string("0ms BME280 start-up ") + kind, "0ms BME280 celsius 22.5",
                                 "0ms BME280 pascal 101325.5", "0ms BME280 humidity 45"});
        EXPECT_EQ(test::terminal_text(run), pass_text("22.50", "101.32", "45.00", "BME280")) << kind;
        EXPECT_EQ(report_field(run, "i2c", "I2C1", "refused"), std::string(kind) == "silent" ? "1" : "0")
            << kind << ": the reset refused or taken";
    }
}

// RC8 lights once the identity has been read right and stays lit; RC9 changes every pass, about
// 720 ms apart (the delays count 20 MHz on a 16 MHz clock: 625 ms, a measurement of 41 ms and
// 60 ms of text at 19200 baud).
TEST(Bme280PressureDemo, LedsShowTheIdentityAndEachPass) {
    const sim::ImageRun run = test::run_for("bme280_pressure_demo", "4s");
    const auto rc8 = run.led("LED1");
    ASSERT_EQ(rc8.size(), 2u) << run.text;
    EXPECT_TRUE(rc8[1].lit);
    const auto rc9 = run.led("LED2");
    ASSERT_EQ(rc9.size(), 6u) << run.text;
    for (std::size_t i = 1; i < rc9.size(); ++i) EXPECT_EQ(rc9[i].lit, i % 2 == 1);
    for (std::size_t i = 2; i < rc9.size(); ++i) EXPECT_NEAR(rc9[i].seconds - rc9[i - 1].seconds, 0.72, 0.01);
}

// A refused read in a pass, the trigger's read of ctrl_meas as RC9 marks the end of the pass
// before, costs that pass at most: the passes after it send the chip's values again.
TEST(Bme280PressureDemo, RecoversFromARefusedReadInAPass) {
    const std::vector<std::string> room = {"0ms BME280 celsius 22.5", "0ms BME280 pascal 101325.5", "0ms BME280 humidity 45"};
    const sim::ImageRun clean = test::run_for("bme280_pressure_demo", "2s", room);
    const auto rc9 = clean.led("LED2");
    ASSERT_GE(rc9.size(), 3u);
    std::vector<std::string> script = room;
    script.push_back(std::to_string(rc9[2].at) + "cyc I2C1 nack 1");  // the end of the second pass
    const sim::ImageRun run = test::run_for("bme280_pressure_demo", "4s", script);
    EXPECT_EQ(std::stoi(report_field(run, "i2c", "I2C1", "refused")),
              std::stoi(report_field(clean, "i2c", "I2C1", "refused")) + 1)
        << "one read more refused";
    // Each pass begins with its backspace.
    const std::string text = test::terminal_text(run);
    std::vector<std::string> passes;
    for (std::size_t at = text.find('\x08'); at != std::string::npos;) {
        const std::size_t next = text.find('\x08', at + 1);
        passes.push_back(text.substr(at, next - at));
        at = next;
    }
    ASSERT_GE(passes.size(), 5u) << text;
    for (std::size_t i : {3, 4}) EXPECT_EQ(passes[i], pass_text("22.50", "101.32", "45.00", "BME280")) << "pass " << i + 1;
}

TEST(Bme280PressureDemo, WithoutTheChipSendsUnknownAndKeepsRc8Dark) {
    const sim::ImageRun run = test::run_for("bme280_pressure_demo", "2s", {"0ms I2C1 absent 0x76"});
    const std::string text = test::terminal_text(run);
    EXPECT_NE(text.find("Device : Unknown\x08"), std::string::npos) << text;
    EXPECT_EQ(text.find("BME280"), std::string::npos);
    for (const sim::LedChange& change : run.led("LED1")) EXPECT_FALSE(change.lit);
}

}  // namespace
