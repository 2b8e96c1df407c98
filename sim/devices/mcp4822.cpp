// The MCP4822 dual DAC: commands framed by CS, input and output registers, the LDAC latch.
#include "sim/devices/mcp4822.h"

#include <algorithm>
#include <cstdio>

namespace sim {

namespace {

constexpr std::uint16_t CHANNEL_B = 1u << 15;
// Set means gain 1 and clear means gain 2, so a word with this bit left at 0 doubles the output.
constexpr std::uint16_t GAIN_X1 = 1u << 13;
constexpr std::uint16_t ACTIVE = 1u << 12;
constexpr std::uint16_t VALUE = 0x0FFF;

constexpr double reference_volts = 2.048;
constexpr double min_ldac_low_s = 100e-9;

}  // namespace

// Data on rising SCK edges, SCK idle either way: modes 0 and 3; SCK up to 20 MHz.
Mcp4822::Mcp4822(Board& board, std::string name, Pin chip_select, Pin ldac, double supply_volts)
    : SpiWordDevice(board, std::move(name), chip_select, Framing::one_per_select,
                    {{0, 3}, SckEdge::rising, 20e6, "the MCP4822 takes data on rising SCK edges (mode 0 or 3)"}),
      ldac_(ldac), supply_volts_(supply_volts) {
    // The falling edge does the transfer; the rising edge only closes the pulse so its width can
    // be recorded and checked. A pulse that is too short has therefore already latched.
    board.pins().on_change(ldac_, [this](bool level, Cycles at) {
        if (!level) {
            ldac_fell_ = at;
            latch();
            return;
        }
        // A rise without a recorded fall, as when LDAC was low from the start, has no width to
        // measure.
        if (!ldac_fell_) return;
        ldac_pulses_.push_back(at - *ldac_fell_);
        if (board_.chip().seconds(at - *ldac_fell_) < min_ldac_low_s) fault("LDAC low for less than 100 ns");
        ldac_fell_.reset();
    });
}

std::optional<double> Mcp4822::volts(int channel) const {
    const Channel& c = output_[channel];
    if (!c.active) return std::nullopt;
    // Value 2048 gives 1.024 V at gain 1 and 2.048 V at gain 2. Value 4095 at gain 2 gives 4.095
    // V, which a 3.3 V supply limits to 3.3 V.
    const double v = reference_volts * (c.gain_x1 ? 1 : 2) * c.value / 4096.0;
    return std::min(v, supply_volts_);
}

void Mcp4822::take(std::uint16_t word) {
    // 0x9800 selects channel B, gain 2, active, value 2048. The other channel's input register
    // keeps its content.
    input_[(word & CHANNEL_B) ? 1 : 0] = Channel{static_cast<std::uint16_t>(word & VALUE), (word & GAIN_X1) != 0,
                                                 (word & ACTIVE) != 0};
    if (!board_.pins().level(ldac_)) latch();  // LDAC held low: the output follows at once
}

// Both channels change together; one without a new word just gets its old setting again.
void Mcp4822::latch() {
    output_[0] = input_[0];
    output_[1] = input_[1];
    ++latches_;
}

void Mcp4822::report(std::ostream& out) const {
    double shortest = 0, longest = 0;
    // On an empty list minmax_element returns end iterators, which must not be dereferenced, so
    // both widths stay 0.
    if (!ldac_pulses_.empty()) {
        const auto [lo, hi] = std::minmax_element(ldac_pulses_.begin(), ldac_pulses_.end());
        shortest = board_.chip().seconds(*lo) * 1e6;
        longest = board_.chip().seconds(*hi) * 1e6;
    }
    char line[200];
    std::snprintf(line, sizeof line, "dac %s chip MCP4822 commands %zu latches %zu ldac_low_us %.3f %.3f faults %zu\n",
                  name().c_str(), words().size(), latches_, shortest, longest, faults().count());
    out << line;
    for (int channel = 0; channel < 2; ++channel) {
        // These are the latched settings; a word still waiting for LDAC does not show here.
        const Channel& c = output_[channel];
        const std::optional<double> v = volts(channel);
        char level[24];
        if (v)
            std::snprintf(level, sizeof level, "%.4f V", *v);
        else
            std::snprintf(level, sizeof level, "off");
        std::snprintf(line, sizeof line, "dac %s %c %s value %u gain %d\n", name().c_str(), channel ? 'B' : 'A', level,
                      unsigned{c.value}, c.gain_x1 ? 1 : 2);
        out << line;
    }
    report_words(out, "dac");
}

}  // namespace sim
