// The Bosch BMP280 pressure and temperature sensor on I2C (7-bit address 0x76 with SDO low, 0x77
// with SDO high), from its data sheet: the register map with its reset values, chip id 0x58, the
// trimming words in NVM (calib00..calib23 at 0x88..0x9F, kept through a reset), the soft reset,
// forced and normal mode with the data sheet's typical measurement times and the standby times,
// the measuring bit, oversampling (x1 gives 16-bit results, each step one bit more, up to 20),
// skipped measurements (0x80000), and the IIR filter.
//
//   auto& sensor = board.i2c(2).attach<sim::Bmp280>();   // SDO to ground: 0x76
//   sensor.set_temperature(21.5);                         // degrees C
//   sensor.set_pressure(98765);                           // Pa
//
// A measurement takes the inputs as they are when it ends. Physical inputs become raw ADC values
// by inverting the data sheet's compensation (its double-precision formulas) with the trimming
// words the chip holds, so a driver that compensates correctly reads back what the test set;
// set_raw feeds raw values instead. Results go into the data registers one by one at the end of a
// measurement: separate single-register reads can straddle an update, as on the chip (only burst
// reads are shadowed).
//
// After power-on and after the soft reset the chip copies its trimming words from NVM into their
// registers for its start-up time (2 ms): status.im_update (bit 0) reads 1 meanwhile and the
// trimming registers read 0x00 until the copy ends (the data sheet gives no value for them then;
// the reset clears them and the copy fills them at its end, so a driver that reads them early gets
// zeros, the least useful words). The start-up time is also the data sheet's time to first
// communication: until it is over the chip refuses its address (from the frame after the reset
// command's on), unless a test or script lets it answer as a part that does. Not modelled: the
// short copy before each conversion, SPI, and the data sheet's "writes to config in normal mode
// may be ignored".
//
// Report line:
//   pressure <name> address 0x76 id 0x58 mode sleep|forced|normal osrs_t x8 osrs_p x8 filter 16
//       standby 1000ms celsius 25 pascal 101325 measurements <n>
// Script actions: "celsius <t>", "pascal <p>", "raw <adc_T> <adc_P>" (decimal or 0x hex),
// "start-up answering" (the chip answers while it starts up, im_update set) and "start-up silent"
// (it refuses its address then, the default).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/devices/device_timer.h"
#include "sim/devices/register_map.h"

namespace sim {

class Bmp280 : public I2cByteRegisterDevice {
public:
    explicit Bmp280(Board& board, std::string name = "BMP280", std::uint8_t address = 0x76);

    // The factory trimming words; by default those of the data sheet's worked example.
    struct Trimming {
        std::uint16_t T1 = 27504;
        std::int16_t T2 = 26435, T3 = -1000;
        std::uint16_t P1 = 36477;
        std::int16_t P2 = -10685, P3 = 3024, P4 = 2855, P5 = 140, P6 = -7, P7 = 15500, P8 = -14600, P9 = 6000;
    };
    void set_trimming(const Trimming& trimming);
    const Trimming& trimming() const { return trimming_; }
    // The NVM copy after power-on and reset: 2 ms, the data sheet's start-up time, unless a test
    // makes it longer (it takes effect from the next reset).
    bool copying_nvm() const { return nvm_copy_.running(); }
    void set_start_up_seconds(double seconds) { start_up_seconds_ = seconds; }
    // The 2 ms after power-on or the reset in which the chip need not answer, and whether it does.
    bool starting_up() const;
    void set_answers_in_start_up(bool answers) { answers_in_start_up_ = answers; }
    bool addressed(std::uint8_t address, bool read) override;

    void set_temperature(double celsius);
    void set_pressure(double pascal);
    void set_raw(std::uint32_t adc_T, std::uint32_t adc_P);

    // The data sheet's floating-point compensation, and its inverse: the raw value whose
    // compensated reading comes nearest.
    double fine_temperature(std::uint32_t adc_T) const;
    double pressure_of(std::uint32_t adc_P, double t_fine) const;
    std::uint32_t raw_temperature(double celsius) const;
    std::uint32_t raw_pressure(double pascal, double t_fine) const;

    enum class Mode { sleep, forced, normal };
    Mode mode() const;
    bool measuring() const { return measurement_.running(); }
    std::size_t measurements() const { return static_cast<std::size_t>(measurement_.ended()); }
    double measurement_seconds() const;  // typical, for the oversampling in force
    double standby_seconds() const;
    int filter_coefficient() const;       // 0: off

    void report(std::ostream& out) const override;
    bool handle(const std::string& action, const std::vector<std::string>& args) override;

protected:
    // For the BME280, which adds registers and a humidity measurement.
    Bmp280(Board& board, std::string name, std::uint8_t address, std::vector<RegisterSpec> extra, std::uint8_t id);
    virtual double extra_measurement_seconds() const { return 0; }
    virtual double standby_code_seconds(unsigned code) const;
    virtual void measure_extra(double t_fine) { (void)t_fine; }
    virtual void reset_extra() {}
    virtual void apply_ctrl_meas() {}  // a write of ctrl_meas
    virtual void write_nvm_image();    // the trimming words into their registers
    static int oversampling_factor(unsigned code);  // 0 skipped, 1 to 16
    void report_fields(std::ostream& out, const char* kind) const;

private:
    void write_trimming();
    void start_nvm_copy();
    void end_nvm_copy();
    void start_measurement();
    void end_measurement();
    void soft_reset();
    std::uint32_t filtered(std::optional<double>& state, std::uint32_t raw, int bits);

    Trimming trimming_;
    double celsius_ = 25.0, pascal_ = 101325.0;
    std::optional<std::uint32_t> raw_t_, raw_p_;
    std::optional<double> filter_t_, filter_p_;
    double start_up_seconds_ = 0.002;
    Cycles awake_at_ = 0;  // the end of the start-up time
    bool answers_in_start_up_ = false;
    DeviceTimer nvm_copy_{board_.chip(), [this] { end_nvm_copy(); }};
    DeviceTimer measurement_{board_.chip(), [this] { end_measurement(); }};
    DeviceTimer standby_{board_.chip(), [this] { start_measurement(); }};  // normal mode's pause
};

}  // namespace sim
