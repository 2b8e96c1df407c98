// Pin levels of the port expanders, and the LEDs and buttons on them.
#include "sim/devices/expander_pins.h"

#include <cstdio>
#include <stdexcept>

namespace sim {

// Keeps one level bit for each pin of an expander port, worked out from the port's own output and
// from what drives the pin outside. set_output and drive each store their side and call settle,
// which updates levels_ and calls the listeners when the level changes. ExpanderLed is such a
// listener and keeps a trace for its report, while ExpanderButton turns press and release actions
// into calls.
ExpanderPins::ExpanderPins(Board& board, std::string chip, std::string prefix, Output initial)
    : board_(board), chip_(std::move(chip)), prefix_(std::move(prefix)) {
    output_.fill(initial);
    for (int bit = 0; bit < count; ++bit) settle(bit);
}

std::string ExpanderPins::pin_name(int bit) const { return chip_ + "." + prefix_ + std::to_string(bit); }

void ExpanderPins::set_output(int bit, Output output) {
    // at() throws for a bit out of range, before settle uses the same index unchecked.
    output_.at(bit) = output;
    settle(bit);
}

void ExpanderPins::drive(int bit, Drive drive) {
    outside_.at(bit) = drive;
    settle(bit);
}

// An outside drive wins over the port's output; with Drive::none, high and pull_up give 1 and
// other outputs give 0. With levels_ 0xFF, driving bit 3 low uses mask 0x08 and leaves 0xF7.
void ExpanderPins::settle(int bit) {
    bool level = false;
    if (outside_[bit] != Drive::none)
        level = outside_[bit] == Drive::high;
    else
        level = output_[bit] == Output::high || output_[bit] == Output::pull_up;
    const std::uint8_t mask = static_cast<std::uint8_t>(1u << bit);
    if (level == ((levels_ & mask) != 0)) return;
    levels_ = static_cast<std::uint8_t>(level ? levels_ | mask : levels_ & ~mask);
    const Cycles now = board_.chip().now();
    for (auto& listener : listeners_) listener(bit, level, now);
}

void ExpanderPins::report(std::ostream& out) const {
    out << "pins " << chip_;
    for (int bit = 0; bit < count; ++bit) out << ' ' << prefix_ << bit << ' ' << (level(bit) ? 1 : 0);
    out << "\n";
}

ExpanderLed::ExpanderLed(Board& board, std::string name, ExpanderPins& pins, int bit, bool lit_level)
    : BoardPart(board, std::move(name)), pins_(pins), bit_(bit), lit_level_(lit_level) {
    if (bit < 0 || bit >= ExpanderPins::count) throw std::invalid_argument("an expander has pins 0 to 7");
    // Listeners hear changes only, so the state at construction has to be recorded here.
    trace_.push_back({board.chip().now(), pins.level(bit) == lit_level_});
    pins.on_change([this](int changed, bool level, Cycles at) {
        if (changed == bit_) trace_.push_back({at, level == lit_level_});
    });
}

void ExpanderLed::report(std::ostream& out) const {
    const Chip& chip = board_.chip();
    for (const Led::Change& c : trace_) {
        char line[160];
        std::snprintf(line, sizeof line, "led %s %s %s %llu %.9f\n", name().c_str(), pins_.pin_name(bit_).c_str(),
                      c.lit ? "on" : "off", static_cast<unsigned long long>(c.at), chip.seconds(c.at));
        out << line;
    }
}

ExpanderButton::ExpanderButton(Board& board, std::string name, ExpanderPins& pins, int bit)
    : BoardPart(board, std::move(name)), pins_(pins), bit_(bit) {
    if (bit < 0 || bit >= ExpanderPins::count) throw std::invalid_argument("an expander has pins 0 to 7");
}

bool ExpanderButton::handle(const std::string& action, const std::vector<std::string>& args) {
    if (!args.empty()) return false;
    if (action == "press")
        press();
    else if (action == "release")
        release();
    else
        return false;
    return true;
}

}  // namespace sim
