// The ADC module in the edition of the part it is built for (28-pin: inputs on ports A and B,
// analog selections assigned; 44-pin: port C too, selections added), against the ADC model with
// scripted voltages on the pins.
#include <gtest/gtest.h>

#include <cmath>

#include "pic32mx_sfr.h"
#include "pic_32_bits_module_adc.h"
#include "sim/adc.h"
#include "sim/devices/analog_sources.h"

// Two steps are needed: STR expands its argument before STR2 turns it into a string.
// STR2(TEST_PART) alone would give the text TEST_PART, not the part's name.
#define STR2(x) #x
#define STR(x) STR2(x)

namespace {

// Fixed when the tests are built. The expectations below branch on it where the two editions
// differ.
constexpr bool edition_44 = NORVO_PACKAGE_PINS == 44;
// Bit 28 of interrupt flag register 0. The driver polls it to learn that a conversion has ended.
constexpr uint32_t AD1IF = 1u << 28;

// The board carries the part the driver was built for, so one set of tests serves both editions.
// Results are checked through the model's conversion log and by peeking at registers, apart from
// the driver's own return values.
class AdcModule : public ::testing::Test {
protected:
    sim::Board board{sim::part_named(STR(TEST_PART)), 20'000'000};
    sim::Chip& chip = board.chip();
    sim::Adc& adc = chip.get<sim::Adc>();

    sim::AnalogSource& source(int channel, double volts) {
        const auto p = adc.pin_of(channel);
        // Stops the test at once if it asks for a channel this part does not bring out.
        if (!p) throw std::invalid_argument("no pin for AN" + std::to_string(channel));
        return board.add<sim::AnalogSource>("AN" + std::to_string(channel), *p, volts);
    }
    // The ideal 10-bit code against a 3.3 V supply, rounded down: 1.0 V gives 310. The cap is
    // needed because 3.3 V itself would give 1024.
    static uint16_t code_of(double volts) { return static_cast<uint16_t>(std::min(1023.0, std::floor(volts / 3.3 * 1024))); }
    // The ports' ANSEL registers lie 0x100 apart, starting with port A as index 0.
    uint32_t ansel(int port) const { return chip.peek(0xBF886000 + 0x100 * static_cast<uint32_t>(port)); }
    int ports() const { return edition_44 ? 3 : 2; }
    // The 44-pin edition adds to the existing selections, so bits already set would hide which
    // ones a call turned on.
    void all_digital() {
        for (int port = 0; port < ports(); ++port) hw::write32(0xBF886000 + 0x100 * static_cast<uint32_t>(port), 0);
    }
};

// An empty mask gives channel 0, the same as bit 0 alone. Bits 13 and up are ignored: 0xFFFFE000
// also gives 0, while 0xFFFFFFFF gives 12.
TEST_F(AdcModule, ChannelConverterTakesTheHighestOfBits0To12) {
    const struct {
        uint32_t mask;
        uint8_t channel;
    } cases[] = {{0, 0}, {0x1, 0}, {0x22, 5}, {0x1000, 12}, {0x1FFF, 12}, {0x2000, 0}, {0xFFFFE000, 0}, {0xFFFFFFFF, 12}, {0x300, 9}};
    for (auto c : cases) EXPECT_EQ(ADC_channel_converter(c.mask), c.channel) << "mask 0x" << std::hex << c.mask;
}

TEST_F(AdcModule, ReadChannelConvertsThePinOfTheHighestMaskBitAndLeavesEveryPinDigital) {
    std::vector<int> channels;
    for (int n = 0; n < 13; ++n)
        if (adc.pin_of(n) && (edition_44 || n < 6 || n > 8)) channels.push_back(n);
    ASSERT_EQ(channels.size(), edition_44 ? 13u : 9u);  // the PIC32MX220F032B has no AN6-AN8 and no AN12
    // Every channel gets its own voltage, 0.25 V apart and at most 3.25 V, so converting the wrong
    // input would give a wrong code.
    for (int n : channels) source(n, 0.25 * (n + 1));
    for (int n : channels) {
        const double volts = 0.25 * (n + 1);
        // A lower bit in the mask changes nothing: the highest is converted.
        const uint32_t mask = (1u << n) | (n > 0 ? 1u : 0u);
        EXPECT_EQ(ADC_read_channel(mask), code_of(volts)) << "AN" << n << " at " << volts << " V";
        ASSERT_FALSE(adc.conversions().empty());
        EXPECT_EQ(adc.conversions().back().channel, n);
        EXPECT_TRUE(adc.conversions().back().analog) << "AN" << n << " must be analog while it is sampled";
        for (int port = 0; port < ports(); ++port) EXPECT_EQ(ansel(port), 0u) << "port " << port << " after AN" << n;
        // Bit 15 is the ADC's ON bit and is expected to be clear. The message describes the
        // failure, not the expected state.
        EXPECT_EQ(chip.peek(0xBF809000) & 0x8000, 0u) << "the ADC stays on after AN" << n;
    }
}

TEST_F(AdcModule, ReadsTheEndsAndTheMiddleOfTheScale) {
    sim::Potentiometer& pot = board.add<sim::Potentiometer>("TRIMMER", sim::pin("RA1"), 10e3);
    const struct {
        double position;
        uint16_t code;
    } cases[] = {{0.0, 0}, {0.5, 512}, {1.0, 1023}, {1.0 / 1024, 1}, {1023.0 / 1024, 1023}};
    for (auto c : cases) {
        pot.turn(c.position);
        EXPECT_EQ(ADC_read_channel(0x02), c.code) << "position " << c.position;
    }
}

// The holding capacitor charges through the source's resistance: the 1000 us of sampling reads
// even a source behind 1 MΩ (4.4 us of time constant) in full, where a short sampling reads low.
TEST_F(AdcModule, TheAcquisitionTimeChargesTheHoldingCapacitorFromAHighResistanceSource) {
    const struct {
        double volts, ohms;
    } sources[] = {{3.0, 0}, {3.0, 10e3}, {2.0, 1e6}, {0.5, 1e6}};
    int n = 0;
    for (auto s : sources) {
        // Each source takes AN1's pin over from the one before.
        board.add<sim::AnalogSource>("SOURCE" + std::to_string(++n), *adc.pin_of(1), s.volts, s.ohms);
        EXPECT_EQ(ADC_read_channel(0x02), code_of(s.volts)) << s.volts << " V behind " << s.ohms << " ohms";
    }
}

TEST_F(AdcModule, SamplesForTheAcquisitionTimeThenConvertsIn12Tad) {
    source(1, 1.0);
    ADC_read_channel(0x02);
    sim::Adc::Conversion c = adc.conversions().back();
    // delay_us(1000) waits 996 µs; the rest are register accesses.
    EXPECT_NEAR(chip.seconds(c.converting_from - c.sampling_from) * 1e6, 996.0, 1.0);
    // TAD is 2 x (ADCS + 1) bus clocks, so ADCS 0 gives 2 and the ADCS 3 used below gives 8.
    EXPECT_EQ(c.converted_at - c.converting_from, 12u * 2u) << "TAD is two peripheral-bus clocks at reset";

    // By hand, with a slower conversion clock and a sampling time past 16 bits.
    ADC_open(0x02);
    ADC_set_clock(3);  // ADCS = 3: TAD = 8 bus clocks
    // The argument is kept to 16 bits: 70000 - 65536 = 4464.
    ADC_set_acquisition_time(70000);
    ADC_select_channel(0x02);
    ADC_start_conversion();
    while (ADC_is_converting()) {
    }
    EXPECT_EQ(ADC_read_value(), code_of(1.0));
    c = adc.conversions().back();
    // The wait again runs 4 µs short of the request, as 1000 gave 996 above.
    EXPECT_NEAR(chip.seconds(c.converting_from - c.sampling_from) * 1e6, 4464.0 - 4, 1.0) << "70000 taken as 4464";
    EXPECT_EQ(c.converted_at - c.converting_from, 12u * 8u);
}

TEST_F(AdcModule, ConversionsByHandKeepTheModuleOpenAndThePinsAnalog) {
    source(5, 0.75);
    source(1, 2.2);
    all_digital();
    ADC_open(0x22);
    const struct {
        uint32_t mask;
        double volts;
    } reads[] = {{0x20, 0.75}, {0x02, 2.2}, {0x20, 0.75}};
    for (auto r : reads) {
        ADC_select_channel(r.mask);
        // CH0SA starts at bit 16, so mask 0x20 (AN5) gives 0x50000. Comparing the whole register
        // shows that no negative input is selected.
        EXPECT_EQ(chip.peek(0xBF809040), uint32_t{ADC_channel_converter(r.mask)} << 16) << "only CH0SA is set";
        ADC_start_conversion();
        int polls = 0;
        while (ADC_is_converting()) ++polls;
        // A flag left over from the previous read would end the loop with no polls, so this also
        // checks that each read used up its own flag.
        EXPECT_GE(polls, 1) << "the flag comes 12 TAD after sampling ends, not at once";
        EXPECT_EQ(ADC_read_value(), code_of(r.volts));
        EXPECT_EQ(chip.ifs(0).value() & AD1IF, 0u) << "the call that sees the flag clears it";
    }
    // AN1 is RA1 and AN5 is RB3. Both stay analog although the reads switched between them.
    EXPECT_EQ(ansel(0), 0x2u);
    EXPECT_EQ(ansel(1), 0x8u);
    EXPECT_NE(chip.peek(0xBF809000) & 0x8000, 0u);
    ADC_close();
    for (int port = 0; port < ports(); ++port) EXPECT_EQ(ansel(port), 0u);
}

// The two bits preset below belong to neither requested input. Adding gives 0x1 | 0x2 = 0x3 on
// port A, assigning leaves just 0x2.
TEST_F(AdcModule, OpenAssignsOrAddsAnalogSelectionsByEdition) {
    all_digital();
    sfr::PORT_A.ANSEL.write(0x1);  // RA0
    sfr::PORT_B.ANSEL.write(0x4);  // RB2
    ADC_open(0x22);
    EXPECT_EQ(ansel(0), edition_44 ? 0x3u : 0x2u);
    EXPECT_EQ(ansel(1), edition_44 ? 0xCu : 0x8u);
    ADC_close();
    // Two inputs of one port: the 28-pin edition keeps only the highest.
    ADC_open(0x30);
    EXPECT_EQ(ansel(1), edition_44 ? 0xCu : 0x8u);
    ADC_close();
    // AN6 to AN8 are on port C: the 28-pin edition does not touch it (the chip has none).
    ADC_open(0x1C0);
    if (edition_44) {
        EXPECT_EQ(ansel(2), 0x7u);
    }
    EXPECT_EQ(ansel(0), 0u);
    EXPECT_EQ(ansel(1), 0u);
}

TEST_F(AdcModule, OnlyThe44PinEditionClearsAStaleFlagOnOpen) {
    chip.ifs(0).hw_set(AD1IF);
    ADC_open(0x01);
    EXPECT_EQ((chip.ifs(0).value() & AD1IF) != 0, !edition_44);
    if (!edition_44) {
        EXPECT_EQ(ADC_is_converting(), 0) << "a stale flag reads as a finished conversion";
        EXPECT_EQ(chip.ifs(0).value() & AD1IF, 0u);
    }
    // With no flag set the answer is 1 even though no conversion was started: the function reports
    // that the flag has not been seen, not that the ADC is busy.
    EXPECT_EQ(ADC_is_converting(), 1);
}

TEST_F(AdcModule, ClockAndReferenceSettingsOnlyAddBits) {
    sfr::AD1CON3.write(0x8F03);  // ADRC, SAMC 15, ADCS 3
    ADC_set_clock(0x0010);
    // Clock codes are ORed on the 44-pin part, so 0x03 and 0x10 give 0x13. The 28-pin edition
    // drops the old code along with SAMC.
    EXPECT_EQ(chip.peek(0xBF809020), edition_44 ? 0x0F13u : 0x8010u)
        << "44-pin: ADRC cleared, the rest kept; 28-pin: only ADRC kept";
    sfr::AD1CON2.write(0x0400);
    ADC_set_reference(0x2000);
    EXPECT_EQ(chip.peek(0xBF809010), 0x2400u);
}

TEST_F(AdcModule, AConversionStartedWithTheModuleClosedNeverEnds) {
    source(1, 1.0);
    ADC_close();
    ADC_select_channel(0x02);
    ADC_start_conversion();
    // A bounded loop takes the place of the usual wait, which would not return here: a closed ADC
    // does not set the flag.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(ADC_is_converting(), 1);
    EXPECT_TRUE(adc.conversions().empty());
}

}  // namespace
