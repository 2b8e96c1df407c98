// The ADC model's own rules, driven register by register: references, the negative input, what a pin
// carries, DONE and AD1IF, and switching off during a conversion.
#include <gtest/gtest.h>

#include "pic32mx_hw.h"
#include "sim/adc.h"
#include "sim/devices/analog_sources.h"

namespace {

constexpr uint32_t AD1CON1 = 0xBF809000, AD1CON2 = 0xBF809010, AD1CHS = 0xBF809040, ADC1BUF0 = 0xBF809070;
constexpr uint32_t ON = 1u << 15, SAMP = 1u << 1, DONE = 1u << 0;
constexpr uint32_t AD1IF = 1u << 28;

class AdcModel : public ::testing::Test {
protected:
    sim::Board board{sim::Part::PIC32MX150F128D, 20'000'000};
    sim::Chip& chip = board.chip();
    sim::Adc& adc = chip.get<sim::Adc>();

    // One conversion of input `channel`, with the bus clock as TAD.
    uint32_t convert(int channel, uint32_t negative = 0) {
        hw::write32(AD1CHS, static_cast<uint32_t>(channel) << 16 | negative);
        hw::write32(AD1CON1, ON | SAMP);
        chip.cpu_cycles(100);
        hw::write32(AD1CON1, ON);
        chip.cpu_cycles(100);
        return hw::read32(ADC1BUF0);
    }
};

TEST_F(AdcModel, ReferencesComeFromAvddOrTheVrefPins) {
    board.add<sim::AnalogSource>("VREFP", sim::pin("RA0"), 3.0);
    board.add<sim::AnalogSource>("VREFN", sim::pin("RA1"), 1.0);
    board.add<sim::AnalogSource>("IN", sim::pin("RB3"), 2.0);
    const struct {
        uint32_t vcfg;
        uint32_t code;
    } cases[] = {
        {0, 620},   // 2.0 / 3.3
        {1, 682},   // 2.0 / 3.0
        {2, 445},   // 1.0 / 2.3
        {3, 512},   // 1.0 / 2.0
        {4, 620},   // 1xx: AVDD and AVSS again
    };
    for (auto c : cases) {
        hw::write32(AD1CON2, c.vcfg << 13);
        EXPECT_EQ(convert(5), c.code) << "VCFG " << c.vcfg;
    }
    hw::write32(AD1CON2, 0);
    EXPECT_EQ(convert(5, 1u << 23), 310u) << "CH0NA: against AN1 instead of VREFL";
}

TEST_F(AdcModel, APinTheChipDrivesReadsItsRail) {
    board.add<sim::AnalogSource>("IN", sim::pin("RB3"), 1.0);
    EXPECT_EQ(convert(5), 310u);
    hw::write32(0xBF886138, 1u << 3);  // LATBSET: RB3 high
    hw::write32(0xBF886114, 1u << 3);  // TRISBCLR: RB3 an output
    EXPECT_EQ(convert(5), 1023u);
}

// CHOLD (4.4 pF) charges from empty through the source and the ADC's own 3.25 kΩ during the
// sampling time: 2.0 V behind 10 kΩ has a time constant of 58 ns.
TEST_F(AdcModel, HoldsWhatTheCapacitorChargedToDuringTheSamplingTime) {
    board.add<sim::AnalogSource>("STIFF", sim::pin("RB2"), 2.0);
    board.add<sim::AnalogSource>("SOFT", sim::pin("RB3"), 2.0, 10e3);
    board.add<sim::AnalogSource>("HIGH", sim::pin("RB1"), 2.0, 1e6);
    const struct {
        int channel;
        sim::Cycles sampling;  // CPU cycles at 20 MHz between setting and clearing SAMP
        uint32_t code;
    } cases[] = {
        {4, 0, 620},   {4, 20, 620},  // a stiff source: 38 ns of time constant
        {5, 0, 600},                  // two writes back to back: 200 ns, 3.4 time constants
        {5, 2, 616},   {5, 6, 620},   // 300 ns, 500 ns
        {3, 100, 429}, {3, 1000, 620},  // 1 MΩ: 4.4 us of time constant; 5.2 us, 50 us
    };
    for (auto c : cases) {
        hw::write32(AD1CHS, static_cast<uint32_t>(c.channel) << 16);
        hw::write32(AD1CON1, ON | SAMP);
        chip.cpu_cycles(c.sampling);
        hw::write32(AD1CON1, ON);
        chip.cpu_cycles(100);
        EXPECT_EQ(hw::read32(ADC1BUF0), c.code) << "AN" << c.channel << " sampled for "
                                                << chip.seconds(adc.conversions().back().converting_from - adc.conversions().back().sampling_from) * 1e9
                                                << " ns";
    }
}

TEST_F(AdcModel, DoneAndTheFlagComeTwelveTadAfterSamplingEnds) {
    board.add<sim::AnalogSource>("IN", sim::pin("RB3"), 1.0);
    convert(5);
    ASSERT_NE(hw::read32(AD1CON1) & DONE, 0u);
    chip.ifs(0).hw_clear(AD1IF);
    hw::write32(0xBF809020, 4);  // AD1CON3: ADCS 4, TAD = 10 bus clocks
    hw::write32(AD1CON1 + 8, SAMP);  // SET alias: DONE is written only where the CPU writes it
    EXPECT_NE(hw::read32(AD1CON1) & DONE, 0u) << "sampling leaves the last DONE";
    hw::write32(AD1CON1 + 4, SAMP);  // CLR alias
    const sim::Cycles start = chip.now();
    EXPECT_EQ(hw::read32(AD1CON1) & DONE, 0u) << "a new conversion clears DONE";
    while (!(chip.ifs(0).value() & AD1IF)) chip.cpu_cycles(1);
    EXPECT_EQ(chip.now() - start, 12u * 10u);
    EXPECT_NE(hw::read32(AD1CON1) & DONE, 0u);
    EXPECT_EQ(hw::read32(ADC1BUF0), 310u);
}

TEST_F(AdcModel, SwitchingOffDuringAConversionLosesIt) {
    board.add<sim::AnalogSource>("IN", sim::pin("RB3"), 1.0);
    hw::write32(AD1CHS, 5u << 16);
    hw::write32(AD1CON1, ON | SAMP);
    hw::write32(AD1CON1, ON);
    hw::write32(AD1CON1, 0);
    chip.cpu_cycles(1000);
    EXPECT_TRUE(adc.conversions().empty());
    EXPECT_EQ(chip.ifs(0).value() & AD1IF, 0u);
}

}  // namespace
