// Honeywell HMC5883L three-axis magnetometer on I2C (address 0x1E). The field is set in gauss;
// the chip measures it in continuous mode at its output rate, or once in single-measurement
// mode (the power-on mode), with the gain of configuration register B. Readings are 12-bit,
// -2048 to 2047, and -4096 for an axis out of range.
//
// The data registers lock once some but not all six have been read, or the mode register has
// been read: a new measurement then waits until all six have been read, or the mode or
// configuration A register is written. RDY goes low for 250 µs while new data is placed.
//
// Report line:
//   magnetometer <name> gauss <x> <y> <z> cra 0x10 crb 0x20 mode 0x00 rate <Hz> samples <n>
// Script: "gauss <x> <y> <z>".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/devices/device_timer.h"
#include "sim/devices/register_map.h"

namespace sim {

class Hmc5883 : public I2cByteRegisterDevice {
public:
    Hmc5883(Board& board, std::string name);

    void set_field(double x_gauss, double y_gauss, double z_gauss);
    double output_data_rate() const;  // of continuous mode, from configuration register A
    bool measuring_continuously() const;
    std::uint64_t samples() const { return next_measurement_.ended(); }
    bool locked() const;

    // A field in counts at a gain code (0 to 7), -4096 when out of range.
    static std::int16_t counts(double gauss, unsigned gain_code);

    bool handle(const std::string& action, const std::vector<std::string>& args) override;
    void report(std::ostream& out) const override;

private:
    void restart(double first_after_seconds);
    void measure();
    void place(const std::int16_t raw[3]);
    void unlock();

    double gauss_[3] = {0, 0, 0};
    unsigned gain_in_use_ = 1;         // the gain of the next measurement (CRB lags by one)
    DeviceTimer next_measurement_{board_.chip(), [this] { measure(); }};
    DeviceTimer ready_again_;  // RDY back after new data are in
    std::uint8_t read_since_update_ = 0;  // data registers read since new data was placed
    bool waiting_ = false;            // a measurement held back by the lock
    std::int16_t waiting_raw_[3] = {0, 0, 0};
};

}  // namespace sim
