// Board parts, scripts and the report.
#include "sim/board.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "sim/i2c_bus.h"
#include "sim/spi_bus.h"

namespace sim {

// The default for a part that takes no script actions: false makes Board::script report the action
// as unknown.
bool BoardPart::handle(const std::string&, const std::vector<std::string>&) { return false; }

Board::Board(Part part, std::uint32_t crystal_hz) : chip_(part, crystal_hz) {}

// Returns the first part of that name, so a later one with the same name cannot be reached by a
// script. The board keeps ownership; nullptr means no match.
BoardPart* Board::part(const std::string& name) const {
    for (auto& p : parts_)
        if (p->name() == name) return p.get();
    return nullptr;
}

Cycles parse_time(const Chip& chip, const std::string& text) {
    const TimeText time = parse_time_text(text);
    // A time in seconds depends on the chip for its cycle count, while "1000cyc" is 1000 cycles on
    // any board.
    if (!time.cycles) return chip.cycles(time.number);
    // The same bound in cycles of this board's crystal.
    if (time.number > max_virtual_seconds * chip.crystal_hz())
        throw std::invalid_argument("\"" + text + "\" is out of range: at most " +
                                    std::to_string(static_cast<long long>(max_virtual_seconds * chip.crystal_hz())) + " cycles");
    return static_cast<Cycles>(time.number);
}

// Takes "TIME PART ACTION [ARGS]", split at white space. Time and part are checked now, the action
// only when the event runs, since just the part knows its actions.
void Board::script(const std::string& line) {
    std::istringstream in(line);
    std::string when, who, action, arg;
    if (!(in >> when >> who >> action)) throw std::invalid_argument("a script line needs a time, a part and an action");
    const Cycles at_cycle = parse_time(chip_, when);
    std::vector<std::string> args;
    while (in >> arg) args.push_back(arg);
    BoardPart* target = part(who);
    if (!target) throw std::invalid_argument("no part " + who + " on this board");
    // The event outlives this call, so the strings are captured by copy. target is a plain pointer
    // to a part the board owns.
    at(at_cycle, [target, action, args, line] {
        bool known = false;
        try {
            known = target->handle(action, args);
        } catch (const std::logic_error& e) {
            // The parts read their arguments with the standard conversions, whose own message is
            // only the function's name.
            const std::string what = e.what();
            throw std::invalid_argument("script line \"" + line + "\": " +
                                        (what.rfind("sto", 0) == 0 ? "an argument is not a number" : what));
        }
        if (!known) throw std::invalid_argument("script line \"" + line + "\": " + target->name() + " has no action " + action + " with these arguments");
    });
}

void Board::report(std::ostream& out) const {
    for (auto& p : parts_) p->report(out);
}

// The bus is created on first use and kept in slot number - 1, so each later call for the same
// number gets the same object. Being added as a part, it also takes part in the report.
I2cBus& Board::i2c(int number) {
    if (number != 1 && number != 2) throw std::invalid_argument("the chip has I2C1 and I2C2 only");
    // A reference to the slot, so that the assignment below fills the array and not a local copy.
    I2cBus*& bus = i2c_[number - 1];
    if (!bus) bus = &add<I2cBus>(number);
    return *bus;
}

// Works as i2c() does, with its own slots.
SpiBus& Board::spi(int number) {
    if (number != 1 && number != 2) throw std::invalid_argument("the chip has SPI1 and SPI2 only");
    SpiBus*& bus = spi_[number - 1];
    if (!bus) bus = &add<SpiBus>(number);
    return *bus;
}

Led::Led(Board& board, std::string name, Pin pin, bool lit_level)
    : BoardPart(board, std::move(name)), pin_(pin), lit_level_(lit_level) {
    Pins& pins = board.pins();
    // The state at construction is the first entry, so the trace is never empty and lit() may read
    // its last element. With lit_level false, a low pin counts as lit.
    trace_.push_back({board.chip().now(), pins.level(pin) == lit_level_});
    // The callback holds this, so the Led must stay at its address while the pins can still
    // change.
    pins.on_change(pin, [this](bool level, Cycles at) { trace_.push_back({at, level == lit_level_}); });
}

bool Led::lit() const { return trace_.back().lit; }

void Led::report(std::ostream& out) const {
    Chip& chip = board_.chip();
    for (const Change& c : trace_) {
        char line[160];
        std::snprintf(line, sizeof line, "led %s %s %s %llu %.9f\n", name().c_str(), name_of(pin_).c_str(),
                      c.lit ? "on" : "off", static_cast<unsigned long long>(c.at), chip.seconds(c.at));
        out << line;
    }
}

Button::Button(Board& board, std::string name, Pin pin) : BoardPart(board, std::move(name)), pin_(pin) {}

void Button::press() { set(true); }
void Button::release() { set(false); }

// A press pulls the pin low; a release stops driving it, which leaves the level to whatever else
// acts on the pin.
void Button::set(bool pressed) {
    Pins& pins = board_.pins();
    const Drive final_drive = pressed ? Drive::low : Drive::none;
    const Drive other = pressed ? Drive::none : Drive::low;
    pins.drive(pin_, final_drive);
    // Contact bounce: the pin flips back and forth before it settles.
    Cycles t = board_.chip().now();
    // With 2 bounces of 100 cycles, a press drives low at once, lets go at +100, low at +200, lets
    // go at +300 and low at +400. Each round ends on the final drive, so the pin settles correctly
    // for any count, and 0 gives one clean edge.
    for (int i = 0; i < bounces_; ++i) {
        t += bounce_period_;
        board_.at(t, [&pins, p = pin_, other] { pins.drive(p, other); });
        t += bounce_period_;
        board_.at(t, [&pins, p = pin_, final_drive] { pins.drive(p, final_drive); });
    }
    // A bounce setting serves one press or release; the next edge is clean unless it is set again.
    bounces_ = 0;
}

bool Button::handle(const std::string& action, const std::vector<std::string>& args) {
    if (action == "press" && args.empty()) {
        press();
    } else if (action == "release" && args.empty()) {
        release();
    } else if (action == "bounce" && args.size() == 2) {
        // Only arms the next edge and moves no pin. A bad number or time throws a logic_error,
        // which the scheduled event in Board::script turns into a message with the script line.
        bounces_ = std::stoi(args[0]);
        bounce_period_ = parse_time(board_.chip(), args[1]);
    } else {
        return false;
    }
    return true;
}

}  // namespace sim
