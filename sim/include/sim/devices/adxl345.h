// Analog Devices ADXL345 three-axis accelerometer on I2C (address 0x53 with ALT ADDRESS low,
// 0x1D with it high). Accelerations are set in g; in measurement mode the chip samples them at
// its output data rate (or, with the sleep bit set, at its wake-up rate) into the data
// registers in the format DATA_FORMAT selects. Data do not change during a read transaction.
//
// Report line:
//   accel <name> address 0x53 g <x> <y> <z> bw_rate 0x0A power_ctl 0x08 data_format 0x00 rate <Hz> samples <n>
// Script: "g <x> <y> <z>".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/devices/device_timer.h"
#include "sim/devices/register_map.h"

namespace sim {

class Adxl345 : public I2cByteRegisterDevice {
public:
    Adxl345(Board& board, std::string name, std::uint8_t address = 0x53);

    void set_acceleration(double x_g, double y_g, double z_g);
    // Samples a second: 0 in standby, the wake-up rate while asleep.
    double output_data_rate() const;
    std::uint64_t samples() const { return next_sample_.ended(); }

    // An acceleration in counts for a DATA_FORMAT value.
    static std::int16_t counts(double g, std::uint8_t data_format);

    bool addressed(std::uint8_t address, bool read) override;
    void start() override;
    void stop() override;
    bool handle(const std::string& action, const std::vector<std::string>& args) override;
    void report(std::ostream& out) const override;

private:
    void rate_changed();
    void sample();
    void place_sample();

    double g_[3] = {0, 0, 0};
    DeviceTimer next_sample_{board_.chip(), [this] { sample(); }};
    double period_seconds_ = 0;   // of the running sample clock, 0 when stopped
    bool holding_ = false;        // a read transaction is under way
    bool sample_waiting_ = false;  // taken while holding, placed at its end
};

}  // namespace sim
