// Pin resolution: oscillator, peripheral, latch, outside driver, pull resistors, in that order.
#include "sim/pins.h"

#include <bit>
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
    if (state == state_[port]) return;  // a write that changes no setting changes no level
    state_[port] = state;
    recompute(port);
}

namespace {
void assign(std::uint16_t& mask, std::uint16_t bit, bool on) { mask = on ? (mask | bit) : (mask & ~bit); }
}  // namespace

bool Pins::take(Pin p, bool level, std::string_view owner, bool open_drain) {
    PortDrivers& d = drivers_[p.port];
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << p.bit);
    // A peripheral that drives its pin again as it already does changes nothing.
    if ((d.taken & bit) && ((d.taken_high & bit) != 0) == level && ((d.taken_open_drain & bit) != 0) == open_drain &&
        taken_by_[p.port][p.bit] == owner)
        return false;
    d.taken |= bit;
    assign(d.taken_high, bit, level);
    assign(d.taken_open_drain, bit, open_drain);
    taken_by_[p.port][p.bit] = owner;
    ++takes_;
    recompute(p.port);
    return true;
}

void Pins::release(Pin p) {
    drivers_[p.port].taken &= static_cast<std::uint16_t>(~(1u << p.bit));
    taken_by_[p.port][p.bit].clear();
    ++takes_;
    recompute(p.port);
}

std::optional<std::string> Pins::owner(Pin p) const {
    if (!((drivers_[p.port].taken >> p.bit) & 1u)) return std::nullopt;
    return taken_by_[p.port][p.bit];
}

void Pins::drive(Pin p, Drive d) {
    PortDrivers& drivers = drivers_[p.port];
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << p.bit);
    assign(drivers.outside_low, bit, d == Drive::low);
    assign(drivers.outside_high, bit, d == Drive::high);
    recompute(p.port);
}

bool Pins::driven_by_chip(Pin p) const {
    if (!exists(p) || ((oscillator_[p.port] >> p.bit) & 1u)) return false;
    return ((drivers_[p.port].taken >> p.bit) & 1u) || !((state_[p.port].tris >> p.bit) & 1u);
}

std::uint16_t Pins::read_port(int port) const {
    // Pins set to analog in ANSEL read as 0 here, whatever their level.
    return static_cast<std::uint16_t>(levels_[port] & ~state_[port].ansel & implemented_[port]);
}

void Pins::on_change(Pin p, Listener listener) {
    listeners_of_pin_[p.port][p.bit].push_back(listeners_[p.port].size());
    listeners_[p.port].emplace_back(p.bit, std::move(listener));
    listened_[p.port] |= static_cast<std::uint16_t>(1u << p.bit);
}

// Per pin, the first that applies: a missing pin or the crystal's reads 0; a peripheral's level
// (open-drain: released, high unless pulled low outside); an output's latch (open-drain: only
// low); an outside driver; the pull-up, the pull-down; the floating level.
void Pins::recompute(int port) {
    const PortState& s = state_[port];
    const PortDrivers& d = drivers_[port];
    const std::uint16_t peripheral = static_cast<std::uint16_t>(d.taken_high & ~(d.taken_open_drain & d.outside_low));
    const std::uint16_t latch_drives = static_cast<std::uint16_t>(~s.tris & ~(s.odc & s.lat));
    const std::uint16_t floating = floating_level_ ? 0xFFFF : 0;
    const std::uint16_t undriven =
        static_cast<std::uint16_t>(~d.outside_low & (d.outside_high | s.cnpu | (~s.cnpd & floating)));
    const std::uint16_t port_side = static_cast<std::uint16_t>((latch_drives & s.lat) | (~latch_drives & undriven));
    const std::uint16_t next = static_cast<std::uint16_t>(implemented_[port] & ~oscillator_[port] &
                                                          ((d.taken & peripheral) | (~d.taken & port_side)));
    const std::uint16_t changed = next ^ levels_[port];
    levels_[port] = next;
    const std::uint16_t heard = changed & listened_[port];
    if (!heard) return;
    // In the order they were attached, and by index: a listener may attach further listeners.
    auto& listeners = listeners_[port];
    if (!(heard & (heard - 1))) {  // one pin changed: only its own listeners
        const int bit = std::countr_zero(heard);
        const bool level = ((next >> bit) & 1u) != 0;
        const auto& own = listeners_of_pin_[port][bit];
        for (std::size_t i = 0; i < own.size(); ++i) listeners[own[i]].second(level, clock_.now());
        return;
    }
    for (std::size_t i = 0; i < listeners.size(); ++i) {
        const std::uint8_t bit = listeners[i].first;
        if ((changed >> bit) & 1u) listeners[i].second(((next >> bit) & 1u) != 0, clock_.now());
    }
}

}  // namespace sim
