// The ADXL345 accelerometer: its register map, sampling in virtual time at the configured rate
// and power mode, and the data formats of DATA_FORMAT.
#include "sim/devices/adxl345.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace sim {

namespace {

// Register addresses.
constexpr std::uint8_t DEVID = 0x00, BW_RATE = 0x2C, POWER_CTL = 0x2D, INT_SOURCE = 0x30, DATA_FORMAT = 0x31,
                       DATAX0 = 0x32, FIFO_STATUS = 0x39;

// BW_RATE
constexpr std::uint32_t RATE = 0x0F;  // 3200 Hz / 2^(15 - code); LOW_POWER 0x10 changes only the noise
// POWER_CTL
constexpr std::uint32_t MEASURE = 0x08, SLEEP = 0x04, WAKEUP = 0x03;  // wake-up 8, 4, 2, 1 Hz
// INT_SOURCE
constexpr std::uint32_t DATA_READY = 0x80, OVERRUN = 0x01;
// DATA_FORMAT
constexpr std::uint32_t FULL_RES = 0x08, JUSTIFY = 0x04, RANGE = 0x03;

// Register map: address, power-on value, the bits a bus write changes.
const std::vector<RegisterSpec> register_map = {
    {"DEVID", DEVID, 0xE5, 0x00},
    {"THRESH_TAP", 0x1D, 0x00, 0xFF},  // tap, activity and free-fall detection: stored only
    {"OFSX", 0x1E, 0x00, 0xFF},        // offsets: stored only
    {"OFSY", 0x1F, 0x00, 0xFF},
    {"OFSZ", 0x20, 0x00, 0xFF},
    {"DUR", 0x21, 0x00, 0xFF},
    {"Latent", 0x22, 0x00, 0xFF},
    {"Window", 0x23, 0x00, 0xFF},
    {"THRESH_ACT", 0x24, 0x00, 0xFF},
    {"THRESH_INACT", 0x25, 0x00, 0xFF},
    {"TIME_INACT", 0x26, 0x00, 0xFF},
    {"ACT_INACT_CTL", 0x27, 0x00, 0xFF},
    {"THRESH_FF", 0x28, 0x00, 0xFF},
    {"TIME_FF", 0x29, 0x00, 0xFF},
    {"TAP_AXES", 0x2A, 0x00, 0x0F},
    {"ACT_TAP_STATUS", 0x2B, 0x00, 0x00},
    {"BW_RATE", BW_RATE, 0x0A, 0x1F},          // LOW_POWER Rate[3:0]: 100 Hz
    {"POWER_CTL", POWER_CTL, 0x00, 0x3F},      // Link AUTO_SLEEP Measure Sleep Wakeup[1:0]: standby
    {"INT_ENABLE", 0x2E, 0x00, 0xFF},
    {"INT_MAP", 0x2F, 0x00, 0xFF},
    {"INT_SOURCE", INT_SOURCE, 0x02, 0x00},    // DATA_READY ... Watermark Overrun
    {"DATA_FORMAT", DATA_FORMAT, 0x00, 0xEF},  // SELF_TEST SPI INT_INVERT 0 FULL_RES Justify Range[1:0]
    {"DATAX0", DATAX0, 0x00, 0x00},
    {"DATAX1", DATAX0 + 1, 0x00, 0x00},
    {"DATAY0", DATAX0 + 2, 0x00, 0x00},
    {"DATAY1", DATAX0 + 3, 0x00, 0x00},
    {"DATAZ0", DATAX0 + 4, 0x00, 0x00},
    {"DATAZ1", DATAX0 + 5, 0x00, 0x00},
    {"FIFO_CTL", 0x38, 0x00, 0xFF},  // bypass mode only is modelled
    {"FIFO_STATUS", FIFO_STATUS, 0x00, 0x00},
};

}  // namespace

Adxl345::Adxl345(Board& board, std::string name, std::uint8_t address)
    : I2cByteRegisterDevice(board, std::move(name), address, register_map, Increment::always, FIFO_STATUS) {
    set_max_scl_hz(400e3);  // standard and fast mode
    if (address != 0x53 && address != 0x1D) throw std::invalid_argument("the ADXL345 answers at 0x53 or 0x1D");
    at(BW_RATE).on_write = [this](std::uint32_t, std::uint32_t) { rate_changed(); };
    at(POWER_CTL).on_write = [this](std::uint32_t, std::uint32_t) { rate_changed(); };
    // Reading the data takes the sample.
    for (std::uint8_t r = DATAX0; r < DATAX0 + 6; ++r)
        at(r).on_read = [this](std::uint32_t value) {
            at(INT_SOURCE).hw_clear(DATA_READY | OVERRUN);
            return value;
        };
}

void Adxl345::set_acceleration(double x_g, double y_g, double z_g) {
    g_[0] = x_g;
    g_[1] = y_g;
    g_[2] = z_g;
}

double Adxl345::output_data_rate() const {
    const std::uint8_t power = value(POWER_CTL);
    if (!(power & MEASURE)) return 0;
    if (power & SLEEP) return 8.0 / (1u << (power & WAKEUP));
    return 3200.0 / (1u << (15 - (value(BW_RATE) & RATE)));
}

// 10-bit mode: 256 counts per g at ±2 g, halved with each wider range. Full resolution: 256
// counts per g in every range, 10 to 13 bits. Both saturate at the ends of their range and are
// right-justified, sign-extended, unless Justify puts the most significant bit at bit 15.
std::int16_t Adxl345::counts(double g, std::uint8_t data_format) {
    const unsigned range = data_format & RANGE;
    const bool full_resolution = data_format & FULL_RES;
    const unsigned bits = full_resolution ? 10 + range : 10;
    const double per_g = full_resolution ? 256.0 : 256.0 / (1u << range);
    const long largest = (1L << (bits - 1)) - 1;
    const long value = std::clamp(std::lround(g * per_g), -largest - 1, largest);
    if (data_format & JUSTIFY) return static_cast<std::int16_t>(static_cast<std::uint16_t>(value << (16 - bits)));
    return static_cast<std::int16_t>(value);
}

// The sample clock runs on while the rate stays the same: a write of the same power mode, as a
// program may make on every pass, does not restart it.
void Adxl345::rate_changed() {
    const double hz = output_data_rate();
    const double period = hz > 0 ? 1.0 / hz : 0;
    if (period == period_seconds_) return;
    period_seconds_ = period;
    if (period > 0)
        next_sample_.start(period);
    else
        next_sample_.cancel();
}

void Adxl345::sample() {
    if (holding_)
        sample_waiting_ = true;
    else
        place_sample();
    next_sample_.start(period_seconds_);
}

void Adxl345::place_sample() {
    const std::uint8_t format = value(DATA_FORMAT);
    for (unsigned axis = 0; axis < 3; ++axis) {
        const auto word = static_cast<std::uint16_t>(counts(g_[axis], format));
        at(static_cast<std::uint8_t>(DATAX0 + 2 * axis)).hw_write(word & 0xFF);
        at(static_cast<std::uint8_t>(DATAX0 + 2 * axis + 1)).hw_write(word >> 8);
    }
    Register& source = at(INT_SOURCE);
    if (source.test(DATA_READY)) source.hw_set(OVERRUN);
    source.hw_set(DATA_READY);
}

bool Adxl345::addressed(std::uint8_t address, bool read) {
    holding_ = read;
    return I2cByteRegisterDevice::addressed(address, read);
}

void Adxl345::start() { stop(); }

void Adxl345::stop() {
    holding_ = false;
    if (sample_waiting_) {
        sample_waiting_ = false;
        place_sample();
    }
}

bool Adxl345::handle(const std::string& action, const std::vector<std::string>& args) {
    if (action != "g" || args.size() != 3) return false;
    set_acceleration(std::stod(args[0]), std::stod(args[1]), std::stod(args[2]));
    return true;
}

void Adxl345::report(std::ostream& out) const {
    char line[220];
    std::snprintf(line, sizeof line,
                  "accel %s address %s g %g %g %g bw_rate %s power_ctl %s data_format %s rate %g samples %llu\n",
                  name().c_str(), hex8(address()).c_str(), g_[0], g_[1], g_[2], hex8(value(BW_RATE)).c_str(),
                  hex8(value(POWER_CTL)).c_str(), hex8(value(DATA_FORMAT)).c_str(), output_data_rate(),
                  static_cast<unsigned long long>(samples()));
    out << line;
}

}  // namespace sim
