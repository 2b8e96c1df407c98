// The resistive touch panel and the buzzer, as the ADC and the pins see them.
#include "sim/devices/touch_panel.h"

#include <cstdio>

#include "sim/adc.h"
#include "sim/pin_select.h"

namespace sim {

namespace {

constexpr double last_column = 127.0, last_row = 63.0;
constexpr double burst_gap_ms = 5.0;

bool pull_up_on(const Pins& pins, Pin p) { return (pins.port_state(p.port).cnpu >> p.bit) & 1u; }

}  // namespace

TouchPanel::TouchPanel(Board& board, std::string name) : BoardPart(board, std::move(name)) {
    Adc& adc = board.chip().get<Adc>();
    adc.connect(x_plate.high, [this] { return sensed(x_plate.high); });
    adc.connect(y_plate.low, [this] { return sensed(y_plate.low); });
}

void TouchPanel::press(double x, double y, double contact_ohms) { finger_ = Finger{x, y, contact_ohms}; }
void TouchPanel::release() { finger_.reset(); }

bool TouchPanel::drives(Pin end) const {
    // A mapped output function replaces the latch on the pin: the plate end is not at the latch's rail.
    return board_.chip().pins().driven_by_chip(end) &&
           board_.chip().get<PinSelect>().output_of(end) == PinSelect::Output::none;
}

double TouchPanel::rail(Pin end) const {
    return board_.chip().pins().level(end) ? board_.chip().get<Adc>().avdd() : 0.0;
}

std::optional<Adc::Source> TouchPanel::plate_at(const Plate& plate, double position) const {
    const bool low = drives(plate.low), high = drives(plate.high);
    if (low && high) {
        const double f = plate.at_first_pixel + (plate.at_last_pixel - plate.at_first_pixel) * position;
        // The contact point divides the plate: both parts lead to a rail, in parallel.
        return Adc::Source{rail(plate.low) + (rail(plate.high) - rail(plate.low)) * f, plate.ohms * f * (1 - f)};
    }
    // No current flows: the whole plate sits at the one rail, behind its part up to the contact.
    if (low) return Adc::Source{rail(plate.low), plate.ohms * position};
    if (high) return Adc::Source{rail(plate.high), plate.ohms * (1 - position)};
    return std::nullopt;
}

Adc::Source TouchPanel::sensed(Pin sensing) const {
    const Pins& pins = board_.chip().pins();
    const double avdd = board_.chip().get<Adc>().avdd();
    const bool on_x = sensing == x_plate.high;
    const Plate& own = on_x ? x_plate : y_plate;
    const Plate& other = on_x ? y_plate : x_plate;
    // The sensing pin's own plate, driven at its far end, holds the pin at that rail.
    const Pin far_end = sensing == own.low ? own.high : own.low;
    if (drives(far_end)) return {rail(far_end), own.ohms};

    const bool pulled_up = pull_up_on(pins, sensing);
    if (finger_) {
        const double position = on_x ? (last_row - finger_->y) / last_row : finger_->x / last_column;
        if (const auto contact = plate_at(other, position)) {
            // Behind the pin: the contact point's plate, the finger and the sensing plate (its
            // whole length, at most).
            const double path = contact->ohms + finger_->ohms + own.ohms;
            if (!pulled_up) return {contact->volts, path};
            // The pull-up and the contact resistance divide between the supply and the contact
            // point; the pull-up sits in parallel with the path.
            return {contact->volts + (avdd - contact->volts) * finger_->ohms / (finger_->ohms + pull_up_ohms),
                    path * pull_up_ohms / (path + pull_up_ohms)};
        }
    }
    if (pulled_up) return {avdd, pull_up_ohms};
    return {avdd / 2, floating_ohms};  // a floating plate: the level is not defined, mid-scale here
}

bool TouchPanel::handle(const std::string& action, const std::vector<std::string>& args) {
    if (action == "press" && (args.size() == 2 || args.size() == 3)) {
        press(std::stod(args[0]), std::stod(args[1]), args.size() == 3 ? std::stod(args[2]) : default_contact_ohms);
    } else if (action == "release" && args.empty()) {
        release();
    } else {
        return false;
    }
    return true;
}

void TouchPanel::report(std::ostream& out) const {
    char line[160];
    if (finger_)
        std::snprintf(line, sizeof line, "touch %s pressed %g %g %g\n", name().c_str(), finger_->x, finger_->y,
                      finger_->ohms);
    else
        std::snprintf(line, sizeof line, "touch %s released\n", name().c_str());
    out << line;
}

Buzzer::Buzzer(Board& board, std::string name, Pin pin) : BoardPart(board, std::move(name)), pin_(pin) {
    board.pins().on_change(pin, [this](bool level, Cycles at) {
        if (level) {
            rose_at_ = at;
            return;
        }
        const Cycles gap = board_.chip().cycles(burst_gap_ms / 1000.0);
        if (bursts_.empty() || rose_at_ - bursts_.back().end >= gap) bursts_.push_back({rose_at_, at, 0, 0});
        Burst& b = bursts_.back();
        b.end = at;
        b.pulses += 1;
        b.high += at - rose_at_;
    });
}

int Buzzer::pulses() const {
    int n = 0;
    for (const Burst& b : bursts_) n += b.pulses;
    return n;
}

void Buzzer::report(std::ostream& out) const {
    const Chip& chip = board_.chip();
    char line[160];
    std::snprintf(line, sizeof line, "buzzer %s %s bursts %zu pulses %d\n", name().c_str(), name_of(pin_).c_str(),
                  bursts_.size(), pulses());
    out << line;
    for (const Burst& b : bursts_) {
        std::snprintf(line, sizeof line, "buzzer %s burst %.6f %.3f %d %.3f\n", name().c_str(), chip.seconds(b.start),
                      chip.seconds(b.end - b.start) * 1e3, b.pulses, chip.seconds(b.high) * 1e3);
        out << line;
    }
}

}  // namespace sim
