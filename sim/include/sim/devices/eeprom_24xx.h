// A 24-series serial EEPROM on I2C with 16-bit memory addresses (24LC256 and its kin), from the
// datasheets: byte and page writes, the internal write cycle that starts at the STOP and during
// which the part acknowledges nothing, random, current-address and sequential reads. Erased
// cells read 0xFF.
//
//   auto& eeprom = board.i2c(2).attach<sim::Eeprom24xx>("EEPROM");   // 24LC256 at 0x50
//   eeprom.stick_bit(0x10, 1, false);                                  // a worn cell
//
// Report: "eeprom EEPROM size 32768 page 64 write-cycle 0.005000000 cycles <n> busy no", one line
// per write cycle "eeprom-write EEPROM at <s> address 0010 bytes AA", and a hex dump of every
// 16-byte row that holds anything but 0xFF: "eeprom-data EEPROM 0010 AA FF FF ...".
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/i2c_bus.h"

namespace sim {

// The part's size, page and write-cycle time; the defaults are the 24LC256's.
struct EepromGeometry {
    std::size_t size = 32768;  // bytes, a power of two: address bits above it are ignored
    std::size_t page = 64;     // a page write wraps inside its page
    double write_cycle_s = 5e-3;
};

class Eeprom24xx : public I2cDevice {
public:
    using Geometry = EepromGeometry;
    // `address_pins`: A2..A0, giving the 7-bit address 0x50 + address_pins.
    Eeprom24xx(Board& board, std::string name, std::uint8_t address_pins = 0, Geometry geometry = {});

    const Geometry& geometry() const { return geometry_; }
    // What a read of the cell returns (stuck bits included).
    std::uint8_t cell(std::size_t address) const;
    // Contents programmed beforehand, as a programmer would.
    void load(std::size_t address, const std::vector<std::uint8_t>& bytes);
    // A worn cell: the bit reads `level` whatever is written.
    void stick_bit(std::size_t address, int bit, bool level);
    void set_write_cycle(double seconds) { geometry_.write_cycle_s = seconds; }
    bool busy() const;
    std::size_t pointer() const { return pointer_; }

    struct WriteCycle {
        Cycles at;  // the STOP that started it
        std::size_t address;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<WriteCycle>& write_cycles() const { return cycles_; }

    void start() override;
    bool addressed(std::uint8_t address, bool read) override;
    bool write(std::uint8_t byte) override;
    std::uint8_t read() override;
    void stop() override;

    // Script: "load <address> <hex bytes...>", "stuck <address> <bit> <0|1>", "write-cycle <time>".
    bool handle(const std::string& action, const std::vector<std::string>& args) override;
    void report(std::ostream& out) const override;

private:
    std::size_t mask() const { return geometry_.size - 1; }
    Geometry geometry_;
    std::vector<std::uint8_t> memory_;
    std::map<std::size_t, std::pair<std::uint8_t, std::uint8_t>> stuck_;  // address: mask, levels

    enum class Phase : std::uint8_t { idle, address_high, address_low, data, reading } phase_ = Phase::idle;
    std::size_t pointer_ = 0;       // the internal address counter
    std::size_t write_start_ = 0;   // where the page write began
    std::map<std::size_t, std::uint8_t> page_;  // bytes received for the page, by address
    std::vector<std::uint8_t> received_;        // in the order they came
    Cycles busy_until_ = 0;
    std::vector<WriteCycle> cycles_;
};

}  // namespace sim
