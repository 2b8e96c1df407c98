// The Texas Instruments HDC2080 humidity and temperature sensor on I2C (7-bit address 0x40 with
// ADDR low, 0x41 with ADDR high), from its data sheet: the register map with its reset values,
// manufacturer ID 0x5449 and device ID 0x07D0, on-demand measurements (MEAS_TRIG, cleared when
// the conversion ends) and automatic measurement mode (AMM: 1/120 Hz to 5 Hz after one trigger),
// conversion times by resolution (14, 11 or 9 bits), the offset registers applied to the results,
// the peak registers, the threshold comparison of the upper result bytes, the status flags of
// INTERRUPT/DRDY (cleared by reading it) and the DRDY/INT pin, and the self-clearing soft reset.
//
//   auto& sensor = board.i2c(2).attach<sim::Hdc2080>();   // ADDR to ground: 0x40
//   sensor.set_temperature(24.5);                          // degrees C
//   sensor.set_humidity(45.0);                             // %RH
//
// Results: T = raw / 65536 x 165 - 40 and RH = raw / 65536 x 100; the offset registers add
// their two's complement value in steps of 165/1024 degrees (64 counts) and 100/512 %RH
// (128 counts). The status flags: DRDY_STATUS at the end of every conversion; TH/TL/HH/HL when
// the result's upper byte is above the high or below the low threshold. In level-sensitive mode
// (INT_MODE 0) a flag stays until INTERRUPT/DRDY is read; in comparator mode (INT_MODE 1) the
// threshold flags follow each conversion and a read clears only DRDY_STATUS. The pin is
// asserted while a flag is set whose bit INTERRUPT_ENABLE sets; it drives its INT_POL level
// then and the other level otherwise, and is high impedance while DRDY/INT_EN is 0. The heater
// is only counted: it does not warm the model.
//
// Report line:
//   humidity <name> address 0x40 celsius <t> percent <h> config 0x.. meas 0x.. enable 0x..
//       status 0x.. thresholds 0x01 0xFF 0x00 0xFF offsets 0x00 0x00 int asserted|idle|off
//       heater_pulses <n> measurements <n>
// Script actions: "celsius <t>", "humidity <%RH>".
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/devices/device_timer.h"
#include "sim/devices/register_map.h"

namespace sim {

class Hdc2080 : public I2cByteRegisterDevice {
public:
    explicit Hdc2080(Board& board, std::string name = "HDC2080", std::uint8_t address = 0x40);

    void set_temperature(double celsius) { celsius_ = celsius; }
    void set_humidity(double percent) { percent_ = percent; }

    static std::uint16_t raw_temperature(double celsius);  // before resolution and offset
    static std::uint16_t raw_humidity(double percent);

    bool converting() const { return conversion_.running(); }
    double conversion_seconds() const;  // for the resolutions and measurement in force
    double automatic_period() const;    // 0: automatic measurement off
    std::size_t measurements() const { return static_cast<std::size_t>(conversion_.ended()); }
    std::size_t heater_pulses() const { return heater_pulses_; }
    bool interrupt_asserted() const;

    // The DRDY/INT pad drives a pin of the board.
    void wire_interrupt(Pin pin);

    void report(std::ostream& out) const override;
    bool handle(const std::string& action, const std::vector<std::string>& args) override;

private:
    void start_conversion();
    void end_conversion();
    void schedule_automatic();
    void update_pin();

    double celsius_ = 25.0, percent_ = 40.0;
    std::size_t heater_pulses_ = 0;
    std::optional<Pin> pad_;
    DeviceTimer conversion_{board_.chip(), [this] { end_conversion(); }};
    // Automatic mode's next measurement, started by the end of the last.
    DeviceTimer automatic_{board_.chip(), [this] {
        if (!converting() && automatic_period() > 0) start_conversion();
    }};
};

}  // namespace sim
