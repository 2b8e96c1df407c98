// The Bosch BME280 pressure, temperature and humidity sensor on I2C (0x76 or 0x77): the BMP280
// model (bmp280.h) with chip id 0x60, the humidity trimming words (0xA1, 0xE1..0xE7 in NVM,
// copied with the others after power-on and reset), ctrl_hum (0xF2), which the chip takes only
// at the next write of ctrl_meas, the humidity measurement (16 bits, no filter; 0x8000 when
// skipped) in the measurement time, and standby codes 6 and 7 of 10 ms and 20 ms.
//
//   auto& sensor = board.i2c(1).attach<sim::Bme280>();
//   sensor.set_humidity(45.0);   // %RH, encoded through the data sheet's humidity compensation
//
// Report line: as the BMP280's, with "humidity <%RH>" before the measurement count.
// Script actions: the BMP280's, "humidity <%RH>", "raw_humidity <adc_H>".
#pragma once
#include <optional>

#include "sim/devices/bmp280.h"

namespace sim {

class Bme280 : public Bmp280 {
public:
    explicit Bme280(Board& board, std::string name = "BME280", std::uint8_t address = 0x76);

    struct HumidityTrimming {
        std::uint8_t H1 = 75;
        std::int16_t H2 = 362;
        std::uint8_t H3 = 0;
        std::int16_t H4 = 313, H5 = 50;  // 12 bits each
        std::int8_t H6 = 30;
    };
    void set_humidity_trimming(const HumidityTrimming& trimming);
    const HumidityTrimming& humidity_trimming() const { return humidity_trimming_; }

    void set_humidity(double percent);
    void set_raw_humidity(std::uint16_t adc_H) { raw_h_ = adc_H; }

    double humidity_of(std::uint16_t adc_H, double t_fine) const;  // the data sheet's double formula
    std::uint16_t raw_humidity(double percent, double t_fine) const;
    int humidity_oversampling() const;  // the factor in force (taken at the last ctrl_meas write)

    void report(std::ostream& out) const override;
    bool handle(const std::string& action, const std::vector<std::string>& args) override;

protected:
    double extra_measurement_seconds() const override;
    double standby_code_seconds(unsigned code) const override;
    void measure_extra(double t_fine) override;
    void reset_extra() override;
    void apply_ctrl_meas() override;
    void write_nvm_image() override;

private:
    void write_humidity_trimming();

    HumidityTrimming humidity_trimming_;
    double percent_ = 40.0;
    std::optional<std::uint16_t> raw_h_;
    unsigned osrs_h_ = 0;  // the ctrl_hum code in force
};

}  // namespace sim
