// The I2C and SPI master and slave examples, each on its board against a scripted peer on the
// other end of the bus: the masters send the code of a single held button, the slaves show
// what they receive on RB0-RB3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "led_number.h"
#include "sim/image_run.h"

namespace {

using test::leds_as_number;

// The buttons of both masters, with their codes.
struct Button {
    const char* name;
    int code;
};
const Button buttons[] = {{"S1", 1}, {"S2", 2}, {"S3", 4}, {"S4", 8}};

// S1 to S4 held one after the other, 2 ms each, 2 ms apart, from 2 ms on; then S1 and S3
// together, and nothing at all.
std::vector<std::string> one_button_after_the_other() {
    std::vector<std::string> script;
    for (int i = 0; i < 4; ++i) {
        script.push_back(std::to_string(2 + 4 * i) + "ms " + buttons[i].name + " press");
        script.push_back(std::to_string(4 + 4 * i) + "ms " + buttons[i].name + " release");
    }
    script.insert(script.end(), {"18ms S1 press", "18ms S3 press", "20ms S1 release", "20ms S3 release"});
    return script;
}

double seconds(const std::string& field) { return std::stod(field); }

// The runs a recording slave reported after one_button_after_the_other: one per button held
// alone, each from inside the time the button was held to its release (give or take `slack`,
// the transfer under way at the release). `first` and `last` are the fields of the two times.
std::vector<std::vector<std::string>> one_run_per_button(const sim::ImageRun& run, const std::string& kind,
                                                         std::size_t fields, std::size_t first, std::size_t last,
                                                         double slack) {
    const auto runs = run.lines(kind, "SLAVE");
    EXPECT_EQ(runs.size(), 4u) << "none for no button or two\n" << run.text;
    for (std::size_t i = 0; i < runs.size() && i < 4; ++i) {
        const double from = 0.002 + 0.004 * static_cast<double>(i);
        EXPECT_EQ(runs[i].size(), fields) << run.text;
        if (runs[i].size() != fields) continue;
        EXPECT_GT(seconds(runs[i][first]), from) << buttons[i].name;
        EXPECT_LT(seconds(runs[i][last]), from + 0.002 + slack) << buttons[i].name << ": stops once the button is let go";
    }
    return runs;
}

// "i2c-slave SLAVE frames <n> first <s> last <s> bytes A6 04"
TEST(I2cMasterDemo, SendsTheCodeOfEachSingleButtonAndNothingForNoneOrTwo) {
    const sim::ImageRun run = sim::run_image("i2c_master_demo", {.time = "24ms", .script = one_button_after_the_other()});
    ASSERT_EQ(run.ended, "time budget") << run.text;
    const auto runs = one_run_per_button(run, "i2c-slave", 11, 5, 7, 0.0003);
    ASSERT_EQ(runs.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        char code[3];
        std::snprintf(code, sizeof code, "%02X", buttons[i].code);
        EXPECT_EQ(runs[i].at(9) + " " + runs[i].at(10), std::string("A6 ") + code) << buttons[i].name;
        // One transaction per pass as fast as the bus allows: about 200 us each at the divider 96.
        EXPECT_GE(std::stoi(runs[i].at(3)), 8) << buttons[i].name;
    }
    EXPECT_EQ(run.lines("i2c", "I2C1").at(0).at(9), "0") << "no collisions";
}

TEST(I2cMasterDemo, WithoutASlaveTheDataByteIsNeverSent) {
    const sim::ImageRun run = sim::run_image("i2c_master_demo", {.time = "4ms", .script = {"1ms I2C1 absent 0x53", "1ms S2 press"}});
    const auto bus = run.lines("i2c", "I2C1").at(0);  // i2c I2C1 frames <n> bytes <n> refused <n> ...
    const int frames = std::stoi(bus.at(3)), bytes = std::stoi(bus.at(5)), refused = std::stoi(bus.at(7));
    ASSERT_GT(frames, 5) << run.text;
    EXPECT_EQ(bytes, refused) << run.text;
    EXPECT_LE(frames - bytes, 1) << "one refused address byte per frame (the run may end inside the last), no data byte";
    EXPECT_TRUE(run.lines("i2c-slave", "SLAVE").empty());
}

// "spi-slave SLAVE bytes <n> value 08 mode 1 sck <Hz> first <s> last <s>"
TEST(SpiMasterDemo, SendsTheCodeOfEachSingleButtonInMode1AtASixthOfTheClock) {
    const sim::ImageRun run = sim::run_image("spi_master_demo", {.time = "24ms", .script = one_button_after_the_other()});
    ASSERT_EQ(run.ended, "time budget") << run.text;
    const auto runs = one_run_per_button(run, "spi-slave", 14, 11, 13, 0.00001);
    ASSERT_EQ(runs.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::stoi(runs[i].at(5), nullptr, 16), buttons[i].code) << buttons[i].name;
        EXPECT_EQ(runs[i].at(7), "1") << "mode";
        EXPECT_EQ(runs[i].at(9), "3333333") << "SCK at 20 MHz / 6";
        EXPECT_GT(std::stoi(runs[i].at(3)), 300) << "byte after byte while held";
    }
}

TEST(I2cSlaveDemo, ShowsEachDataByteAddressedToItOnRB0ToRB3) {
    const sim::ImageRun run = sim::run_image(
        "i2c_slave_demo", {.time = "12ms",
                           .script = {"1ms MASTER write A6 01", "3ms MASTER write A6 02", "5ms MASTER write A6 04",
                                      "7ms MASTER write A6 08", "9ms MASTER write A4 03", "10ms MASTER write A8 05"}});
    ASSERT_EQ(run.ended, "time budget") << run.text;
    EXPECT_EQ(leds_as_number(run, 0.0009), 0);
    EXPECT_EQ(leds_as_number(run, 0.0029), 1);
    EXPECT_EQ(leds_as_number(run, 0.0049), 2);
    EXPECT_EQ(leds_as_number(run, 0.0069), 4);
    EXPECT_EQ(leds_as_number(run, 0.0119), 8) << "bytes for other addresses change nothing";
    const auto sent = run.lines("i2c-master", "MASTER");  // i2c-master MASTER at <s> S A6+ 01+ P
    ASSERT_EQ(sent.size(), 6u) << run.text;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sent[i][5] + sent[i][6] + sent[i][7], "A6+0" + std::to_string(1 << i) + "+P") << run.text;
    EXPECT_EQ(sent[4][5] + sent[4][6], "A4-P") << "the hardware refuses an address that is not its own";
    EXPECT_EQ(sent[5][5] + sent[5][6], "A8-P");
}

// The example reads one data byte a frame and never clears I2COV. A third byte finds the second
// unread and is lost (I2COV set); from then on each byte still reaches I2C1RCV but is refused,
// so the next frame ends at its address, and the example takes that address for the data.
TEST(I2cSlaveDemo, AfterAnOverflowBytesStillArriveButAreRefused) {
    const sim::ImageRun run = sim::run_image(
        "i2c_slave_demo", {.time = "6ms", .script = {"1ms MASTER write A6 01 02 03", "3ms MASTER write A6 04", "5ms MASTER write A6 08"}});
    ASSERT_EQ(run.ended, "time budget") << run.text;
    EXPECT_EQ(leds_as_number(run, 0.0029), 1);
    EXPECT_EQ(leds_as_number(run, 0.0039), 0xA6 & 0xF) << "the refused address byte was received";
    EXPECT_EQ(leds_as_number(run, 0.0059), 0xA6 & 0xF);
    const auto sent = run.lines("i2c-master", "MASTER");
    ASSERT_EQ(sent.size(), 3u) << run.text;
    EXPECT_EQ(sent[0][5] + sent[0][6] + sent[0][7] + sent[0][8] + sent[0][9], "A6+01+02+03-P");
    EXPECT_EQ(sent[1][5] + sent[1][6], "A6-P");
    EXPECT_EQ(sent[2][5] + sent[2][6], "A6-P");
}

TEST(SpiSlaveDemo, ShowsEachByteOnRB0ToRB3AndAnswersZeros) {
    const sim::ImageRun run = sim::run_image(
        "spi_slave_demo", {.time = "6ms",
                           .script = {"1ms MASTER send 01", "2ms MASTER send 02", "3ms MASTER send 04",
                                      "4ms MASTER send 08 08 08"}});
    ASSERT_EQ(run.ended, "time budget") << run.text;
    EXPECT_EQ(leds_as_number(run, 0.0009), 0);
    EXPECT_EQ(leds_as_number(run, 0.0019), 1);
    EXPECT_EQ(leds_as_number(run, 0.0029), 2);
    EXPECT_EQ(leds_as_number(run, 0.0039), 4);
    EXPECT_EQ(leds_as_number(run, 0.0059), 8);
    const auto exchanged = run.lines("spi-master", "MASTER");  // spi-master MASTER at <s> sent 04 got 00 mode 1 slave-mode 1
    ASSERT_EQ(exchanged.size(), 6u) << run.text;
    for (const auto& e : exchanged) {
        EXPECT_EQ(e.at(7), "00") << "the slave's filler";
        EXPECT_EQ(e.at(11), "1") << "the slave runs in the master's mode";
    }
}

}  // namespace
