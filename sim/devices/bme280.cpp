// The BME280: the BMP280 model with the humidity trimming, ctrl_hum and the humidity result.
#include "sim/devices/bme280.h"

#include <cmath>
#include <cstdio>
#include <ostream>

namespace sim {

namespace {

constexpr std::uint8_t CALIB25 = 0xA1, CALIB26 = 0xE1, CTRL_HUM = 0xF2, HUM_MSB = 0xFD;
// The same value as the reset contents of hum_msb (0x80) and hum_lsb (0x00), so a skipped
// measurement reads like one never made.
constexpr std::uint16_t SKIPPED = 0x8000;

std::vector<RegisterSpec> humidity_registers() {
    static const char* const calib[] = {"calib26", "calib27", "calib28", "calib29", "calib30", "calib31", "calib32"};
    std::vector<RegisterSpec> m = {
        // name      address reset writable
        {"calib25", CALIB25, 0x00, 0x00},  // H1
        {"ctrl_hum", CTRL_HUM, 0x00, 0x07},  // osrs_h(2:0), in force from the next ctrl_meas write
        {"hum_msb", HUM_MSB, 0x80, 0x00},
        {"hum_lsb", HUM_MSB + 1, 0x00, 0x00},
    };
    // H2 (0xE1, 0xE2), H3, H4 (0xE4 bits 11..4, 0xE5 bits 3..0), H5 (0xE5 bits 7..4 its 3..0,
    // 0xE6 its 11..4), H6: NVM, read-only.
    for (std::uint32_t i = 0; i < 7; ++i) m.push_back({calib[i], CALIB26 + i, 0x00, 0x00});
    return m;
}

}  // namespace

Bme280::Bme280(Board& board, std::string name, std::uint8_t address)
    : Bmp280(board, std::move(name), address, humidity_registers(), 0x60) {}

void Bme280::set_humidity_trimming(const HumidityTrimming& trimming) {
    humidity_trimming_ = trimming;
    // During the NVM copy the registers are left alone; the values kept above are what
    // write_nvm_image() puts into them.
    if (!copying_nvm()) write_humidity_trimming();
}

void Bme280::write_nvm_image() {
    Bmp280::write_nvm_image();
    write_humidity_trimming();
}

// H4 and H5 are 12-bit values that share the byte at 0xE5. With H4 = 0x14A and H5 = 0x032 the
// bytes from 0xE4 are 0x14, 0x2A and 0x03. The upper four bits of each 16-bit value are dropped,
// so both must fit in 12 signed bits. The conversion to unsigned makes the shifts work on the
// two's complement pattern of negative values.
void Bme280::write_humidity_trimming() {
    const HumidityTrimming& h = humidity_trimming_;
    const auto h2 = static_cast<std::uint16_t>(h.H2);
    const auto h4 = static_cast<std::uint16_t>(h.H4), h5 = static_cast<std::uint16_t>(h.H5);
    at(CALIB25).hw_write(h.H1);
    const std::uint8_t bytes[7] = {static_cast<std::uint8_t>(h2 & 0xFF),
                                   static_cast<std::uint8_t>(h2 >> 8),
                                   h.H3,
                                   static_cast<std::uint8_t>((h4 >> 4) & 0xFF),
                                   static_cast<std::uint8_t>((h4 & 0x0F) | (h5 & 0x0F) << 4),
                                   static_cast<std::uint8_t>((h5 >> 4) & 0xFF),
                                   static_cast<std::uint8_t>(h.H6)};
    for (std::uint8_t i = 0; i < 7; ++i) at(static_cast<std::uint8_t>(CALIB26 + i)).hw_write(bytes[i]);
}

void Bme280::set_humidity(double percent) {
    percent_ = percent;
    // A raw value set earlier would otherwise go on overriding the percentage in measure_extra().
    raw_h_.reset();
}

// The compensation from raw code to percent, which raw_humidity() inverts. It depends on
// temperature through t_fine, so the same code means another humidity when the temperature
// changes.
double Bme280::humidity_of(std::uint16_t adc_H, double t_fine) const {
    const HumidityTrimming& h = humidity_trimming_;
    double v = t_fine - 76800.0;
    v = (adc_H - (h.H4 * 64.0 + h.H5 / 16384.0 * v)) *
        (h.H2 / 65536.0 * (1.0 + h.H6 / 67108864.0 * v * (1.0 + h.H3 / 67108864.0 * v)));
    v = v * (1.0 - h.H1 * v / 524288.0);
    return v > 100.0 ? 100.0 : v < 0.0 ? 0.0 : v;
}

// Bisects for the code whose compensated humidity comes closest to percent. The interval halves
// until lo and hi are neighbours, then the nearer one wins and a tie goes to lo. For 0 percent no
// code reads lower, so hi falls to 1 and the result is 0.
std::uint16_t Bme280::raw_humidity(double percent, double t_fine) const {
    std::uint32_t lo = 0, hi = 0xFFFF;
    while (hi - lo > 1) {  // rising in adc_H
        const std::uint32_t mid = lo + (hi - lo) / 2;
        (humidity_of(static_cast<std::uint16_t>(mid), t_fine) < percent ? lo : hi) = mid;
    }
    const double below = std::abs(humidity_of(static_cast<std::uint16_t>(lo), t_fine) - percent);
    const double above = std::abs(humidity_of(static_cast<std::uint16_t>(hi), t_fine) - percent);
    return static_cast<std::uint16_t>(below <= above ? lo : hi);
}

int Bme280::humidity_oversampling() const { return oversampling_factor(osrs_h_); }

// The other methods use this copy and not the register, so a write to ctrl_hum alone alters
// neither the measuring time nor the result.
void Bme280::apply_ctrl_meas() { osrs_h_ = value(CTRL_HUM) & 0x07; }

double Bme280::extra_measurement_seconds() const {
    const int factor = humidity_oversampling();
    // A factor of 0 means humidity is skipped and adds no time; a factor of 1 adds 2.5 ms and 16
    // adds 32.5 ms.
    return factor ? (2.0 * factor + 0.5) / 1000.0 : 0.0;
}

double Bme280::standby_code_seconds(unsigned code) const {
    // Only codes 6 and 7 differ from the base class here.
    if ((code & 7) == 6) return 0.010;
    if ((code & 7) == 7) return 0.020;
    return Bmp280::standby_code_seconds(code);
}

void Bme280::measure_extra(double t_fine) {
    // Skipping comes first, then a fixed raw value, then the percentage. Converting with this
    // measurement's t_fine lets a program that compensates with the same temperature get the set
    // percentage back.
    const std::uint16_t out = !humidity_oversampling() ? SKIPPED : raw_h_ ? *raw_h_ : raw_humidity(percent_, t_fine);
    at(HUM_MSB).hw_write(out >> 8);
    at(HUM_MSB + 1).hw_write(out & 0xFF);
}

// Humidity is skipped after a reset until apply_ctrl_meas() copies a new setting.
void Bme280::reset_extra() { osrs_h_ = 0; }

void Bme280::report(std::ostream& out) const {
    report_fields(out, "pressure");
    out << " humidity " << percent_ << " osrs_h x" << humidity_oversampling() << " measurements " << measurements() << "\n";
}

// Base 0 lets raw_humidity take decimal or 0x notation; the cast keeps the low 16 bits, so 0x12345
// becomes 0x2345. Other actions go to the base class, whose answer is returned.
bool Bme280::handle(const std::string& action, const std::vector<std::string>& args) {
    if (action == "humidity" && args.size() == 1)
        set_humidity(std::stod(args[0]));
    else if (action == "raw_humidity" && args.size() == 1)
        set_raw_humidity(static_cast<std::uint16_t>(std::stoul(args[0], nullptr, 0)));
    else
        return Bmp280::handle(action, args);
    return true;
}

}  // namespace sim
