// The MAX6675 converter: conversions in virtual time between chip selects, and its output word
// shifted out bit by bit.
#include "sim/devices/max6675.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sim {

namespace {

constexpr long LARGEST_COUNT = 4095;      // 12 bits: 1023.75 °C
constexpr std::uint16_t OPEN_THERMOCOUPLE = 0x0004;
constexpr unsigned TEMPERATURE_SHIFT = 3;
constexpr unsigned WORD_BITS = 16;

}  // namespace

Max6675::Max6675(Board& board, std::string name, Pin chip_select, Pin data_out)
    : SpiDevice(board, std::move(name), chip_select), data_out_(data_out) {
    if (!selected()) conversion_.start(conversion_seconds_);  // converting from power-on
    // SO changes on every falling SCK edge, from the first; SCK up to 4.3 MHz.
    clocked({SckEdge::rising, SckEdge::falling, 4.3e6, true});
}

// The converter reads 0 to 1023.75 °C. With the thermocouple open the temperature bits are
// not valid; the model leaves the set temperature in them.
std::uint16_t Max6675::word(double celsius, bool probe_open) {
    const long count = std::clamp(std::lround(celsius * 4), 0L, LARGEST_COUNT);
    return static_cast<std::uint16_t>(count << TEMPERATURE_SHIFT | (probe_open ? OPEN_THERMOCOUPLE : 0));
}

// Bits after the word's last read as 0.
unsigned Max6675::output_bit(unsigned bit) const { return bit < WORD_BITS ? (shifting_ >> (WORD_BITS - 1 - bit)) & 1u : 0u; }

bool Max6675::next_output_bit() const { return fitted_ ? output_bit(bits_out_) != 0 : board_.pins().level(data_out_); }

void Max6675::end_conversion() {
    result_ = word(celsius_, probe_open_);
    conversion_.start(conversion_seconds_);  // converting on while chip select stays high
}

void Max6675::select() {
    conversion_.cancel();  // a conversion cut short leaves the last result
    shifting_ = result_;
    bits_out_ = 0;
}

void Max6675::deselect() { conversion_.start(conversion_seconds_); }

std::uint8_t Max6675::exchange(std::uint8_t, const SpiClock& clock) {
    if (!fitted_) return board_.pins().level(data_out_) ? 0xFF : 0x00;
    mode_ = clock.mode();
    std::uint8_t byte = 0;
    for (unsigned i = 0; i < 8; ++i) byte = static_cast<std::uint8_t>(byte << 1 | output_bit(bits_out_ + i));
    bits_out_ += 8;
    if (bits_out_ == WORD_BITS) ++reads_;
    return byte;
}

bool Max6675::handle(const std::string& action, const std::vector<std::string>& args) {
    if (action == "celsius" && args.size() == 1) {
        set_celsius(std::stod(args[0]));
    } else if ((action == "open" || action == "attach") && args.empty()) {
        set_probe_open(action == "open");
    } else if ((action == "unplug" || action == "plug") && args.empty()) {
        set_fitted(action == "plug");
    } else if (action == "typical" && args.empty()) {
        set_conversion_seconds(typical_conversion_seconds);
    } else {
        return false;
    }
    return true;
}

void Max6675::report(std::ostream& out) const {
    char line[200];
    std::snprintf(line, sizeof line, "thermocouple %s celsius %g probe %s converter %s conversions %llu reads %llu mode %d\n",
                  name().c_str(), celsius_, probe_open_ ? "open" : "attached", fitted_ ? "fitted" : "unplugged",
                  static_cast<unsigned long long>(conversions()), static_cast<unsigned long long>(reads_), mode_);
    out << line;
}

}  // namespace sim
