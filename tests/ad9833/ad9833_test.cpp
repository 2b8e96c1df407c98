// The AD9833 driver against the chip's model on SPI1 with FSYNC on RA0: the words it sends, the
// shadow of the control register, and what the generator then puts out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ad9833.h"
#include "sim/devices/ad9833.h"
#include "spi_word_board.h"

namespace {

using Words = std::vector<std::uint16_t>;

// Googletest builds a new fixture, and so a new board and chip model, for each test. The tests
// also read and assign the driver's own variables AD9833_K, AD9833_register_word and
// AD9833_tuning_freq, so a test that depends on them first runs the initialisation or sets them
// itself.
class Ad9833Driver : public test::SpiWordBoard<sim::Ad9833> {
protected:
    // 25e6 is the chip's master clock in Hz and has to agree with the 25 (MHz) that start() passes
    // to the driver. Otherwise the model's output frequency would not match the driver's
    // increment.
    Ad9833Driver() : SpiWordBoard(1, "DDS", sim::pin("RA0"), 25e6) {}
    // The driver started as the example does, with the word log cleared.
    void start() {
        AD9833_initialize(25);
        // From here sent() returns only the words of the call under test, without the twelve of
        // the initialisation.
        mark_words();
    }

    sim::Ad9833& dds = model;
};

TEST_F(Ad9833Driver, InitializeResetsClearsAllFourRegistersAndEndsOnASineFromFreq0) {
    AD9833_initialize(25);
    // The top bits of each word name its destination: 00 control, 01 FREQ0, 10 FREQ1, 110 PHASE0,
    // 111 PHASE1. A control word with B28 (0x2000) comes before each pair of frequency words, so
    // that the chip takes the pair as the low and high 14 bits of one register.
    EXPECT_EQ(dds.word_values(), (Words{0x0100, 0x2000, 0x4000, 0x4000, 0x2000, 0x8000, 0x8000, 0xC000, 0xE000,
                                        0x2000, 0x2000, 0x2000}))
        << sim::hex_words(dds.word_values());
    EXPECT_EQ(AD9833_K, 107);
    EXPECT_EQ(AD9833_register_word, 0x2000);
    EXPECT_EQ(AD9833_tuning_freq, 0);
    EXPECT_EQ(dds.output(), "sine");
    EXPECT_EQ(dds.frequency_hz(), 0.0) << "no output frequency until one is set";
    // Mode 2 at a sixth of the 20 MHz clock; each word in two bytes inside its own FSYNC frame.
    const sim::SpiLog& log = board.spi(1).log();
    // Twelve words of two bytes each.
    ASSERT_EQ(log.size(), 24u);
    for (const sim::SpiTransfer& t : log) {
        EXPECT_EQ(t.mode, 2);
        EXPECT_NEAR(t.hz, 20e6 / 6, 1);
        EXPECT_EQ(t.device, "DDS");
    }
    EXPECT_TRUE(board.pins().level(sim::pin("RA0"))) << "FSYNC idles high";
    // A high level alone does not show that the pin is an output, so the drive is checked as well.
    EXPECT_TRUE(board.pins().driven_by_chip(sim::pin("RA0")));
}

TEST_F(Ad9833Driver, TheIncrementPer10HzFollowsTheMasterClock) {
    // 2^28 / (MHz x 100000), truncated. A clock of 0 would divide by zero: it gives no increment.
    const struct {
        __u_int8 mhz;
        __u_int16 k;
    } cases[] = {{25, 107}, {20, 134}, {16, 167}, {1, 2684}, {0, 0}};
    // For 25 MHz, 268435456 / 2500000 = 107.37, kept as 107. The clock of 0 comes last, straight
    // after an increment of 2684, so the expected 0 has to be assigned and cannot be a leftover.
    for (auto c : cases) {
        AD9833_initialize(c.mhz);
        EXPECT_EQ(AD9833_K, c.k) << int{c.mhz} << " MHz";
    }
}

TEST_F(Ad9833Driver, SetFrequencySendsTheShadowWithB28AndThenBothHalvesOfTheWord) {
    // The frequency word is (Hz / 10) x K in whole numbers, split into 14-bit halves with the low
    // one sent first. For 1500000 Hz, 150000 x 107 = 16050000 = 0xF4E750: the low half 0x2750 with
    // FREQ0's 0x4000 gives 0x6750, and the high half 0x3D3 gives 0x43D3. For 9 Hz the division
    // already gives 0.
    const struct {
        __u_int32 hz;
        __u_int8 reg;
        Words words;
        std::uint32_t freq_word;
    } cases[] = {
        {1500000, 0, {0x2000, 0x6750, 0x43D3}, 0xF4E750},  // 150000 x 107
        {1500000, 1, {0x2000, 0xA750, 0x83D3}, 0xF4E750},
        {1000, 0, {0x2000, 0x69CC, 0x4000}, 10700},          // low half only
        {9, 0, {0x2000, 0x4000, 0x4000}, 0},                 // below the 10 Hz step
        {12500000, 1, {0x2000, 0x9CF0, 0x9FE3}, 133750000},  // half the master clock
    };
    for (const auto& c : cases) {
        start();
        AD9833_set_frequency(c.hz, c.reg);
        EXPECT_EQ(sent(), c.words) << c.hz << " Hz into FREQ" << int{c.reg} << ": " << sim::hex_words(sent());
        EXPECT_EQ(dds.frequency_register(c.reg), c.freq_word) << c.hz << " Hz";
        // After a full write the tuning variable holds the low half without destination bits,
        // 0x2750 for 1500000 Hz.
        EXPECT_EQ(AD9833_tuning_freq, c.freq_word & 0x3FFF);
    }
    start();
    AD9833_set_frequency(1500000, 0);
    // The output falls about 0.35 % short of the 1500000 Hz asked for, because K was cut from
    // 107.37 to 107.
    EXPECT_NEAR(dds.frequency_hz(), 25e6 * 0xF4E750 / 268435456.0, 1e-6);
    EXPECT_NEAR(dds.frequency_hz(), 1494773, 1);
}

TEST_F(Ad9833Driver, SetFrequencyKeepsTheWaveformAndTheSelectionsInItsControlWord) {
    start();
    AD9833_set_function(2);  // triangle
    AD9833_set_function(5);  // FREQ1
    mark_words();
    // FREQ1 has to be the register written here: code 5 selected it for the output, so the new
    // frequency shows at once. The control word 0x2802 is B28 with the 0x0800 of code 5 and the
    // 0x0002 of code 2.
    AD9833_set_frequency(1500000, 1);
    EXPECT_EQ(sent(), (Words{0x2802, 0xA750, 0x83D3})) << sim::hex_words(sent());
    EXPECT_EQ(dds.output(), "triangle");
    EXPECT_NEAR(dds.frequency_hz(), 1494773, 1);
}

TEST_F(Ad9833Driver, RegisterNumbersOtherThan0And1SendNothing) {
    start();
    // This leaves 0x2750 in the tuning variable, so a rejected call that still changed it would be
    // noticed.
    AD9833_set_frequency(1500000, 0);
    mark_words();
    const std::uint16_t shadow = AD9833_register_word, tuning = AD9833_tuning_freq;
    AD9833_set_frequency(1000, 2);
    AD9833_tuning_frequency(5, 1, 2);
    AD9833_set_phase(900, 2);
    AD9833_set_phase(900, 255);
    EXPECT_EQ(sent(), Words{}) << "without destination bits the chip would take them as control words: " << sim::hex_words(sent());
    EXPECT_EQ(AD9833_register_word, shadow);
    EXPECT_EQ(AD9833_tuning_freq, tuning);
    EXPECT_EQ(dds.output(), "sine");
}

TEST_F(Ad9833Driver, TuningStepsOnlyTheLow14BitsAndWrapsInsideThem) {
    start();
    AD9833_set_frequency(1500000, 0);
    mark_words();
    // The second argument gives the direction, 1 up and 0 down. 0x2750 + 5 = 0x2755, sent to FREQ0
    // as 0x6755. With B28 and HLB both off in the control word before it, the chip replaces the
    // low 14 bits alone and keeps the high half 0x3D3.
    AD9833_tuning_frequency(5, 1, 0);
    EXPECT_EQ(sent(), (Words{0x0000, 0x6755})) << "shadow with bits 15-12 cleared, then the low half: " << sim::hex_words(sent());
    EXPECT_EQ(dds.frequency_register(0), 0xF4E755u);
    EXPECT_EQ(AD9833_register_word, 0x0000);
    AD9833_tuning_frequency(7, 0, 0);
    EXPECT_EQ(dds.frequency_register(0), 0xF4E74Eu);
    // The next full write turns B28 back on.
    mark_words();
    AD9833_set_frequency(1000, 0);
    EXPECT_EQ(sent(), (Words{0x2000, 0x69CC, 0x4000})) << sim::hex_words(sent());

    // 0x3FFE + 5 carries out of the 14 bits: the carry is lost, the high half stays.
    AD9833_tuning_freq = 0x7FFE;
    mark_words();
    // The destination bits already in the variable are dropped before the sum and those of the
    // requested register put in: 0x7FFE gives 0x3FFE, plus 5 is 0x4003, cut to 0x0003, and FREQ1's
    // 0x8000 makes 0x8003.
    AD9833_tuning_frequency(5, 1, 1);
    EXPECT_EQ(sent(), (Words{0x0000, 0x8003})) << sim::hex_words(sent());
    EXPECT_EQ(AD9833_tuning_freq, 0x8003);
    AD9833_tuning_frequency(4, 0, 1);
    EXPECT_EQ(AD9833_tuning_freq, 0xBFFF) << "the borrow wraps the same way";
    // FREQ1's high half is still 0 from the initialisation, so the register holds just the wrapped
    // low half.
    EXPECT_EQ(dds.frequency_register(1), 0x3FFFu);
}

TEST_F(Ad9833Driver, PhaseInTenthsOfADegreeGoesIntoTwelveBits) {
    // A factor of 1.137 per tenth of a degree fits all the rows: 900 gives 1023.3 and 3600 gives
    // 4093.2. The result is cut to twelve bits, so 3603 tenths (4096.6) give 0 and do not spill
    // into the bits above the phase.
    const struct {
        __u_int32 tenths;
        __u_int8 reg;
        std::uint16_t word;
    } cases[] = {
        {900, 0, 0xC3FF},   // 90 degrees: 1023
        {3600, 0, 0xCFFD},  // 360 degrees: 4093, truncated
        {1800, 1, 0xE7FE},
        {0, 1, 0xE000},
        {3603, 0, 0xC000},  // 4096 wraps to 0
    };
    for (auto c : cases) {
        start();
        AD9833_set_phase(c.tenths, c.reg);
        // The expected list has a single element: a phase goes out without a control word before
        // it.
        EXPECT_EQ(sent(), Words{c.word}) << c.tenths << " tenths into PHASE" << int{c.reg} << ": " << sim::hex_words(sent());
        EXPECT_EQ(dds.phase_register(c.reg), c.word & 0x0FFF);
    }
    start();
    AD9833_set_phase(900, 1);
    // Code 7 selects PHASE1 for the output. Without it the generator would go on using PHASE0,
    // which is 0. 1023 x 360 / 4096 = 89.9 degrees.
    AD9833_set_function(7);
    EXPECT_NEAR(dds.phase_degrees(), 89.9, 0.05);
}

TEST_F(Ad9833Driver, EachFunctionCodeSendsTheWholeShadowWithOneChange) {
    // Each case starts from 0x2000, so only the codes that set bits change the word. Codes 4, 6
    // and 10 send it unchanged.
    const struct {
        __u_int8 code;
        std::uint16_t word;
        const char* output;
    } cases[] = {
        {1, 0x2000, "sine"},   {2, 0x2002, "triangle"}, {3, 0x2028, "square"}, {4, 0x2000, "sine"},
        {5, 0x2800, "sine"},   {6, 0x2000, "sine"},     {7, 0x2400, "sine"},   {9, 0x20C0, "held"},
        {10, 0x2000, "sine"},
    };
    for (auto c : cases) {
        start();
        AD9833_set_function(c.code);
        EXPECT_EQ(sent(), Words{c.word}) << "code " << int{c.code} << ": " << sim::hex_words(sent());
        EXPECT_EQ(AD9833_register_word, c.word);
        EXPECT_EQ(dds.output(), c.output) << "code " << int{c.code};
    }
    // AD9833_compose_control_word accepts 0 and 8, but here they are refused like unknown codes.
    // Composing 8 would have cleared B28, so the untouched 0x2000 shows that nothing was composed.
    for (__u_int8 code : {0, 8, 11, 255}) {
        start();
        AD9833_set_function(code);
        EXPECT_EQ(sent(), Words{}) << "code " << int{code} << " sends nothing";
        EXPECT_EQ(AD9833_register_word, 0x2000);
    }
}

TEST_F(Ad9833Driver, TheShadowCarriesEverySettingFromCallToCall) {
    start();
    AD9833_set_function(3);
    AD9833_set_function(1);
    EXPECT_EQ(AD9833_register_word, 0x2000) << "back to a sine: bits 5-0 cleared";
    AD9833_set_function(5);
    AD9833_set_function(7);
    AD9833_set_function(9);
    // 0x2000 with 0x0800 (code 5), 0x0400 (code 7) and 0x00C0 (code 9).
    EXPECT_EQ(dds.control(), 0x2CC0);
    AD9833_set_function(10);
    EXPECT_EQ(dds.control(), 0x2C00) << "wake leaves FSELECT and PSELECT as they were";
}

TEST_F(Ad9833Driver, ComposeReturnsTheNewShadowOrZeroForAnUnknownCode) {
    // The shadow starts with B28 clear and other bits set, so a code that disturbed any of those
    // would show.
    AD9833_register_word = 0x0C2A;
    EXPECT_EQ(AD9833_compose_control_word(0), 0x2C2A);
    EXPECT_EQ(AD9833_compose_control_word(8), 0x0C2A) << "B28 and HLB off";
    // The first start value had HLB clear already. This one has both B28 and HLB set, so both have
    // to be cleared.
    AD9833_register_word = 0x3C2A;
    EXPECT_EQ(AD9833_compose_control_word(8), 0x0C2A);
    EXPECT_EQ(AD9833_compose_control_word(12), 0);
    EXPECT_EQ(AD9833_register_word, 0x0C2A) << "an unknown code leaves the shadow";
    EXPECT_EQ(dds.words().size(), 0u) << "composing sends nothing";
}

}  // namespace
