// The MCP23008 8-bit I/O expander on I2C, from its datasheet: eleven registers behind a register
// pointer, eight GP pins with directions, pull-ups and input polarity, and interrupt on change
// with its flag and capture registers. The pins are board-visible (see expander_pins.h).
//
//   auto& u2 = board.i2c(2).attach<sim::Mcp23008>("U2", 0);   // address pins A2..A0 = 0: 0x20
//   u2.pins().drive(3, sim::Drive::low);                       // something pulls GP3 low
//
// Report: "mcp23008 U2 IODIR FF IPOL 00 ... GPIO 00 OLAT 00" (GPIO as a read would give it),
// then the pins line.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "sim/devices/expander_pins.h"
#include "sim/i2c_bus.h"

namespace sim {

class Mcp23008 : public I2cDevice {
public:
    static constexpr int registers = 11;  // 0x00 IODIR to 0x0A OLAT

    Mcp23008(Board& board, std::string name, std::uint8_t address_pins = 0);

    ExpanderPins& pins() { return pins_; }
    // A register as the chip holds it, read without side effects; GPIO gives what a read would.
    std::uint8_t peek(std::uint8_t address) const;
    // The INT output's logical state (its pin level follows IOCON.INTPOL and ODR).
    bool interrupt_active() const { return value_[INTF] != 0; }

    void start() override { phase_ = Phase::idle; }
    bool addressed(std::uint8_t address, bool read) override;
    bool write(std::uint8_t byte) override;
    std::uint8_t read() override;
    void stop() override { phase_ = Phase::idle; }

    void report(std::ostream& out) const override;

private:
    enum Index : std::uint8_t { IODIR, IPOL, GPINTEN, DEFVAL, INTCON, IOCON, GPPU, INTF, INTCAP, GPIO, OLAT };
    struct Register {
        const char* name;
        std::uint8_t reset;
        std::uint8_t writable;                    // bits a write changes; the others stay
        Index lands_in;                           // the register a write goes to
        std::function<std::uint8_t()> on_read;    // the value a read returns, with its side effects
        std::function<void()> after_write;
    };

    std::uint8_t port_value() const;  // GPIO as read: pin levels, inverted where IPOL says
    void drive_pins();
    void pin_changed(int bit, bool level);
    void raise(std::uint8_t causes);
    std::uint8_t take_interrupt(std::uint8_t value);  // a read of GPIO or INTCAP: clears INTF
    void compare_with_default();
    void advance();

    ExpanderPins pins_;
    std::array<Register, registers> map_;
    std::array<std::uint8_t, registers> value_{};
    enum class Phase : std::uint8_t { idle, pointer, writing, reading } phase_ = Phase::idle;
    std::uint8_t pointer_ = 0;
};

}  // namespace sim
