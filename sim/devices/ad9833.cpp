// The AD9833 waveform generator: words framed by FSYNC, the control, frequency and phase
// registers, and what VOUT shows.
#include "sim/devices/ad9833.h"

#include <cstdio>

namespace sim {

namespace {

// Control register.
constexpr std::uint16_t B28 = 1u << 13;      // two writes load a whole 28-bit frequency word
constexpr std::uint16_t HLB = 1u << 12;      // B28 = 0: 1 = the write loads bits 27-14, 0 = bits 13-0
constexpr std::uint16_t FSELECT = 1u << 11;  // FREQ1 drives the phase accumulator
constexpr std::uint16_t PSELECT = 1u << 10;  // PHASE1 is added
constexpr std::uint16_t RESET = 1u << 8;     // accumulator held at zero, output at mid-scale
constexpr std::uint16_t SLEEP1 = 1u << 7;    // internal MCLK off: the output holds its level
constexpr std::uint16_t SLEEP12 = 1u << 6;   // DAC powered down
constexpr std::uint16_t OPBITEN = 1u << 5;   // VOUT shows the MSB of the DAC data (a square)
constexpr std::uint16_t DIV2 = 1u << 3;      // with OPBITEN: 1 = the MSB (fout), 0 = MSB / 2
constexpr std::uint16_t MODE = 1u << 1;      // 1 = triangle (must be 0 with OPBITEN)
constexpr std::uint16_t RESERVED = (1u << 9) | (1u << 4) | (1u << 2) | 1u;

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

}  // namespace

// Data on falling SCLK edges with SCLK high while FSYNC falls: mode 2; SCLK up to 40 MHz.
Ad9833::Ad9833(Board& board, std::string name, Pin fsync, double mclk_hz)
    : SpiWordDevice(board, std::move(name), fsync, Framing::each_16_bits,
                    {{2}, SckEdge::falling, 40e6, "the AD9833 takes data on falling SCLK edges with SCLK idle high (mode 2)"}),
      mclk_hz_(mclk_hz) {}

void Ad9833::take(std::uint16_t word) {
    switch (word >> 14) {
        case 0: take_control(word); break;
        case 1: take_frequency(0, word & 0x3FFF); break;
        case 2: take_frequency(1, word & 0x3FFF); break;
        default: phase_[(word >> 13) & 1u] = word & 0x0FFF; break;
    }
}

void Ad9833::take_control(std::uint16_t word) {
    if (word & RESERVED) fault("control word " + hex(word) + " sets reserved bits");
    if ((word & OPBITEN) && (word & MODE)) fault("control word " + hex(word) + ": MODE must be 0 while OPBITEN is 1");
    if (!(word & B28)) pending_low_.reset();
    control_ = word;
}

void Ad9833::take_frequency(int n, std::uint16_t bits) {
    std::uint32_t& reg = freq_[n];
    if (control_ & B28) {
        if (!pending_low_) {
            pending_low_ = std::make_pair(n, bits);
            return;
        }
        if (pending_low_->first != n) {
            fault("the halves of a 28-bit frequency word went to FREQ" + std::to_string(pending_low_->first) + " and FREQ" +
                  std::to_string(n));
            pending_low_ = std::make_pair(n, bits);
            return;
        }
        reg = (std::uint32_t{bits} << 14) | pending_low_->second;
        pending_low_.reset();
    } else if (control_ & HLB) {
        reg = (reg & 0x3FFFu) | (std::uint32_t{bits} << 14);
    } else {
        reg = (reg & ~0x3FFFu) | bits;
    }
}

std::string Ad9833::output() const {
    if (control_ & RESET) return "reset";
    if (control_ & SLEEP1) return "held";
    if (control_ & OPBITEN) {
        if (control_ & MODE) return "reserved";
        return (control_ & DIV2) ? "square" : "square/2";
    }
    if (control_ & SLEEP12) return "off";
    return (control_ & MODE) ? "triangle" : "sine";
}

double Ad9833::frequency_hz() const {
    const double fout = mclk_hz_ * freq_[(control_ & FSELECT) ? 1 : 0] / double(1u << 28);
    return ((control_ & OPBITEN) && !(control_ & DIV2)) ? fout / 2 : fout;
}

double Ad9833::phase_degrees() const { return phase_[(control_ & PSELECT) ? 1 : 0] * 360.0 / 4096.0; }

void Ad9833::report(std::ostream& out) const {
    char line[256];
    std::snprintf(line, sizeof line, "dds %s chip AD9833 mclk %.0f words %zu faults %zu\n", name().c_str(), mclk_hz_,
                  words().size(), faults().count());
    out << line;
    std::snprintf(line, sizeof line, "dds %s output %s frequency_hz %.3f phase_deg %.2f from FREQ%d PHASE%d\n",
                  name().c_str(), output().c_str(), frequency_hz(), phase_degrees(), (control_ & FSELECT) ? 1 : 0,
                  (control_ & PSELECT) ? 1 : 0);
    out << line;
    std::snprintf(line, sizeof line, "dds %s registers control 0x%04X freq0 0x%07X freq1 0x%07X phase0 0x%03X phase1 0x%03X\n",
                  name().c_str(), control_, freq_[0], freq_[1], phase_[0], phase_[1]);
    out << line;
    report_words(out, "dds");
}

}  // namespace sim
