// The MCP23008, from its datasheet (Microchip DS21919): register map and reset values, the
// sequential register pointer, the GP pins' drive, and interrupt on change.
#include "sim/devices/mcp23008.h"

#include <cstdio>

namespace sim {

namespace {

constexpr std::uint8_t SEQOP = 1u << 5;  // IOCON: 1 = the pointer stays on its register

}  // namespace

Mcp23008::Mcp23008(Board& board, std::string name, std::uint8_t address_pins)
    : I2cDevice(board, name, static_cast<std::uint8_t>(0x20 | (address_pins & 7))),
      pins_(board, name, "GP", ExpanderPins::Output::none),
      map_{{
          // name      reset  writable  a write to  read                   after a write
          {"IODIR",    0xFF,  0xFF,     IODIR,      nullptr,               [this] { drive_pins(); }},  // 1 = input
          {"IPOL",     0x00,  0xFF,     IPOL,       nullptr,               nullptr},  // 1 = GPIO reads the pin inverted
          {"GPINTEN",  0x00,  0xFF,     GPINTEN,    nullptr,               [this] { compare_with_default(); }},
          {"DEFVAL",   0x00,  0xFF,     DEFVAL,     nullptr,               [this] { compare_with_default(); }},
          // 1 = compare with DEFVAL, 0 = with the pin's last level
          {"INTCON",   0x00,  0xFF,     INTCON,     nullptr,               [this] { compare_with_default(); }},
          // SEQOP b5, DISSLW b4, HAEN b3 (used by the SPI part only), ODR b2, INTPOL b1; b7, b6, b0 read 0
          {"IOCON",    0x00,  0x3E,     IOCON,      nullptr,               nullptr},
          {"GPPU",     0x00,  0xFF,     GPPU,       nullptr,               [this] { drive_pins(); }},  // 100 kOhm pull-ups on inputs
          {"INTF",     0x00,  0x00,     INTF,       nullptr,               nullptr},  // read only: the pins that interrupted
          // read only: GPIO when the interrupt came; reading it clears the interrupt
          {"INTCAP",   0x00,  0x00,     INTCAP,     [this] { return take_interrupt(value_[INTCAP]); }, nullptr},
          // reads the pins (and clears the interrupt); a write goes to the output latch
          {"GPIO",     0x00,  0xFF,     OLAT,       [this] { return take_interrupt(port_value()); }, nullptr},
          {"OLAT",     0x00,  0xFF,     OLAT,       nullptr,               [this] { drive_pins(); }},
      }} {
    set_max_scl_hz(400e3);  // fast mode: 1.7 MHz needs the high-speed master code, which no driver sends
    for (int i = 0; i < registers; ++i) value_[i] = map_[i].reset;
    drive_pins();
    pins_.on_change([this](int bit, bool level, Cycles) { pin_changed(bit, level); });
}

std::uint8_t Mcp23008::port_value() const { return static_cast<std::uint8_t>(pins_.levels() ^ value_[IPOL]); }

std::uint8_t Mcp23008::peek(std::uint8_t address) const {
    if (address >= registers) return 0;
    return address == GPIO ? port_value() : value_[address];
}

// Outputs push OLAT's level; inputs are high impedance, with the pull-up where GPPU has one.
void Mcp23008::drive_pins() {
    for (int bit = 0; bit < ExpanderPins::count; ++bit) {
        const std::uint8_t mask = static_cast<std::uint8_t>(1u << bit);
        ExpanderPins::Output out;
        if (!(value_[IODIR] & mask))
            out = (value_[OLAT] & mask) ? ExpanderPins::Output::high : ExpanderPins::Output::low;
        else
            out = (value_[GPPU] & mask) ? ExpanderPins::Output::pull_up : ExpanderPins::Output::none;
        pins_.set_output(bit, out);
    }
}

// An input with GPINTEN set interrupts when it changes (INTCON 0) or when it differs from its
// DEFVAL bit (INTCON 1).
void Mcp23008::pin_changed(int bit, bool level) {
    const std::uint8_t mask = static_cast<std::uint8_t>(1u << bit);
    if (!(value_[IODIR] & value_[GPINTEN] & mask)) return;
    if ((value_[INTCON] & mask) && level == ((value_[DEFVAL] & mask) != 0)) return;
    raise(mask);
}

// The first interrupt captures the port; until it is cleared, later conditions add nothing.
void Mcp23008::raise(std::uint8_t causes) {
    if (value_[INTF] != 0 || causes == 0) return;
    value_[INTF] = causes;
    value_[INTCAP] = port_value();
}

// Against DEFVAL the condition lasts as long as the mismatch: a clear while it lasts brings
// the interrupt straight back.
void Mcp23008::compare_with_default() {
    const std::uint8_t mismatched = static_cast<std::uint8_t>((pins_.levels() ^ value_[DEFVAL]) & value_[INTCON]);
    raise(static_cast<std::uint8_t>(mismatched & value_[IODIR] & value_[GPINTEN]));
}

std::uint8_t Mcp23008::take_interrupt(std::uint8_t value) {
    value_[INTF] = 0;
    compare_with_default();
    return value;
}

// The pointer moves on after each data byte unless IOCON.SEQOP holds it, and wraps after OLAT.
void Mcp23008::advance() {
    if (value_[IOCON] & SEQOP) return;
    pointer_ = pointer_ >= OLAT ? 0 : static_cast<std::uint8_t>(pointer_ + 1);
}

bool Mcp23008::addressed(std::uint8_t, bool read) {
    phase_ = read ? Phase::reading : Phase::pointer;
    return true;
}

// Writes to addresses past OLAT, and the read-only bits, change nothing; the chip acknowledges them.
bool Mcp23008::write(std::uint8_t byte) {
    if (phase_ == Phase::pointer) {
        pointer_ = byte;
        phase_ = Phase::writing;
        return true;
    }
    if (pointer_ < registers) {
        const Register& r = map_[pointer_];
        std::uint8_t& stored = value_[r.lands_in];
        stored = static_cast<std::uint8_t>((stored & ~r.writable) | (byte & r.writable));
        if (map_[r.lands_in].after_write) map_[r.lands_in].after_write();
    }
    advance();
    return true;
}

std::uint8_t Mcp23008::read() {
    std::uint8_t value = 0;  // past OLAT nothing answers but zeros
    if (pointer_ < registers) value = map_[pointer_].on_read ? map_[pointer_].on_read() : value_[pointer_];
    advance();
    return value;
}

void Mcp23008::report(std::ostream& out) const {
    out << "mcp23008 " << name();
    for (int i = 0; i < registers; ++i) {
        char field[24];
        std::snprintf(field, sizeof field, " %s %02X", map_[i].name, peek(static_cast<std::uint8_t>(i)));
        out << field;
    }
    out << "\n";
    pins_.report(out);
}

}  // namespace sim
