// The LSM6DSM accelerometer and gyroscope on I2C (7-bit address 0x6A with SA0 low, 0x6B with SA0
// high), from its data sheet: the register map with its reset values, WHO_AM_I 0x6A, output data
// rates that make samples in virtual time, full scales that set the counts of a sample, the
// temperature output, the data-ready bits of STATUS_REG and their routes to the INT1 and INT2
// pins, and the software reset.
//
//   auto& imu = board.i2c(1).attach<sim::Lsm6dsm>();
//   imu.set_acceleration({0.0, 0.5, 1.0});      // in g: each sample encodes it at the full scale in force
//   imu.set_angular_rate_counts({100, -2, 0});  // or raw counts, output as they are
//
// A sample of a sub-system comes every 1/ODR from the write that set its rate (none in power-down):
// it puts the input into the output registers and sets XLDA or GDA, which reading one of that
// sub-system's high output bytes clears again. The temperature is sampled at 52 Hz while either
// sub-system runs (TDA, cleared by reading OUT_TEMP_H). Only the data-ready signals reach the
// interrupt pins (latched, as after reset); the FIFO, the embedded functions, the sensor hub,
// block data update and the reads that do not auto-increment (IF_INC = 0) are not modelled. A
// bus write to a reserved address stops the run: the data sheet warns that it may damage the chip.
//
// Report line (rates and full scales in force, samples made so far):
//   imu <name> address 0x6A accelerometer <rate>Hz|off <range>g gyroscope <rate>Hz|off <range>dps
//       samples <accelerometer> <gyroscope> <temperature>
// Script actions: "acceleration <x> <y> <z>" (g), "angular_rate <x> <y> <z>" (dps),
// "temperature <celsius>".
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/devices/device_timer.h"
#include "sim/devices/register_map.h"

namespace sim {

class Lsm6dsm : public I2cByteRegisterDevice {
public:
    explicit Lsm6dsm(Board& board, std::string name = "IMU", std::uint8_t address = 0x6A);

    struct Axes {
        double x, y, z;
    };
    struct Counts {
        std::int16_t x, y, z;
    };
    // What the chip senses (lying flat and still at 25 degrees C until a test says otherwise).
    void set_acceleration(Axes g);
    void set_angular_rate(Axes dps);
    void set_temperature(double celsius);
    void set_acceleration_counts(Counts counts);
    void set_angular_rate_counts(Counts counts);
    void set_temperature_count(std::int16_t count);

    enum Sensor { accelerometer, gyroscope, thermometer };
    double output_data_rate(Sensor sensor) const;  // Hz; 0 in power-down
    double full_scale(Sensor sensor) const;        // g or dps (the thermometer has none: 0)
    std::size_t samples(Sensor sensor) const { return static_cast<std::size_t>(next_sample_[sensor].ended()); }

    // The INT1 or INT2 pad drives a pin of the board (push-pull, or open-drain when PP_OD is set).
    void wire_interrupt(int pad, Pin pin);
    bool interrupt_asserted(int pad) const;  // a routed signal is active, whatever the polarity

    void report(std::ostream& out) const override;
    bool handle(const std::string& action, const std::vector<std::string>& args) override;

protected:
    void write_undeclared(std::uint8_t address, std::uint16_t value) override;

private:
    // One input: physical (encoded at each sample) or raw counts.
    struct Input {
        double value[3] = {0, 0, 0};
        std::int16_t counts[3] = {0, 0, 0};
        bool raw = false;
    };
    double sensitivity(Sensor sensor) const;  // input units per count
    void reschedule(Sensor sensor);
    void sample(Sensor sensor);
    void update_interrupts();

    Input input_[3];
    std::optional<Pin> pads_[2];
    DeviceTimer next_sample_[3] = {{board_.chip(), [this] { sample(accelerometer); }},
                                   {board_.chip(), [this] { sample(gyroscope); }},
                                   {board_.chip(), [this] { sample(thermometer); }}};
};

}  // namespace sim
