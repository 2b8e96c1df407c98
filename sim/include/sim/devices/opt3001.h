// The Texas Instruments OPT3001 ambient-light sensor on I2C (7-bit address 0x44 to 0x47 by its
// ADDR pin), from its data sheet: 16-bit registers, high byte first; conversions of 100 ms or
// 800 ms in single-shot or continuous mode, in virtual time; results as exponent and mantissa
// (0.01 lux x 2^E x R) at the automatic or a manual full-scale range; the conversion-ready and
// overflow flags.
//
//   auto& sensor = board.i2c(2).attach<sim::Opt3001>();    // ADDR to ground: 0x44
//   sensor.set_lux(1000);                                  // the light from now on
//
// Each conversion takes the light as it is when the conversion ends. The automatic range picks
// the smallest exponent whose mantissa holds the light. The interrupt comparison (flags high and
// low, fault count, latch, the INT pin) is not modelled: those flags read 0 and the limits are
// only stored.
//
// Report line:
//   light <name> address 0x44 lux <E> result 0x5C35 config 0xC480 low 0x19C4 high 0x5C35
//       conversions <n>
#pragma once
#include <cstdint>
#include <string>

#include "sim/devices/device_timer.h"
#include "sim/devices/register_map.h"

namespace sim {

class Opt3001 : public I2cWordRegisterDevice {
public:
    explicit Opt3001(Board& board, std::string name = "OPT3001", std::uint8_t address = 0x44);

    void set_lux(double lux) { lux_ = lux < 0 ? 0 : lux; }
    double lux() const { return lux_; }
    bool converting() const { return conversion_.running(); }
    std::uint64_t conversions() const { return conversion_.ended(); }

    // The result word for `lux` at a full-scale range: 0 to 11 manual (exponent = range), 12 and
    // above automatic. `overflow` tells whether the light exceeded the range.
    struct Reading {
        std::uint16_t word;
        bool overflow;
    };
    static Reading encode(double lux, unsigned range);

    // "lux <E>".
    bool handle(const std::string& action, const std::vector<std::string>& args) override;
    void report(std::ostream& out) const override;

private:
    void start_conversion();
    void end_conversion();

    double lux_ = 0;
    DeviceTimer conversion_{board_.chip(), [this] { end_conversion(); }};
};

}  // namespace sim
