// The OPT3001 light sensor: its register map, the conversions in virtual time and the encoding
// of light as exponent and mantissa.
#include "sim/devices/opt3001.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace sim {

namespace {

// Pointer values.
constexpr std::uint8_t RESULT = 0x00, CONFIGURATION = 0x01, LOW_LIMIT = 0x02, HIGH_LIMIT = 0x03,
                       MANUFACTURER_ID = 0x7E, DEVICE_ID = 0x7F;

// Configuration fields.
constexpr std::uint32_t RANGE = 0xF000;          // RN: 0-11 manual full scale, 12 automatic
constexpr unsigned RANGE_SHIFT = 12;
constexpr std::uint32_t CONVERSION_TIME = 1u << 11;  // CT: 0 100 ms, 1 800 ms
constexpr std::uint32_t MODE = 3u << 9;          // M: 0 shut down, 1 single shot, 2 and 3 continuous
constexpr std::uint32_t SINGLE_SHOT = 1u << 9;
constexpr std::uint32_t OVERFLOW = 1u << 8;      // OVF, read-only
constexpr std::uint32_t CONVERSION_READY = 1u << 7;  // CRF, read-only
constexpr std::uint32_t MASK_EXPONENT = 1u << 2; // ME: exponent field 0 at a manual range

constexpr unsigned AUTOMATIC = 12;
constexpr unsigned MANTISSA_MAX = 0x0FFF;
constexpr unsigned EXPONENT_MAX = 11;

// Register map: pointer, reset value, the bits a bus write changes.
const std::vector<RegisterSpec> register_map = {
    {"RESULT", RESULT, 0x0000, 0x0000},  // E[15:12] R[11:0] of the last conversion
    // RN[15:12] CT[11] M[10:9] | OVF[8] CRF[7] FH[6] FL[5] (read-only) | L[4] POL[3] ME[2] FC[1:0]
    {"CONFIGURATION", CONFIGURATION, 0xC810, 0xFE1F},
    {"LOW_LIMIT", LOW_LIMIT, 0xC000},    // LE[15:12] TL[11:0]
    {"HIGH_LIMIT", HIGH_LIMIT, 0xBFFF},  // HE[15:12] TH[11:0]
    {"MANUFACTURER_ID", MANUFACTURER_ID, 0x5449, 0x0000},  // "TI"
    {"DEVICE_ID", DEVICE_ID, 0x3001, 0x0000},
};

}  // namespace

Opt3001::Opt3001(Board& board, std::string name, std::uint8_t address)
    : I2cWordRegisterDevice(board, std::move(name), address, register_map) {
    set_max_scl_hz(400e3);  // fast mode: faster needs the high-speed master code, which no driver sends
    if (address < 0x44 || address > 0x47) throw std::invalid_argument("the OPT3001 answers at 0x44 to 0x47");
    Register& config = at(CONFIGURATION);
    // CRF is cleared by reading the configuration, and by writing it with a mode other than shut
    // down. A write that leaves shut-down mode starts a conversion; one that enters it stops the
    // conversion under way. A change of mode or time during a conversion applies from its end.
    config.on_read = [&config](std::uint32_t value) {
        config.hw_clear(CONVERSION_READY);
        return value;
    };
    config.on_write = [this, &config](std::uint32_t, std::uint32_t new_value) {
        if (!(new_value & MODE)) {
            conversion_.cancel();
            return;
        }
        config.hw_clear(CONVERSION_READY);
        if (!converting()) start_conversion();
    };
}

Opt3001::Reading Opt3001::encode(double lux, unsigned range) {
    auto counts = [lux](unsigned exponent) { return std::lround(lux / (0.01 * std::ldexp(1.0, static_cast<int>(exponent)))); };
    unsigned exponent = range;
    if (range >= AUTOMATIC) {
        exponent = 0;
        while (exponent < EXPONENT_MAX && counts(exponent) > static_cast<long>(MANTISSA_MAX)) exponent++;
    }
    const long mantissa = counts(exponent);
    const bool overflow = mantissa > static_cast<long>(MANTISSA_MAX);
    const unsigned field = overflow ? MANTISSA_MAX : static_cast<unsigned>(mantissa);
    return {static_cast<std::uint16_t>(exponent << 12 | field), overflow};
}

void Opt3001::start_conversion() {
    conversion_.start(at(CONFIGURATION).test(CONVERSION_TIME) ? 0.8 : 0.1);
}

void Opt3001::end_conversion() {
    Register& config = at(CONFIGURATION);
    const unsigned range = (config.value() & RANGE) >> RANGE_SHIFT;
    Reading reading = encode(lux_, range);
    if (range < AUTOMATIC && config.test(MASK_EXPONENT)) reading.word &= MANTISSA_MAX;
    at(RESULT).hw_write(reading.word);
    config.hw_assign(OVERFLOW, reading.overflow);
    config.hw_set(CONVERSION_READY);
    // A single shot returns to shut-down mode; continuous mode goes straight on.
    if ((config.value() & MODE) == SINGLE_SHOT)
        config.hw_clear(MODE);
    else
        start_conversion();
}

bool Opt3001::handle(const std::string& action, const std::vector<std::string>& args) {
    if (action != "lux" || args.size() != 1) return false;
    set_lux(std::stod(args[0]));
    return true;
}

void Opt3001::report(std::ostream& out) const {
    char text[200];
    std::snprintf(text, sizeof text, "light %s address 0x%02X lux %g result %s config %s low %s high %s conversions %llu\n",
                  name().c_str(), address(), lux_, hex16(value(RESULT)).c_str(), hex16(value(CONFIGURATION)).c_str(),
                  hex16(value(LOW_LIMIT)).c_str(), hex16(value(HIGH_LIMIT)).c_str(),
                  static_cast<unsigned long long>(conversions()));
    out << text;
}

}  // namespace sim
