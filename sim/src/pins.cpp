// Pin resolution: oscillator, peripheral, latch, outside driver, pull resistors, in that order.
#include "sim/pins.h"

#include <stdexcept>

namespace sim {

// Combines everything that acts on a port's pins into one level per pin. Port registers, a
// peripheral taking a pin and an outside driver each store their part and then call recompute,
// which runs resolve over the port's 16 bits, stores the resulting word and tells the listeners of
// pins that changed. read_port works from that stored word, so a new input to resolve needs its
// own recompute call.
Pin pin(const std::string& name) {
    if (name.size() < 3 || name[0] != 'R' || name[1] < 'A' || name[1] > 'C') throw std::invalid_argument("pin " + name);
    const int bit = std::stoi(name.substr(2));
    if (bit < 0 || bit > 15) throw std::invalid_argument("pin " + name);
    // The port letter becomes an index from A = 0: "RB14" gives port 1, bit 14.
    return Pin{static_cast<std::uint8_t>(name[1] - 'A'), static_cast<std::uint8_t>(bit)};
}

std::string name_of(Pin p) { return std::string("R") + static_cast<char>('A' + p.port) + std::to_string(p.bit); }

void Pins::update_port(int port, const PortState& state) {
    state_[port] = state;
    recompute(port);
}

void Pins::take(Pin p, bool level, const std::string& owner, bool open_drain) {
    taken_[p.port][p.bit] = level;
    taken_by_[p.port][p.bit] = owner;
    taken_open_drain_[p.port][p.bit] = open_drain;
    recompute(p.port);
}

void Pins::release(Pin p) {
    // The open-drain flag can stay behind, because resolve reads it only while a level is taken.
    taken_[p.port][p.bit].reset();
    taken_by_[p.port][p.bit].clear();
    recompute(p.port);
}

std::optional<std::string> Pins::owner(Pin p) const {
    if (!taken_[p.port][p.bit]) return std::nullopt;
    return taken_by_[p.port][p.bit];
}

void Pins::drive(Pin p, Drive d) {
    external_[p.port][p.bit] = d;
    recompute(p.port);
}

bool Pins::driven_by_chip(Pin p) const {
    if (!exists(p) || ((oscillator_[p.port] >> p.bit) & 1u)) return false;
    return taken_[p.port][p.bit].has_value() || !((state_[p.port].tris >> p.bit) & 1u);
}

bool Pins::resolve(Pin p) const {
    if (!exists(p)) return false;
    if ((oscillator_[p.port] >> p.bit) & 1u) return false;  // the crystal owns it
    if (const auto& level = taken_[p.port][p.bit]) {
        // A high open-drain output has let go of the line, so the pin is high unless the outside
        // pulls it low.
        if (!*level || !taken_open_drain_[p.port][p.bit]) return *level;
        return external_[p.port][p.bit] != Drive::low;
    }
    const PortState& s = state_[p.port];
    const bool output = !((s.tris >> p.bit) & 1u);
    const Drive outside = external_[p.port][p.bit];
    if (output) {
        const bool latch = (s.lat >> p.bit) & 1u;
        const bool open_drain = (s.odc >> p.bit) & 1u;
        if (!(open_drain && latch)) return latch;  // an open-drain output only pulls low
    }
    if (outside == Drive::low) return false;
    if (outside == Drive::high) return true;
    if ((s.cnpu >> p.bit) & 1u) return true;
    if ((s.cnpd >> p.bit) & 1u) return false;
    return floating_level_;
}

std::uint16_t Pins::read_port(int port) const {
    // Pins set to analog in ANSEL read as 0 here, whatever their level.
    return static_cast<std::uint16_t>(levels_[port] & ~state_[port].ansel & implemented_[port]);
}

void Pins::on_change(Pin p, Listener listener) { listeners_.emplace_back(p, std::move(listener)); }

void Pins::recompute(int port) {
    std::uint16_t next = 0;
    for (std::uint8_t bit = 0; bit < 16; ++bit)
        if (resolve(Pin{static_cast<std::uint8_t>(port), bit})) next |= static_cast<std::uint16_t>(1u << bit);
    const std::uint16_t changed = next ^ levels_[port];
    // Stored before the listeners run: one that drives a pin on this port re-enters recompute,
    // which must compare with the new word or it would report the same change again.
    levels_[port] = next;
    if (!changed) return;
    // By index: a listener may attach further listeners.
    for (std::size_t i = 0; i < listeners_.size(); ++i) {
        const Pin p = listeners_[i].first;
        if (p.port == port && ((changed >> p.bit) & 1u)) listeners_[i].second(((next >> p.bit) & 1u) != 0, clock_.now());
    }
}

}  // namespace sim
