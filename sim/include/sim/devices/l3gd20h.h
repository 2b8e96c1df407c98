// STMicroelectronics L3GD20H three-axis gyroscope on I2C (address 0x6A with SDO low, 0x6B with
// SDO high). Rates and the die temperature are set in physical units; while the chip is in
// normal mode it samples them at its output data rate into the output registers, with the
// configured full scale, and runs interrupt generator 1 (thresholds, duration, AND/OR
// combination, latch) on every sample, shown on its INT1 output.
//
// The temperature output is relative: it falls one count per °C from 0 at a zero that differs
// from part to part and that the data sheet does not give. The model's zero is 40 °C unless a
// test or the script sets another, so a reading taken for degrees Celsius is off.
//
// Report lines:
//   gyro <name> address 0x6A dps <x> <y> <z> celsius <t> zero <t> ctrl1 0x0F ctrl4 0x00 rate <Hz> samples <n>
//   gyro <name> int1 <high|low> <cycle> <seconds>   (its level at power-on, then every change)
// Script: "dps <x> <y> <z>", "celsius <t>", "zero <t>" (the temperature that reads 0).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/devices/device_timer.h"
#include "sim/devices/register_map.h"

namespace sim {

class L3gd20h : public I2cByteRegisterDevice {
public:
    L3gd20h(Board& board, std::string name, std::uint8_t address = 0x6A);

    void set_rates(double x_dps, double y_dps, double z_dps);
    void set_celsius(double celsius) { celsius_ = celsius; }
    void set_temperature_zero(double celsius) { temperature_zero_ = celsius; }
    // Samples a second, 0 while powered down or asleep (no axis on).
    double output_data_rate() const;
    double sensitivity_mdps() const;  // of the full scale in CTRL4
    std::uint64_t samples() const { return next_sample_.ended(); }

    // The INT1 output: its level now, and every change since power-on.
    struct Int1Change {
        Cycles at;
        bool level;
    };
    bool int1() const { return int1_trace_.back().level; }
    const std::vector<Int1Change>& int1_trace() const { return int1_trace_; }

    // A rate in counts at a sensitivity in mdps per count, as the chip's output saturates.
    static std::int16_t counts(double dps, double sensitivity_mdps);

    bool handle(const std::string& action, const std::vector<std::string>& args) override;
    void report(std::ostream& out) const override;

private:
    void restart_sampling();
    void sample();
    std::int16_t output(unsigned axis) const;
    void run_interrupt_generator();
    void update_int1();
    void software_reset();

    double rates_[3] = {0, 0, 0};
    double celsius_ = 25.0;
    double temperature_zero_ = 40.0;
    DeviceTimer next_sample_{board_.chip(), [this] { sample(); }};
    // Interrupt generator 1.
    bool active_ = false;        // the combined event, after the duration
    bool latched_ = false;       // IA held by LIR until IG_SRC is read
    unsigned counter_ = 0;       // samples counted toward the duration
    std::vector<Int1Change> int1_trace_;
};

}  // namespace sim
