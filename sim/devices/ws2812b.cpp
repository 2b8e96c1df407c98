// A WS2812B string: bits from the high times of the data line, latches from its long lows.
#include "sim/devices/ws2812b.h"

#include <algorithm>
#include <cstdio>

namespace sim {

namespace {

// Data-sheet windows, in seconds.
constexpr double zero_high_min = 0.25e-6, zero_high_max = 0.55e-6;  // T0H 0.40 +-0.15 us
constexpr double one_high_min = 0.65e-6, one_high_max = 0.95e-6;    // T1H 0.80 +-0.15 us
// A pulse of 0.62 us, for example, is reported as a fault and still decoded as a '1'.
constexpr double one_threshold = 0.60e-6;  // between the windows: what a '1' is taken for
constexpr double low_min = 0.30e-6;        // T1L 0.45 -0.15 us, the shortest low of a bit
constexpr double latch_low = 50e-6;        // RES

constexpr int bits_per_led = 24;

std::string rgb(const Ws2812bString::Colour& c) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", c.red, c.green, c.blue);
    return text;
}

}  // namespace

// The first value sets both bounds, whatever they held before.
void Ws2812bString::Range::add(Cycles value) {
    if (count == 0 || value < min) min = value;
    if (count == 0 || value > max) max = value;
    ++count;
}

Ws2812bString::Ws2812bString(Board& board, std::string name, Pin pin, int length)
    : BoardPart(board, std::move(name)), pin_(pin), shown_(static_cast<std::size_t>(length)),
      latch_cycles_(board.chip().cycles(latch_low)) {
    board.pins().on_change(pin_, [this](bool level, Cycles at) { level ? rose(at) : fell(at); });
}

double Ws2812bString::microseconds(Cycles cycles) const { return board_.chip().seconds(cycles) * 1e6; }

// A rise ends the low that the previous fall began. Only lows shorter than the latch time count as
// part of a bit; longer ones separate frames and stay out of the timing range. The very first rise
// has no fall before it and is not measured.
void Ws2812bString::rose(Cycles at) {
    latch_.cancel();
    if (fall_ && at - *fall_ < latch_cycles_) {
        const Cycles low = at - *fall_;
        data_low_.add(low);
        if (board_.chip().seconds(low) < low_min) {
            char what[96];
            std::snprintf(what, sizeof what, "low of %.3f us before bit %zu (at least 0.3 us)", microseconds(low), bits_.size());
            faults_.add(at, what);
        }
    }
    rise_ = at;
}

void Ws2812bString::fell(Cycles at) {
    // Without a recorded rise, as when the line is already high at the start, the pulse has no
    // known length and gives no bit.
    if (!rise_) return;
    const Cycles high = at - *rise_;
    const double seconds = board_.chip().seconds(high);
    const bool one = seconds > one_threshold;
    if (seconds >= zero_high_min && seconds <= zero_high_max) {
        zero_high_.add(high);
    } else if (seconds >= one_high_min && seconds <= one_high_max) {
        one_high_.add(high);
    } else {
        char what[128];
        std::snprintf(what, sizeof what, "high of %.3f us at bit %zu is neither a '0' (0.25-0.55) nor a '1' (0.65-0.95)",
                      microseconds(high), bits_.size());
        faults_.add(at, what);
    }
    // A pulse outside both windows still adds a bit, so the bits after it keep their places in the
    // 24-bit groups.
    bits_.push_back(one);
    ++total_bits_;
    rise_.reset();
    fall_ = at;
    // Every fall arms the latch for 50 us later and the next rise cancels it, so it runs only once
    // the line has stayed low that long.
    latch_.start_at(at + latch_cycles_);
}

// Turns the bits gathered since the last latch into colours. With 50 bits and three LEDs, complete
// is 2: LEDs 0 and 1 are written, and LED 2 is reported with 2 of 24 bits. Bits beyond the end of
// the string are ignored without a fault.
void Ws2812bString::latch() {
    const std::size_t complete = bits_.size() / bits_per_led;
    const std::size_t written = std::min(complete, shown_.size());
    for (std::size_t led = 0; led < written; ++led) {
        std::uint8_t bytes[3] = {0, 0, 0};
        // The first bit on the wire ends up as the top bit of its byte. Wire bytes 10, FF, 00
        // (hex) give red FF, green 10, blue 00, which the report prints as FF1000.
        for (int i = 0; i < bits_per_led; ++i)
            bytes[i / 8] = static_cast<std::uint8_t>((bytes[i / 8] << 1) | (bits_[led * bits_per_led + i] ? 1 : 0));
        shown_[led] = Colour{bytes[1], bytes[0], bytes[2]};  // green, red, blue on the wire
    }
    if (complete < shown_.size() && bits_.size() % bits_per_led != 0) {
        char what[96];
        std::snprintf(what, sizeof what, "LED %zu took %zu of 24 bits before the latch and keeps its colour", complete,
                      bits_.size() % bits_per_led);
        faults_.add(board_.chip().now(), what);
    }
    // A frame holds the whole string, including LEDs this latch did not reach. Past frame_limit no
    // more frames are recorded, but shown_ goes on following the data.
    if (frames_.size() < frame_limit) frames_.push_back({board_.chip().now(), written, shown_});
    // The next bit belongs to LED 0 again, and an incomplete group is not carried over.
    bits_.clear();
}

void Ws2812bString::report(std::ostream& out) const {
    char line[256];
    std::snprintf(line, sizeof line, "leds %s chip WS2812B pin %s length %zu latches %zu bits %zu faults %zu\n",
                  name().c_str(), name_of(pin_).c_str(), shown_.size(), latches(), total_bits_, faults_.count());
    out << line;
    std::snprintf(line, sizeof line, "leds %s timing zero_high_us %.3f %.3f one_high_us %.3f %.3f data_low_us %.3f %.3f\n",
                  name().c_str(), microseconds(zero_high_.min), microseconds(zero_high_.max), microseconds(one_high_.min),
                  microseconds(one_high_.max), microseconds(data_low_.min), microseconds(data_low_.max));
    out << line;
    const Chip& chip = board_.chip();
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        std::snprintf(line, sizeof line, "leds %s frame %zu at %.9f written %zu", name().c_str(), i, chip.seconds(frames_[i].at),
                      frames_[i].written);
        out << line;
        for (const Colour& c : frames_[i].colours) out << ' ' << rgb(c);
        out << "\n";
    }
    // This line gives the current colours even when the latest latches came after the frame list
    // was full.
    out << "leds " << name() << " now";
    for (const Colour& c : shown_) out << ' ' << rgb(c);
    out << "\n";
    faults_.report(out, chip, "leds", name());
}

}  // namespace sim
