// Pin levels of the simulated chip, made from the port registers, the peripherals that take
// pins over, and the parts of the board that drive them.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/time.h"

namespace sim {

struct Pin {
    std::uint8_t port;  // 0 = A, 1 = B, 2 = C
    std::uint8_t bit;
    bool operator==(const Pin&) const = default;
};
Pin pin(const std::string& name);  // "RB4"
std::string name_of(Pin pin);

enum class Drive : std::uint8_t { none, low, high };

class Pins {
public:
    static constexpr int ports = 3;

    // What the port registers say about a port (the port model keeps this up to date).
    struct PortState {
        std::uint16_t tris = 0xFFFF, lat = 0, ansel = 0, cnpu = 0, cnpd = 0, odc = 0;
        bool operator==(const PortState&) const = default;
    };

    explicit Pins(const Scheduler& clock) : clock_(clock) {}

    void set_implemented(int port, std::uint16_t mask) { implemented_[port] = mask; }
    std::uint16_t implemented(int port) const { return implemented_[port]; }
    bool exists(Pin p) const { return (implemented_[p.port] >> p.bit) & 1u; }
    void set_oscillator_pins(int port, std::uint16_t mask) { oscillator_[port] = mask; }
    void set_floating_level(bool level) { floating_level_ = level; }

    void update_port(int port, const PortState& state);
    const PortState& port_state(int port) const { return state_[port]; }

    // A peripheral drives the pin whatever TRIS says (SPI clock and data out, UART transmit...).
    // An open-drain owner (I2C) only pulls low: released, the line is high through the bus's
    // pull-up resistors unless something outside holds it low.
    // Returns whether anything changed (false when the owner already drives it so).
    bool take(Pin p, bool level, std::string_view owner, bool open_drain = false);
    void release(Pin p);
    std::optional<std::string> owner(Pin p) const;
    // Counts the changes of which pins peripherals own and how they drive them: a model that
    // last saw the count it sees now knows that nobody else has taken or released a pin since.
    std::uint64_t takes() const { return takes_; }
    // A board part drives the pin from outside (a button to ground, a chip's output).
    void drive(Pin p, Drive d);

    // The electrical level on the pin, as a board part sees it.
    bool level(Pin p) const { return (levels_[p.port] >> p.bit) & 1u; }
    // The digital input buffer, as PORTx and peripheral inputs read it: analog pins read 0.
    bool digital_input(Pin p) const { return level(p) && !((state_[p.port].ansel >> p.bit) & 1u); }
    std::uint16_t read_port(int port) const;
    bool driven_by_chip(Pin p) const;

    using Listener = std::function<void(bool level, Cycles at)>;
    void on_change(Pin p, Listener listener);

private:
    void recompute(int port);

    // Per port, one bit a pin: levels are worked out for the 16 pins of a port at once.
    struct PortDrivers {
        std::uint16_t taken = 0;       // a peripheral owns the pin
        std::uint16_t taken_high = 0;  // ... and drives (or, open-drain, releases) it high
        std::uint16_t taken_open_drain = 0;
        std::uint16_t outside_low = 0;   // a board part pulls it low
        std::uint16_t outside_high = 0;  // ... or drives it high
    };

    const Scheduler& clock_;
    std::array<std::uint16_t, ports> implemented_{};
    std::array<std::uint16_t, ports> oscillator_{};
    std::array<std::uint16_t, ports> levels_{};
    std::array<PortState, ports> state_{};
    std::array<PortDrivers, ports> drivers_{};
    std::array<std::array<std::string, 16>, ports> taken_by_{};
    bool floating_level_ = false;
    std::uint64_t takes_ = 0;
    std::array<std::vector<std::pair<std::uint8_t, Listener>>, ports> listeners_;  // by bit, in attach order
    std::array<std::array<std::vector<std::size_t>, 16>, ports> listeners_of_pin_;  // indices into listeners_
    std::array<std::uint16_t, ports> listened_{};  // pins with a listener
};

}  // namespace sim
