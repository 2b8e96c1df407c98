// The TMP1075 temperature sensor: its register map, the conversions in virtual time and the
// encoding of temperatures.
#include "sim/devices/tmp1075.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace sim {

namespace {

// Pointer values.
constexpr std::uint8_t TEMPERATURE = 0x00, CONFIGURATION = 0x01, LOW_LIMIT = 0x02, HIGH_LIMIT = 0x03,
                       DEVICE_ID = 0x0F;

// Configuration fields.
constexpr std::uint32_t ONE_SHOT = 1u << 15;  // OS: start one conversion while shut down; reads 0
constexpr std::uint32_t RATE = 3u << 13;      // R[1:0]: 27.5, 55, 110, 220 ms
constexpr unsigned RATE_SHIFT = 13;
constexpr std::uint32_t SHUT_DOWN = 1u << 8;  // SD

constexpr double RATE_SECONDS[] = {27.5e-3, 55e-3, 110e-3, 220e-3};

// Register map: pointer, reset value, the bits a bus write changes.
const std::vector<RegisterSpec> register_map = {
    {"TEMP", TEMPERATURE, 0x0000, 0x0000},  // T[15:4] in 1/16 °C, two's complement; [3:0] read 0
    // OS[15] R[14:13] F[12:11] POL[10] TM[9] SD[8] | reserved [7:0], read as ones
    {"CFGR", CONFIGURATION, 0x00FF, 0xFF00},
    {"LLIM", LOW_LIMIT, 0x4B00, 0xFFF0},   // 75 °C, temperature format
    {"HLIM", HIGH_LIMIT, 0x5000, 0xFFF0},  // 80 °C
    {"DIEID", DEVICE_ID, 0x7500, 0x0000},
};

}  // namespace

Tmp1075::Tmp1075(Board& board, std::string name, std::uint8_t address)
    : I2cWordRegisterDevice(board, std::move(name), address, register_map) {
    set_max_scl_hz(400e3);  // fast mode
    if (address < 0x48 || address > 0x4F) throw std::invalid_argument("the TMP1075 answers at 0x48 to 0x4F");
    Register& config = at(CONFIGURATION);
    // Shut-down mode lets the conversion under way end and starts no other; leaving it starts
    // conversions again. The one-shot bit starts a single conversion while shut down.
    config.on_write = [this, &config](std::uint32_t, std::uint32_t new_value) {
        config.hw_clear(ONE_SHOT);
        const bool start = !(new_value & SHUT_DOWN) || (new_value & ONE_SHOT);
        if (start && !converting()) conversion_.start(conversion_seconds());
    };
    conversion_.start(conversion_seconds());  // converting from power-up
}

double Tmp1075::conversion_seconds() const { return RATE_SECONDS[(value(CONFIGURATION) & RATE) >> RATE_SHIFT]; }

std::uint16_t Tmp1075::encode(double celsius) {
    const long sixteenths = std::clamp(std::lround(celsius * 16), -2048L, 2047L);
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>(sixteenths) << 4);
}

void Tmp1075::end_conversion() {
    at(TEMPERATURE).hw_write(encode(celsius_));
    if (!at(CONFIGURATION).test(SHUT_DOWN)) conversion_.start(conversion_seconds());
}

bool Tmp1075::handle(const std::string& action, const std::vector<std::string>& args) {
    if (action != "celsius" || args.size() != 1) return false;
    set_celsius(std::stod(args[0]));
    return true;
}

void Tmp1075::report(std::ostream& out) const {
    char text[200];
    std::snprintf(text, sizeof text,
                  "temperature %s address 0x%02X celsius %g temp %s config %s low %s high %s conversions %llu\n",
                  name().c_str(), address(), celsius_, hex16(value(TEMPERATURE)).c_str(),
                  hex16(value(CONFIGURATION)).c_str(), hex16(value(LOW_LIMIT)).c_str(),
                  hex16(value(HIGH_LIMIT)).c_str(), static_cast<unsigned long long>(conversions()));
    out << text;
}

}  // namespace sim
