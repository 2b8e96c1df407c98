// The touch driver against the touch-panel model: the plate drive on the pins, press detection
// and raw positions through the ADC, the calibration arithmetic, the calibration screens with
// scripted presses, and the buzzer of the edition it is built with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "display_utilities.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_spi.h"
#include "sim/adc.h"
#include "sim/board.h"
#include "sim/devices/touch_panel.h"
#include "touch.h"

// The drawing calls of the calibration screens, as text.
static std::vector<std::string> drawn;
// These three definitions stand in for the drawing layer that the fake header declares, so the
// driver links against them. Each call appends one line to `drawn`, which therefore keeps the
// calls in the order they were made.
void Display_clear(__u_int8 filling_color) { drawn.push_back("clear " + std::to_string(filling_color)); }
void Display_write_char(__u_int8 x, __u_int8 y, __u_int8 c) {
    // The position is spelt out in digits, but the character code is turned back into its glyph:
    // code 43 is recorded as "+", not as "43".
    drawn.push_back("char " + std::to_string(x) + " " + std::to_string(y) + " " + std::string(1, static_cast<char>(c)));
}
void Display_write_message(__u_int8 x, __u_int8 y, const char* text) {
    drawn.push_back("message " + std::to_string(x) + " " + std::to_string(y) + " " + text);
}

namespace {

// Analog inputs of the two sensing pins: RC1 is AN7 and senses while the Y plate is driven, RC2 is
// AN8 and senses while the X plate is driven.
constexpr int AN7 = 7, AN8 = 8;

// The tolerance is inclusive, so 0 demands the exact pixel on both axes.
void expect_near(const point& p, double x, double y, double tolerance, const std::string& what) {
    EXPECT_NEAR(p.X, x, tolerance) << what;
    EXPECT_NEAR(p.Y, y, tolerance) << what;
}
std::string press_at(double x, double y) { return "press at " + std::to_string(x) + ", " + std::to_string(y); }

// Fixture with a fresh board, panel and buzzer for each test. `Touch_average`, the calibration and
// `drawn` are globals that outlive a test, so `SetUp` restores the first and empties the last. A
// test that depends on a calibration has to load its own.
class TouchDriver : public ::testing::Test {
protected:
    void SetUp() override {
        board.set_time_budget(chip.cycles(30.0));  // a wait that never ends fails the test
        // Must agree with the board's 16'000'000, or the delays, and with them the beep lengths
        // measured below, would be scaled wrongly.
        delay_set_quartz(16);
        drawn.clear();
        // Set again for each test because the averaging test leaves 300 behind.
        Touch_average = 16;
        Touch_initialize(128, 64);
    }
    // Conversions of each input since the call before.
    std::map<int, int> conversions_since(std::size_t& seen) const {
        // `seen` is advanced to the end of the conversion log, so consecutive calls count separate
        // stretches. An input that was not converted has no entry at all, hence comparing the
        // whole map also shows that no other channel was used.
        std::map<int, int> n;
        const auto& all = chip.get<sim::Adc>().conversions();
        for (; seen < all.size(); ++seen) n[all[seen].channel] += 1;
        return n;
    }

    // The board comes first because the members below are initialised from it, in the order of
    // their declaration.
    sim::Board board{sim::Part::PIC32MX150F128D, 16'000'000};
    sim::Chip& chip = board.chip();
    sim::TouchPanel& panel = board.add<sim::TouchPanel>("TOUCH");
    sim::Buzzer& buzzer = board.add<sim::Buzzer>("BUZZER", sim::pin("RA10"));
};

// Writes to the direction, latch and pull-up registers, with the bits each one changed.
class PinWrites {
public:
    // The current register values are read before the hook is installed, so the first write to
    // each register already has something to be compared with. The hook captures `this`: the
    // object has to stay where it was built.
    explicit PinWrites(sim::Chip& chip) : chip_(chip) {
        for (const auto& [name, address] : registers) last_[address] = chip.peek(address);
        chip.on_access = [this](const sim::Chip::Access& a) {
            // `last_` holds exactly the registers in the table, so looking up the address also
            // filters out writes to anything else.
            if (a.kind != sim::Chip::Access::Kind::write || !last_.count(a.address)) return;
            std::string line = registers_by_address().at(a.address);
            // Exclusive-or marks the port bits that differ from the last value. TRISB going from
            // 0xFFFF to 0xFF7F gives 0x0080 and the line "TRISB 7=0"; writing the same value again
            // gives "TRISB -", so redundant writes still count in the order.
            const std::uint32_t changed = (a.value ^ last_[a.address]) & 0xFFFF;
            if (!changed) line += " -";
            for (int bit = 0; bit < 16; ++bit)
                if ((changed >> bit) & 1u) line += " " + std::to_string(bit) + "=" + std::to_string((a.value >> bit) & 1u);
            last_[a.address] = a.value;
            lines.push_back(line);
        };
    }
    // Detaches the hook, which would otherwise go on using a destroyed object.
    ~PinWrites() { chip_.on_access = nullptr; }
    std::vector<std::string> lines;

private:
    static constexpr std::pair<const char*, std::uint32_t> registers[] = {
        {"TRISA", 0xBF886010}, {"LATA", 0xBF886030}, {"CNPUA", 0xBF886050}, {"TRISB", 0xBF886110},
        {"LATB", 0xBF886130},  {"CNPUB", 0xBF886150}, {"TRISC", 0xBF886210}, {"LATC", 0xBF886230},
        {"CNPUC", 0xBF886250}};
    static std::map<std::uint32_t, std::string> registers_by_address() {
        std::map<std::uint32_t, std::string> m;
        for (const auto& [name, address] : registers) m[address] = name;
        return m;
    }
    sim::Chip& chip_;
    std::map<std::uint32_t, std::uint32_t> last_;
};

TEST_F(TouchDriver, DrivesEachPlateInTheDocumentedOrderAndResetsToInputs) {
    panel.press(64, 32);
    PinWrites writes(chip);
    Touch_measure_raw(1);
    Touch_reset_pins();
    // The whole list is compared, so an extra, missing or swapped write fails. A "-" marks a bit
    // that already had its level: `TRISC -` in the X drive is RC2, which was an input before.
    const std::vector<std::string> expected = {
        // X drive: pull-ups RC1 then RC2, directions RB7 RC1 RC2 RB4, latches RB7 then RC1
        "CNPUC -", "CNPUC 2=1", "TRISB 7=0", "TRISC 1=0", "TRISC -", "TRISB -", "LATB -", "LATC 1=1",
        // Y drive: latches RC2 then RB4
        "CNPUC 1=1", "CNPUC 2=0", "TRISB 7=1", "TRISC 1=1", "TRISC 2=0", "TRISB 4=0", "LATC -", "LATB 4=1",
        // idle: RB4, RC2, RB7, RC1
        "TRISB 4=1", "TRISC 2=1", "TRISB -", "TRISC -"};
    EXPECT_EQ(writes.lines, expected);
}

TEST_F(TouchDriver, ReadsThePlateGradientsAtTheScreenEdges) {
    // Raw values are the model's fractions of the supply times 1024: 0.146 gives 150 at the left
    // edge, 0.880 gives 901 at the right. Y rises from the bottom row (0.176, 180) to the top row
    // (0.840, 860), opposite to the screen's row numbers.
    const struct {
        double x, y;
        int raw_x, raw_y;
    } cases[] = {{0, 63, 150, 180}, {127, 0, 901, 860}, {63.5, 31.5, 525, 520}};
    for (auto c : cases) {
        panel.press(c.x, c.y);
        expect_near(Touch_measure_raw(4), c.raw_x, c.raw_y, 3, press_at(c.x, c.y));
    }
}

TEST_F(TouchDriver, PressTestNeedsAFirmContact) {
    EXPECT_EQ(Touch_is_pressed(), 0) << "untouched";
    for (double y : {0.0, 32.0, 63.0}) {
        panel.press(64, y);
        EXPECT_EQ(Touch_is_pressed(), 1) << "firm press on row " << y;
        // Ten times the 50 kOhm pull-up: the pin stays at 10/11 of the supply or above, whatever
        // level the plate has under the finger.
        panel.press(64, y, 500'000);
        EXPECT_EQ(Touch_is_pressed(), 0) << "a 500 kOhm touch on row " << y;
    }
}

TEST_F(TouchDriver, PressTestAveragesTouchAverageSamplesAndSurvivesCountsTheCounterCannotHold) {
    panel.press(64, 32);
    std::size_t seen = chip.get<sim::Adc>().conversions().size();
    // A count of 0 still takes one sample, and 300 is held to 255. Neither may hang the loop or
    // spoil the answer for a firm press.
    const struct {
        __u_int16 average;
        int samples;
    } cases[] = {{16, 16}, {1, 1}, {255, 255}, {0, 1}, {300, 255}};
    for (auto c : cases) {
        Touch_average = c.average;
        EXPECT_EQ(Touch_is_pressed(), 1) << "Touch_average " << c.average;
        EXPECT_EQ(conversions_since(seen), (std::map<int, int>{{AN7, c.samples}})) << "Touch_average " << c.average;
    }
}

TEST_F(TouchDriver, MeasureUntouchedGivesZeroWithoutConvertingX) {
    // With a gain of zero every position would read 0 anyway; a real calibration makes the zeros
    // below come from the missing press.
    Touch_import_calibration({900, 850}, {150, 860}, {905, 180}, {150, 180});
    std::size_t seen = chip.get<sim::Adc>().conversions().size();
    const point p = Touch_measure(4);
    EXPECT_EQ(p.X, 0);
    EXPECT_EQ(p.Y, 0);
    // The 16 conversions are the press test alone, with `Touch_average` at 16.
    EXPECT_EQ(conversions_since(seen), (std::map<int, int>{{AN7, 16}}));
}

TEST(TouchArithmetic, CorrectionMapsTheCornersThroughTheTargetsWithRealGains) {
    // The '+' marks cross at columns 14 and 116 and rows 8 and 60 (3 and 55 counted upwards).
    Touch_import_calibration({900, 850}, {150, 860}, {905, 180}, {1, 2});
    // X gain comes from the two top corners (900 - 150), Y gain from the two right ones (850 -
    // 180). The bottom-left corner takes no part, which is why its odd (1, 2) does no harm.
    EXPECT_FLOAT_EQ(X_coordinate.gain, 750.0f / 102);  // 7.35, not the integer 750 / 127 = 5
    EXPECT_EQ(X_coordinate.offset, 43);                // 150 - 14.5 x 7.35, rounded
    EXPECT_FLOAT_EQ(Y_coordinate.gain, 670.0f / 52);
    EXPECT_EQ(Y_coordinate.offset, 135);               // 180 - 3.5 x 12.88, rounded
    // Each corner's raw reading maps back onto its target.
    EXPECT_EQ(touch::screen_coordinate(150, X_coordinate, 127), 14);
    EXPECT_EQ(touch::screen_coordinate(900, X_coordinate, 127), 116);
    EXPECT_EQ(touch::screen_coordinate(180, Y_coordinate, 63), 3);
    EXPECT_EQ(touch::screen_coordinate(850, Y_coordinate, 63), 55);
    point tr, tl, br, bl;
    Touch_export_calibration(&tr, &tl, &br, &bl);
    EXPECT_EQ((std::vector<int>{tr.X, tr.Y, tl.X, tl.Y, br.X, br.Y, bl.X, bl.Y}),
              (std::vector<int>{900, 850, 150, 860, 905, 180, 1, 2}));
    // Corners the wrong way round give a negative gain and still map onto the targets.
    const calibration mirrored = touch::axis_calibration(900, 150, 14, 116);
    // The offset becomes 900 + 14.5 x 7.35 = 1007, rounded, and (900 - 1007) / -7.35 is again
    // 14.55.
    EXPECT_FLOAT_EQ(mirrored.gain, -750.0f / 102);
    EXPECT_EQ(touch::screen_coordinate(900, mirrored, 127), 14);
    EXPECT_EQ(touch::screen_coordinate(150, mirrored, 127), 116);
}

TEST(TouchArithmetic, ScreenCoordinatesAreClampedToTheAxis) {
    // `limit` is the last index of the axis, and results are held between 0 and `limit` - 1: (1023
    // - 150) / 5 = 174 becomes 126. A gain of zero has to give 0, although the plain division
    // would yield infinity or, on the offset, NaN.
    const struct {
        calibration axis;
        __u_int16 raw, limit, expected;
        const char* what;
    } cases[] = {
        {{5.0f, 150}, 400, 127, 50, "inside"},
        {{10.0f, 180}, 500, 63, 32, "inside, Y"},
        {{5.0f, 150}, 1023, 127, 126, "calibrated X 174: last column kept free"},
        {{2.0f, 100}, 500, 127, 126, "calibrated X 200"},
        {{10.0f, 180}, 810, 63, 62, "calibrated Y 63"},
        {{10.0f, 180}, 809, 63, 62, "calibrated Y 62.9"},
        {{5.0f, 150}, 100, 127, 0, "left of the top-left corner"},
        {{5.0f, 150}, 150, 127, 0, "on the corner"},
        {{0.0f, 0}, 500, 127, 0, "uncalibrated"},
        {{0.0f, 500}, 500, 127, 0, "uncalibrated, on the offset"},
        {{-5.0f, 900}, 400, 127, 100, "mirrored corners"},
        {{-5.0f, 900}, 1000, 127, 0, "mirrored corners, outside"},
    };
    for (auto c : cases)
        EXPECT_EQ(touch::screen_coordinate(c.raw, c.axis, c.limit), c.expected) << c.what;
}

TEST_F(TouchDriver, MeasureMapsAPressToScreenPixelsWithYCountedFromTheTop) {
    // Corners as the model reads them at the targets: columns 14 and 116, rows 8 and 60. A
    // press anywhere maps to its own pixel; the clamps keep column 127 and row 0 free.
    auto raw_x = [](double x) { return static_cast<__u_int16>((0.146 + (0.880 - 0.146) * x / 127) * 1024); };
    // 63 - y turns the row around, because the Y voltage grows towards the top of the screen.
    auto raw_y = [](double y) { return static_cast<__u_int16>((0.176 + (0.840 - 0.176) * (63 - y) / 63) * 1024); };
    Touch_import_calibration({raw_x(116), raw_y(8)}, {raw_x(14), raw_y(8)}, {raw_x(116), raw_y(60)}, {raw_x(14), raw_y(60)});
    // The last but one case hits both clamps: column 127 becomes 126, and row 0, which is 63
    // counted upwards, is held to 62 and comes out as 63 - 62 = 1.
    const struct {
        double x, y;
        int screen_x, screen_y;
    } cases[] = {{64, 32, 64, 32}, {10, 55, 10, 55}, {120, 5, 120, 5}, {100, 50, 100, 50}, {127, 0, 126, 1}, {0, 63, 0, 63}};
    for (auto c : cases) {
        panel.press(c.x, c.y);
        expect_near(Touch_measure(4), c.screen_x, c.screen_y, 1, press_at(c.x, c.y));
    }
}

TEST_F(TouchDriver, RB7FollowsItsLatchAfterSpi1HasMappedSlaveSelectThere) {
    // While the pin carries SS1 its latch no longer reaches the plate, so RC1 alone pulls the
    // whole X plate high and the left edge reads near full scale instead of 150.
    SPI1_open(SPI_master);  // maps SS1 to RB7
    panel.press(0, 63);
    EXPECT_GT(Touch_measure_raw(4).X, 900) << "with SS1 on RB7 the left edge of the X plate is not driven low";
    // Initialising again has to take the pin back from the SPI output; the same press then reads
    // its normal value.
    Touch_initialize(128, 64);
    EXPECT_NEAR(Touch_measure_raw(4).X, 150, 3);
}

TEST_F(TouchDriver, CalibrationDrawsFourPromptsAndStoresTheCornersPressed) {
    // Each screen waits for a press, measures it, then waits for the release.
    board.script("100ms TOUCH press 116 8");
    board.script("300ms TOUCH release");
    board.script("500ms TOUCH press 116 60");
    board.script("700ms TOUCH release");
    board.script("900ms TOUCH press 14 8");
    board.script("1100ms TOUCH release");
    board.script("1300ms TOUCH press 14 60");
    board.script("1500ms TOUCH release");
    Touch_calibrate();
    // The last release is scripted at 1.5 s, so returning earlier would mean the final wait was
    // skipped.
    EXPECT_GT(chip.seconds(chip.now()), 1.5);
    // A "+" drawn at (114, 5) crosses at (116, 8), two columns and three rows further on; the
    // scripted presses aim at the crossings.
    const std::vector<std::string> expected = {
        "clear 0", "message 10 18 Press Top - Right",   "message 10 28      corner.", "char 114 5 +",
        "clear 0", "message 8 28 Press Bottom - Right", "message 8 38      corner.",  "char 114 57 +",
        "clear 0", "message 10 28 Press Top - Left",    "message 10 38      corner.", "char 12 5 +",
        "clear 0", "message 8 28 Press Bottom - Left",  "message 8 38      corner.",  "char 12 57 +",
        "clear 0"};
    EXPECT_EQ(drawn, expected);
    // Corners are exported as top right, top left, bottom right, bottom left, while the screens
    // ask for both right corners first.
    point tr, tl, br, bl;
    Touch_export_calibration(&tr, &tl, &br, &bl);
    // The model's gradient at columns 14 and 116, rows 8 and 60.
    auto raw_x = [](double x) { return (0.146 + (0.880 - 0.146) * x / 127) * 1024; };
    auto raw_y = [](double y) { return (0.176 + (0.840 - 0.176) * (63 - y) / 63) * 1024; };
    const struct {
        point p;
        double x, y;
        const char* name;
    } corners[] = {{tr, 116, 8, "top right"}, {br, 116, 60, "bottom right"}, {tl, 14, 8, "top left"}, {bl, 14, 60, "bottom left"}};
    for (auto c : corners) expect_near(c.p, raw_x(c.x), raw_y(c.y), 3, c.name);
    EXPECT_FLOAT_EQ(X_coordinate.gain, static_cast<float>(tr.X - tl.X) / 102);
    EXPECT_FLOAT_EQ(Y_coordinate.gain, static_cast<float>(tr.Y - br.Y) / 52);
    // Pressed again after the calibration, the targets and the centre read back where they are.
    const struct {
        double x, y;
    } presses[] = {{116, 8}, {116, 60}, {14, 8}, {14, 60}, {64, 32}};
    // Tolerance 0 is possible since a column spans about 5.9 counts and a row about 10.8, with
    // each target near the middle of its pixel.
    for (auto p : presses) {
        panel.press(p.x, p.y);
        const point screen = Touch_measure(4);
        std::printf("touch at (%g, %g) reads (%d, %d)\n", p.x, p.y, screen.X, screen.Y);
        expect_near(screen, p.x, p.y, 0, press_at(p.x, p.y));
    }
}

TEST_F(TouchDriver, CalibrationPointRefusesAnUnknownCornerAfterMeasuring) {
    Touch_import_calibration({900, 850}, {150, 860}, {905, 180}, {150, 180});
    panel.press(64, 32);
    std::size_t seen = chip.get<sim::Adc>().conversions().size();
    EXPECT_EQ(Touch_calibration_point(5), 0);
    // AN7 serves the press test (16) and then the Y reading (16), AN8 the X reading: the corner
    // number is rejected after the measurement, not before it.
    EXPECT_EQ(conversions_since(seen), (std::map<int, int>{{AN7, 16 + 16}, {AN8, 16}}));
    point tr, tl, br, bl;
    Touch_export_calibration(&tr, &tl, &br, &bl);
    EXPECT_EQ((std::vector<int>{tr.X, tl.X, br.X, bl.X}), (std::vector<int>{900, 150, 905, 150}));
    // Bit 2 of TRISC is RC2, and 0 means output.
    EXPECT_EQ((chip.peek(0xBF886210) >> 2) & 1u, 0u) << "left in Y drive: RC2 an output";

    // The finger has not been lifted since the first call, so a single point does not wait for a
    // release. Corner 2 is the top left, and column 64 reads (0.146 + 0.734 x 64 / 127) x 1024 =
    // 528.
    EXPECT_EQ(Touch_calibration_point(2), 1);
    Touch_export_calibration(&tr, &tl, &br, &bl);
    EXPECT_NEAR(tl.X, 528, 3);
    EXPECT_EQ((chip.peek(0xBF886210) >> 2) & 1u, 1u) << "idle after a stored corner";
}

#if defined(TOUCH_BEEP_TONE)
TEST_F(TouchDriver, ToneBeepsAre100msOf1kHzWithoutGaps) {
    Touch_beep(0);
    EXPECT_TRUE(buzzer.bursts().empty());
    Touch_beep(2);
    // Two beeps of 100 periods run together into one burst of 200 pulses. It ends with the last
    // falling edge, half a period short of 200 ms, hence 0.1995 s; the high halves add up to 100
    // ms.
    ASSERT_EQ(buzzer.bursts().size(), 1u);
    const auto& b = buzzer.bursts()[0];
    EXPECT_EQ(b.pulses, 200);
    EXPECT_NEAR(chip.seconds(b.end - b.start), 0.1995, 0.002);
    EXPECT_NEAR(chip.seconds(b.high), 0.100, 0.002);
}
#else
TEST_F(TouchDriver, PulseBeepsAre50msEvery550ms) {
    Touch_beep(0);
    EXPECT_TRUE(buzzer.bursts().empty());
    Touch_beep(3);
    // The 500 ms of silence after each 50 ms pulse makes every beep a burst of its own, with 550
    // ms from start to start.
    ASSERT_EQ(buzzer.bursts().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& b = buzzer.bursts()[i];
        EXPECT_EQ(b.pulses, 1);
        EXPECT_NEAR(chip.seconds(b.high), 0.050, 0.001);
        if (i) {
            EXPECT_NEAR(chip.seconds(b.start - buzzer.bursts()[i - 1].start), 0.550, 0.002);
        }
    }
}
#endif

}  // namespace
