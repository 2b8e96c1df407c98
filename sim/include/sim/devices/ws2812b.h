// A string of WS2812B RGB LEDs (Worldsemi data sheet) on one pin: the data line is decoded from
// the pin's level trace in virtual time. Each bit is a high pulse and a low time; the high time
// tells the bit (T0H 0.40 us, T1H 0.80 us, each +-0.15 us), and a low of more than 50 us latches:
// every LED then shows the 24 bits it took since the last latch and the next data starts again
// at the first LED. LED k takes bits 24k to 24k + 23 (green, red, blue, bit 7 first); bits past
// the last LED leave the string; an LED that took no data keeps its colour.
//
// Faults (counted, not fatal): a high time outside both windows (decoded as '1' above 0.6 us),
// a low shorter than 0.3 us between bits, an LED left with fewer than 24 bits at a latch (its
// colour does not change).
//
// Report lines (colours as RRGGBB, in the order of the string from the first LED):
//   leds <name> chip WS2812B pin <pin> length <n> latches <n> bits <n> faults <n>
//   leds <name> timing zero_high_us <min> <max> one_high_us <min> <max> data_low_us <min> <max>
//   leds <name> frame <index> at <seconds> written <LEDs> <RRGGBB> ...   (each latch that showed data)
//   leds <name> now <RRGGBB> ...
//   leds <name> fault <seconds> <what>
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/devices/device_timer.h"
#include "sim/devices/fault_log.h"

namespace sim {

class Ws2812bString : public BoardPart {
public:
    Ws2812bString(Board& board, std::string name, Pin pin, int length = 12);

    struct Colour {
        std::uint8_t red = 0, green = 0, blue = 0;
        bool operator==(const Colour&) const = default;
    };
    // What the string shows now, from its first LED.
    const std::vector<Colour>& colours() const { return shown_; }
    struct Frame {
        Cycles at;               // the latch
        std::size_t written;     // LEDs that took 24 bits
        std::vector<Colour> colours;
    };
    // Every latch after data, in order (the first frame_limit of them).
    const std::vector<Frame>& frames() const { return frames_; }
    static constexpr std::size_t frame_limit = 5000;
    std::size_t latches() const { return static_cast<std::size_t>(latch_.ended()); }
    // Bits since the last latch, not shown yet.
    const std::vector<bool>& pending_bits() const { return bits_; }

    // The extremes of what was measured, in cycles of the chip's clock.
    struct Range {
        Cycles min = 0, max = 0;
        std::size_t count = 0;
        void add(Cycles value);
    };
    const Range& zero_high() const { return zero_high_; }
    const Range& one_high() const { return one_high_; }
    const Range& data_low() const { return data_low_; }  // lows between bits, shorter than a latch
    const FaultLog& faults() const { return faults_; }

    void report(std::ostream& out) const override;

private:
    void rose(Cycles at);
    void fell(Cycles at);
    void latch();
    double microseconds(Cycles cycles) const;

    Pin pin_;
    std::vector<Colour> shown_;
    std::vector<bool> bits_;
    std::optional<Cycles> rise_, fall_;
    Cycles latch_cycles_;
    std::vector<Frame> frames_;
    std::size_t total_bits_ = 0;
    Range zero_high_, one_high_, data_low_;
    FaultLog faults_;
    DeviceTimer latch_{board_.chip(), [this] { latch(); }};  // a low long enough ends the data
};

}  // namespace sim
