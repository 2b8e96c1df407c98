// The Texas Instruments TMP1075 temperature sensor on I2C (7-bit address 0x48 to 0x4F by its
// address pins), from its data sheet: 16-bit registers, high byte first; temperatures as 12-bit
// two's complement in 1/16 °C, left-justified; conversions in virtual time at the rate the
// configuration sets (27.5, 55, 110 or 220 ms), continuous from power-up, stopped by shut-down
// mode and single ones started by the one-shot bit while shut down.
//
//   auto& sensor = board.i2c(2).attach<sim::Tmp1075>();    // address pins to ground: 0x48
//   sensor.set_celsius(-0.5);                              // the die temperature from now on
//
// A conversion takes the temperature as it is when it ends, rounded to 1/16 °C and held to the
// register's range; the temperature register reads 0 until the first one has ended. The model
// ends each conversion one period of the set rate after it began. The ALERT output (fault
// queue, polarity, comparator or interrupt mode) is not modelled: the limits are only stored.
//
// Report line:
//   temperature <name> address 0x48 celsius <T> temp 0x1900 config 0x00FF low 0x1600
//       high 0x1900 conversions <n>
#pragma once
#include <cstdint>
#include <string>

#include "sim/devices/device_timer.h"
#include "sim/devices/register_map.h"

namespace sim {

class Tmp1075 : public I2cWordRegisterDevice {
public:
    explicit Tmp1075(Board& board, std::string name = "TMP1075", std::uint8_t address = 0x48);

    void set_celsius(double celsius) { celsius_ = celsius; }
    double celsius() const { return celsius_; }
    bool converting() const { return conversion_.running(); }
    std::uint64_t conversions() const { return conversion_.ended(); }
    // The seconds a conversion takes at the rate the configuration holds now.
    double conversion_seconds() const;

    // The temperature register's word for `celsius`.
    static std::uint16_t encode(double celsius);

    // "celsius <T>".
    bool handle(const std::string& action, const std::vector<std::string>& args) override;
    void report(std::ostream& out) const override;

private:
    void end_conversion();

    double celsius_ = 25.0;
    DeviceTimer conversion_{board_.chip(), [this] { end_conversion(); }};
};

}  // namespace sim
