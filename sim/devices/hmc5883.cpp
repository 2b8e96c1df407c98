// The HMC5883L magnetometer: its register map, measurements in virtual time, gains and the data
// lock.
#include "sim/devices/hmc5883.h"

#include <cmath>
#include <cstdio>

namespace sim {

namespace {

// Register addresses. The data registers come in the order X, Z, Y, high byte first.
constexpr std::uint8_t CRA = 0, CRB = 1, MODE = 2, DATA_X_HIGH = 3, STATUS = 9, IDENTIFICATION_C = 12;
constexpr std::uint8_t DATA_REGISTERS = 6;

// CRA: MA[6:5] samples averaged, DO[4:2] output rate, MS[1:0] bias (self test, not modelled).
constexpr std::uint32_t OUTPUT_RATE = 0x1C;
constexpr double RATES_HZ[8] = {0.75, 1.5, 3, 7.5, 15, 30, 75, 75};  // code 7 is reserved
// CRB: GN[7:5]
constexpr unsigned GAIN_SHIFT = 5;
constexpr double COUNTS_PER_GAUSS[8] = {1370, 1090, 820, 660, 440, 390, 330, 230};
// MODE: HS[7] high-speed I2C, MD[1:0] 00 continuous, 01 single, 1x idle.
constexpr std::uint32_t OPERATING_MODE = 0x03, CONTINUOUS = 0x00, SINGLE = 0x01, IDLE = 0x03;
// STATUS
constexpr std::uint32_t LOCK = 0x02, READY = 0x01;

constexpr double SINGLE_MEASUREMENT_SECONDS = 6e-3;
constexpr double READY_LOW_SECONDS = 250e-6;
constexpr std::int16_t OUT_OF_RANGE = -4096;

// Register map: address, power-on value, the bits a bus write changes (undefined bits ignore
// writes).
const std::vector<RegisterSpec> register_map = {
    {"CRA", CRA, 0x10, 0x7F},    // 1 sample, 15 Hz, no bias
    {"CRB", CRB, 0x20, 0xE0},    // gain code 1, 1090 counts per gauss
    {"MODE", MODE, 0x01, 0x83},  // single measurement
    {"DATA_X_MSB", DATA_X_HIGH, 0x00, 0x00},
    {"DATA_X_LSB", DATA_X_HIGH + 1, 0x00, 0x00},
    {"DATA_Z_MSB", DATA_X_HIGH + 2, 0x00, 0x00},
    {"DATA_Z_LSB", DATA_X_HIGH + 3, 0x00, 0x00},
    {"DATA_Y_MSB", DATA_X_HIGH + 4, 0x00, 0x00},
    {"DATA_Y_LSB", DATA_X_HIGH + 5, 0x00, 0x00},
    {"STATUS", STATUS, 0x00, 0x00},  // LOCK RDY
    {"IDA", 10, 'H', 0x00},
    {"IDB", 11, '4', 0x00},
    {"IDC", IDENTIFICATION_C, '3', 0x00},
};

}  // namespace

Hmc5883::Hmc5883(Board& board, std::string name)
    : I2cByteRegisterDevice(board, std::move(name), 0x1E, register_map, Increment::always, IDENTIFICATION_C),
      ready_again_(board.chip(), [this] { at(STATUS).hw_set(READY); }) {
    set_max_scl_hz(400e3);  // standard and fast mode
    // After power-on or a write of the mode or configuration A register, continuous mode places
    // its first data after two output periods and then one every period.
    at(CRA).on_write = [this](std::uint32_t, std::uint32_t) {
        unlock();
        restart(2 / output_data_rate());
    };
    at(MODE).on_write = [this](std::uint32_t, std::uint32_t) {
        unlock();
        restart(measuring_continuously() ? 2 / output_data_rate() : SINGLE_MEASUREMENT_SECONDS);
    };
    at(MODE).on_read = [this](std::uint32_t value) {
        at(STATUS).hw_set(LOCK);
        return value;
    };
    for (std::uint8_t i = 0; i < DATA_REGISTERS; ++i)
        at(static_cast<std::uint8_t>(DATA_X_HIGH + i)).on_read = [this, i](std::uint32_t value) {
            read_since_update_ |= static_cast<std::uint8_t>(1u << i);
            if (read_since_update_ == (1u << DATA_REGISTERS) - 1)
                unlock();
            else
                at(STATUS).hw_set(LOCK);
            return value;
        };
    restart(SINGLE_MEASUREMENT_SECONDS);  // the power-on mode measures once
}

void Hmc5883::set_field(double x_gauss, double y_gauss, double z_gauss) {
    gauss_[0] = x_gauss;
    gauss_[1] = y_gauss;
    gauss_[2] = z_gauss;
}

double Hmc5883::output_data_rate() const { return RATES_HZ[(value(CRA) & OUTPUT_RATE) >> 2]; }

bool Hmc5883::measuring_continuously() const { return (value(MODE) & OPERATING_MODE) == CONTINUOUS; }

bool Hmc5883::locked() const { return value(STATUS) & LOCK; }

std::int16_t Hmc5883::counts(double gauss, unsigned gain_code) {
    const long raw = std::lround(gauss * COUNTS_PER_GAUSS[gain_code & 7]);
    return raw < -2048 || raw > 2047 ? OUT_OF_RANGE : static_cast<std::int16_t>(raw);
}

void Hmc5883::restart(double first_after_seconds) {
    const std::uint32_t mode = value(MODE) & OPERATING_MODE;
    if (mode == CONTINUOUS || mode == SINGLE)
        next_measurement_.start(first_after_seconds);
    else
        next_measurement_.cancel();
}

// A gain written to CRB applies from the second measurement after the write.
void Hmc5883::measure() {
    std::int16_t raw[3];
    // Register order X, Z, Y.
    const double fields[3] = {gauss_[0], gauss_[2], gauss_[1]};
    for (unsigned i = 0; i < 3; ++i) raw[i] = counts(fields[i], gain_in_use_);
    gain_in_use_ = value(CRB) >> GAIN_SHIFT;
    if (locked()) {
        waiting_ = true;
        for (unsigned i = 0; i < 3; ++i) waiting_raw_[i] = raw[i];
    } else {
        place(raw);
    }
    if (measuring_continuously()) {
        restart(1 / output_data_rate());
    } else {
        Register& mode = at(MODE);
        mode.hw_write((mode.value() & ~OPERATING_MODE) | IDLE);  // a single measurement ends in idle mode
    }
}

void Hmc5883::place(const std::int16_t raw[3]) {
    for (unsigned i = 0; i < 3; ++i) {
        const auto word = static_cast<std::uint16_t>(raw[i]);
        at(static_cast<std::uint8_t>(DATA_X_HIGH + 2 * i)).hw_write(word >> 8);
        at(static_cast<std::uint8_t>(DATA_X_HIGH + 2 * i + 1)).hw_write(word & 0xFF);
    }
    read_since_update_ = 0;
    at(STATUS).hw_clear(READY);
    ready_again_.start(READY_LOW_SECONDS);
}

void Hmc5883::unlock() {
    read_since_update_ = 0;
    at(STATUS).hw_clear(LOCK);
    if (waiting_) {
        waiting_ = false;
        place(waiting_raw_);
    }
}

bool Hmc5883::handle(const std::string& action, const std::vector<std::string>& args) {
    if (action != "gauss" || args.size() != 3) return false;
    set_field(std::stod(args[0]), std::stod(args[1]), std::stod(args[2]));
    return true;
}

void Hmc5883::report(std::ostream& out) const {
    char line[200];
    std::snprintf(line, sizeof line, "magnetometer %s gauss %g %g %g cra %s crb %s mode %s rate %g samples %llu\n",
                  name().c_str(), gauss_[0], gauss_[1], gauss_[2], hex8(value(CRA)).c_str(), hex8(value(CRB)).c_str(),
                  hex8(value(MODE)).c_str(), output_data_rate(), static_cast<unsigned long long>(samples()));
    out << line;
}

}  // namespace sim
