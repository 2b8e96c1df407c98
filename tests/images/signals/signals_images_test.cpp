// The signal and LED-string examples on their boards: what the AD9833 and the MCP4822 were sent
// and put out, and the frames the WS2812B strings showed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/image_run.h"

namespace {

using Fields = std::vector<std::string>;

// The fields of the one report line "<kind> <part> <what> ...".
Fields line(const sim::ImageRun& run, const std::string& kind, const std::string& part, const std::string& what) {
    // An empty result means no such line. The checks here are EXPECT, since ASSERT cannot be used
    // in a function that returns a value, so the caller goes on with whatever comes back: the last
    // match if there are several, or no fields at all.
    Fields found;
    for (const Fields& r : run.lines(kind, part))
        if (r.size() > 2 && r[2] == what) {
            EXPECT_TRUE(found.empty()) << "two '" << what << "' lines\n" << run.text;
            found = r;
        }
    EXPECT_FALSE(found.empty()) << "no '" << kind << " " << part << " " << what << "' line\n" << run.text;
    return found;
}

// A start at or past the end gives an empty list, so a short or missing report line fails the
// caller's comparison instead of being read out of bounds.
Fields tail(const Fields& fields, std::size_t from) {
    return from < fields.size() ? Fields(fields.begin() + static_cast<std::ptrdiff_t>(from), fields.end()) : Fields{};
}

// "leds <name> frame <i> at <s> written <n> <RRGGBB>..."
struct Frame {
    double at;
    // Count of LEDs the frame sent data for. It can be smaller than the number of colours, which
    // cover the whole string.
    std::size_t written;
    Fields colours;
};
// Splitting the line above on spaces puts the time in field 5, the count in field 7 and the
// colours from field 8 on.
std::vector<Frame> frames(const sim::ImageRun& run, const std::string& part) {
    std::vector<Frame> found;
    for (const Fields& r : run.lines("leds", part))
        if (r.size() > 7 && r[2] == "frame") found.push_back({std::stod(r[5]), std::stoul(r[7]), tail(r, 8)});
    return found;
}

// The default 99 lies outside the 12 LEDs and means all of them: string_of("FF0000") is twelve
// reds, string_of("FF0000", 3) a red at index 3 among eleven dark ones.
Fields string_of(const std::string& colour, std::size_t lit_at = 99) {
    Fields colours(12, "000000");
    for (std::size_t i = 0; i < colours.size(); ++i)
        if (lit_at == 99 || i == lit_at) colours[i] = colour;
    return colours;
}

TEST(DdsSineDemo, SendsTheStartUpWordsASineAnd1500000HzAndThenNothing) {
    const sim::ImageRun run = sim::run_image("dds_sine_demo", {.time = "20ms", .script = {}});
    ASSERT_EQ(run.ended, "idle") << run.text;
    // The last two words carry the frequency word 0xF4E750 in 14-bit halves, low half first, each
    // with 0x4000 set to address FREQ0: 0x2750 becomes 6750 and 0x3D3 becomes 43D3.
    EXPECT_EQ(tail(line(run, "dds", "DDS", "sent"), 3),
              (Fields{"0100", "2000", "4000", "4000", "2000", "8000", "8000", "C000", "E000", "2000", "2000", "2000",
                      "2000", "2000", "6750", "43D3"}));
    const Fields output = line(run, "dds", "DDS", "output");
    ASSERT_EQ(output.size(), 11u);
    EXPECT_EQ(output[3], "sine");
    EXPECT_NEAR(std::stod(output[5]), 1494773, 1) << "frequency word 0xF4E750 at 25 MHz";
    EXPECT_EQ(tail(output, 9), (Fields{"FREQ0", "PHASE0"}));
    EXPECT_EQ(line(run, "dds", "DDS", "chip").at(9), "0") << "no faults\n" << run.text;
}

TEST(DacReferenceDemo, Gives1Point8VoltsOnOutputAAndLeavesBShutDown) {
    const sim::ImageRun run = sim::run_image("dac_reference_demo", {.time = "20ms", .script = {}});
    ASSERT_EQ(run.ended, "idle") << run.text;
    // The first two words leave A and B shut down. In 1708 the leading 1 selects A, active, with
    // gain 2, and 0x708 is 1800: at 1 mV a count that gives 1.8 V.
    EXPECT_EQ(tail(line(run, "dac", "DAC", "sent"), 3), (Fields{"0000", "8000", "1708"}));
    const Fields chip = line(run, "dac", "DAC", "chip");  // ... commands 3 latches 3 ldac_low_us <min> <max> faults 0
    ASSERT_EQ(chip.size(), 13u);
    EXPECT_EQ(chip[7], "3") << "each command latched";
    EXPECT_GE(std::stod(chip[9]), 1000.0) << "1 ms latch pulses";
    EXPECT_EQ(chip[12], "0") << run.text;
    EXPECT_EQ(tail(line(run, "dac", "DAC", "A"), 3), (Fields{"1.8000", "V", "value", "1800", "gain", "2"}));
    EXPECT_EQ(line(run, "dac", "DAC", "B").at(3), "off");
}

TEST(LedRingDemo, ARedDotRunsOnceAroundTheRingAndStartsAgain) {
    // Thirteen steps of about 32 ms need some 416 ms. The thirteenth shows the dot back on LED 0.
    const sim::ImageRun run = sim::run_image("led_ring_demo", {.time = "450ms", .script = {}});
    ASSERT_EQ(run.ended, "time budget") << run.text;
    const std::vector<Frame> f = frames(run, "RING");
    // The first frame clears the ring; then each step shows the dot and clears the ring again.
    ASSERT_GE(f.size(), 1u + 2 * 13) << run.text;
    EXPECT_EQ(f[0].colours, string_of("000000"));
    for (std::size_t step = 0; step < 13; ++step) {
        const Frame& dot = f[1 + 2 * step];
        const Frame& dark = f[2 + 2 * step];
        const std::size_t led = step % 12;
        // LEDs after the dot get no data in this frame. They are dark because the frame before
        // cleared them.
        EXPECT_EQ(dot.colours, string_of("FF0000", led)) << "step " << step;
        EXPECT_EQ(dot.written, led + 1) << "the dark LEDs before the dot, then the dot";
        EXPECT_EQ(dark.colours, string_of("000000")) << "step " << step;
        EXPECT_NEAR(dark.at - dot.at, 0.0313, 0.0005) << "shown for 30 ms, then the 1 ms latch wait";
        if (step > 0) {
            // Index 2 * step - 1 is the previous step's dot: for step 1 that is f[1].
            EXPECT_NEAR(dot.at - f[2 * step - 1].at, 0.032, 0.001) << "about 32 ms a step";
        }
    }
    EXPECT_EQ(line(run, "leds", "RING", "chip").at(13), "0") << "no bit out of tolerance\n" << run.text;
}

TEST(LedStripBlinkDemo, ShowsRedGreenBlueAndWhiteOneSecondEachWithNothingDarkBetween) {
    const sim::ImageRun run = sim::run_image("led_strip_blink_demo", {.time = "4.5s", .script = {}});
    ASSERT_EQ(run.ended, "time budget") << run.text;
    const std::vector<Frame> f = frames(run, "STRIP");
    const char* const colours[] = {"FF0000", "00FF00", "0000FF", "FFFFFF", "FF0000"};
    // Frames come about 1 s apart, so 4.5 s holds exactly five. The fifth shows the return to red,
    // and a dark frame in between would raise the count.
    ASSERT_EQ(f.size(), 5u) << run.text;
    for (std::size_t i = 0; i < f.size(); ++i) {
        EXPECT_EQ(f[i].colours, string_of(colours[i])) << "frame " << i;
        EXPECT_EQ(f[i].written, 12u);
        if (i > 0) {
            EXPECT_NEAR(f[i].at - f[i - 1].at, 1.0014, 0.0005) << "1 s shown, 1 ms latch wait, the data";
        }
    }
    const Fields timing = line(run, "leds", "STRIP", "timing");
    // The high times are counted instructions on both backends; the low time between bits is the
    // driver's loop, which the host build charges by register accesses and the chip by instructions.
    const Fields low = sim::on_chip() ? Fields{"data_low_us", "1.050", "2.150"} : Fields{"data_low_us", "0.800", "1.000"};
    // The two numbers after each name are compared as text, so every digit printed has to match.
    EXPECT_EQ(tail(timing, 3), (Fields{"zero_high_us", "0.400", "0.400", "one_high_us", "0.700", "0.700", low[0], low[1], low[2]}));
    EXPECT_EQ(line(run, "leds", "STRIP", "chip").at(13), "0") << run.text;
}

}  // namespace
