// The I/O pins of a port-expander chip as the board sees them: how the chip drives each pin,
// what the board drives from outside (a button to ground), and the level that results. LEDs and
// buttons attach to them as to the microcontroller's own pins:
//
//   auto& u2 = board.i2c(2).attach<sim::Mcp23008>("U2", 0);
//   board.add<sim::ExpanderLed>("LED1", u2.pins(), 0);     // GP0 to an LED to ground
//   board.add<sim::ExpanderButton>("K1", u2.pins(), 3);    // GP3 to a button to ground
//
// Report: "pins <chip> GP0 1 GP1 0 ... GP7 1", the levels from pin 0 up.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/board.h"

namespace sim {

class ExpanderPins {
public:
    static constexpr int count = 8;

    // What the chip does with one pin.
    enum class Output : std::uint8_t {
        none,     // high impedance: unless something pulls it, the pin floats, and reads low
        low,      // driven low
        high,     // driven high
        pull_up,  // a weak pull-up (the MCP23008's 100 kOhm, the PCF8574's current source)
    };

    // `chip`: the chip's part name; `prefix`: its datasheet's pin names ("GP", "P").
    ExpanderPins(Board& board, std::string chip, std::string prefix, Output initial);

    void set_output(int bit, Output output);
    // From outside the chip. A button to ground wins over a weak pull-up and, as a short, over
    // the chip's own drive.
    void drive(int bit, Drive drive);

    bool level(int bit) const { return (levels_ >> bit) & 1u; }
    std::uint8_t levels() const { return levels_; }
    Output output(int bit) const { return output_.at(bit); }
    std::string pin_name(int bit) const;  // "U2.GP3"

    using Listener = std::function<void(int bit, bool level, Cycles at)>;
    void on_change(Listener listener) { listeners_.push_back(std::move(listener)); }

    void report(std::ostream& out) const;

private:
    void settle(int bit);
    Board& board_;
    std::string chip_, prefix_;
    std::array<Output, count> output_;
    std::array<Drive, count> outside_{};
    std::uint8_t levels_ = 0;
    std::vector<Listener> listeners_;
};

// An LED on an expander pin, lit when the pin is at `lit_level`; the report lines are those of
// the LEDs on the chip's own pins: "led <name> U2.GP0 on <cycle> <seconds>".
class ExpanderLed : public BoardPart {
public:
    ExpanderLed(Board& board, std::string name, ExpanderPins& pins, int bit, bool lit_level = true);
    bool lit() const { return trace_.back().lit; }
    const std::vector<Led::Change>& trace() const { return trace_; }
    void report(std::ostream& out) const override;

private:
    ExpanderPins& pins_;
    int bit_;
    bool lit_level_;
    std::vector<Led::Change> trace_;
};

// A push button from an expander pin to ground: "press", "release".
class ExpanderButton : public BoardPart {
public:
    ExpanderButton(Board& board, std::string name, ExpanderPins& pins, int bit);
    void press() { pins_.drive(bit_, Drive::low); }
    void release() { pins_.drive(bit_, Drive::none); }
    bool handle(const std::string& action, const std::vector<std::string>& args) override;

private:
    ExpanderPins& pins_;
    int bit_;
};

}  // namespace sim
