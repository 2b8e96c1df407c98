// The AD9833 waveform generator (Analog Devices data sheet), on an SPI bus with FSYNC as its
// frame select: 16-bit words, high byte first, clocked in on falling SCLK edges (SPI mode 2)
// while FSYNC is low; several words may follow each other in one low stretch of FSYNC.
//
//   word bits 15-14  destination
//   00               control: D13 B28, D12 HLB, D11 FSELECT, D10 PSELECT, D8 RESET, D7 SLEEP1,
//                    D6 SLEEP12, D5 OPBITEN, D3 DIV2, D1 MODE (D9, D4, D2, D0 reserved, 0)
//   01 / 10          FREQ0 / FREQ1: 14 bits. B28 = 1: two writes, low half then high half, load
//                    all 28 bits after the second; B28 = 0: HLB picks the half that one write loads
//   11               PHASE0 (D13 = 0) or PHASE1 (D13 = 1): 12 bits in D11-D0, D12 ignored
//
// The output: fout = fMCLK x FREQREG / 2^28 from the register FSELECT picks, phase offset
// PHASEREG x 360 / 4096 degrees. RESET holds the phase accumulator (output at mid-scale) without
// clearing any register; SLEEP1 stops the clock (the output holds its level); SLEEP12 powers the
// DAC down (the square output, OPBITEN, still works). At power-up the registers are taken as 0
// with RESET set, as the data sheet asks a driver to reset the part before use.
//
// Faults (counted, not fatal): a clock mode other than 2, SCLK above 40 MHz, FSYNC raised inside
// a word (the partial word is dropped), reserved control bits set, MODE with OPBITEN, a 28-bit
// pair whose halves go to different registers.
//
// Report lines:
//   dds <name> chip AD9833 mclk <Hz> words <n> faults <n>
//   dds <name> output <sine|triangle|square|square/2|reset|held|off|reserved> frequency_hz <f>
//       phase_deg <p> from <FREQ0|FREQ1> <PHASE0|PHASE1>
//   dds <name> registers control 0x<hex> freq0 0x<hex> freq1 0x<hex> phase0 0x<hex> phase1 0x<hex>
//   dds <name> sent <word> <word> ...   (every word taken, in hexadecimal)
//   dds <name> fault <seconds> <what>
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/devices/spi_word_device.h"

namespace sim {

class Ad9833 : public SpiWordDevice {
public:
    Ad9833(Board& board, std::string name, Pin fsync, double mclk_hz = 25e6);

    std::uint16_t control() const { return control_; }
    std::uint32_t frequency_register(int n) const { return freq_[n]; }
    std::uint16_t phase_register(int n) const { return phase_[n]; }

    // What VOUT does: the waveform, or reset, held (clock stopped), off (DAC down).
    std::string output() const;
    double frequency_hz() const;  // of the waveform on VOUT (square/2: half of fout)
    double phase_degrees() const;

    void report(std::ostream& out) const override;

private:
    void take(std::uint16_t word) override;
    void take_control(std::uint16_t word);
    void take_frequency(int n, std::uint16_t bits);

    double mclk_hz_;
    std::uint16_t control_ = 0x0100;
    std::uint32_t freq_[2] = {0, 0};
    std::uint16_t phase_[2] = {0, 0};
    std::optional<std::pair<int, std::uint16_t>> pending_low_;  // B28: the low half waiting for its high half
};

}  // namespace sim
