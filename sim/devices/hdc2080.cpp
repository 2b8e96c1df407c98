// The HDC2080 humidity and temperature sensor: register map, conversions in virtual time on
// trigger and in automatic mode, offsets, peaks, thresholds, status flags and the interrupt pin.
#include "sim/devices/hdc2080.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <stdexcept>

namespace sim {

namespace {

// Registers
constexpr std::uint8_t TEMPERATURE_LOW = 0x00, HUMIDITY_LOW = 0x02, INTERRUPT_DRDY = 0x04, TEMPERATURE_MAX = 0x05,
                       HUMIDITY_MAX = 0x06, INTERRUPT_ENABLE = 0x07, TEMP_OFFSET_ADJUST = 0x08,
                       HUM_OFFSET_ADJUST = 0x09, TEMP_THR_L = 0x0A, TEMP_THR_H = 0x0B, RH_THR_L = 0x0C,
                       RH_THR_H = 0x0D, DEVICE_CONFIG = 0x0E, MEASUREMENT_CONFIG = 0x0F;

// INTERRUPT_DRDY and INTERRUPT_ENABLE bits
constexpr std::uint8_t DRDY = 0x80, TH = 0x40, TL = 0x20, HH = 0x10, HL = 0x08, THRESHOLDS = TH | TL | HH | HL;
// DEVICE_CONFIG
constexpr std::uint8_t SOFT_RES = 0x80, AMM = 0x70, HEAT_EN = 0x08, INT_EN = 0x04, INT_POL = 0x02, INT_MODE = 0x01;
// MEASUREMENT_CONFIG
constexpr std::uint8_t MEAS_TRIG = 0x01, TEMPERATURE_ONLY = 0x02;

const std::vector<RegisterSpec> register_map = {
    // name                 address reset writable
    {"TEMPERATURE_LOW", TEMPERATURE_LOW, 0x00, 0x00},
    {"TEMPERATURE_HIGH", TEMPERATURE_LOW + 1, 0x00, 0x00},
    {"HUMIDITY_LOW", HUMIDITY_LOW, 0x00, 0x00},
    {"HUMIDITY_HIGH", HUMIDITY_LOW + 1, 0x00, 0x00},
    {"INTERRUPT_DRDY", INTERRUPT_DRDY, 0x00, 0x00},  // DRDY_STATUS TH TL HH HL (7:3), cleared by a read
    {"TEMPERATURE_MAX", TEMPERATURE_MAX, 0x00},      // peak upper bytes since reset (writable: cleared by writing)
    {"HUMIDITY_MAX", HUMIDITY_MAX, 0x00},
    {"INTERRUPT_ENABLE", INTERRUPT_ENABLE, 0x00, 0xF8},  // DRDY_ENABLE TH TL HH HL (7:3)
    {"TEMP_OFFSET_ADJUST", TEMP_OFFSET_ADJUST, 0x00},    // two's complement, 165/1024 degrees a step
    {"HUM_OFFSET_ADJUST", HUM_OFFSET_ADJUST, 0x00},      // two's complement, 100/512 %RH a step
    {"TEMP_THR_L", TEMP_THR_L, 0x01},
    {"TEMP_THR_H", TEMP_THR_H, 0xFF},
    {"RH_THR_L", RH_THR_L, 0x00},
    {"RH_THR_H", RH_THR_H, 0xFF},
    {"DEVICE_CONFIG", DEVICE_CONFIG, 0x00},       // SOFT_RES AMM(6:4) HEAT_EN DRDY/INT_EN INT_POL INT_MODE
    {"MEASUREMENT_CONFIG", MEASUREMENT_CONFIG, 0x00, 0xF7},  // TRES(7:6) HRES(5:4) MEAS_CONF(2:1) MEAS_TRIG
    {"MANUFACTURER_ID_LOW", 0xFC, 0x49, 0x00},
    {"MANUFACTURER_ID_HIGH", 0xFD, 0x54, 0x00},
    {"DEVICE_ID_LOW", 0xFE, 0xD0, 0x00},
    {"DEVICE_ID_HIGH", 0xFF, 0x07, 0x00},
};

// Conversion times by resolution code (0: 14 bits, 1: 11 bits, 2 and 3: 9 bits), in µs.
constexpr double temperature_us[] = {610, 350, 225, 225};
constexpr double humidity_us[] = {660, 400, 275, 275};
constexpr int resolution_bits[] = {14, 11, 9, 9};
// AMM codes 1 to 7, in seconds between measurements.
constexpr double amm_period[] = {120, 60, 10, 5, 1, 0.5, 0.2};

// A fraction of 1.0 rounds to 65536, which would wrap to 0 in 16 bits, so the value is limited to
// 0 to 65535 before the cast.
std::uint16_t counts(double fraction) {
    const double c = std::round(fraction * 65536.0);
    return static_cast<std::uint16_t>(c < 0 ? 0 : c > 65535 ? 65535 : c);
}

// A result at `bits` of resolution with an offset register's steps of `step` counts added.
std::uint16_t result(std::uint16_t raw, int bits, std::uint8_t offset, int step) {
    // The offset byte is signed, so 0xFF takes one step off. The sum is held in an int because it
    // can leave the 16-bit range on either side.
    const int shifted = raw + static_cast<std::int8_t>(offset) * step;
    const int clamped = shifted < 0 ? 0 : shifted > 0xFFFF ? 0xFFFF : shifted;
    // Clears the bits below the resolution, leaving the result left-aligned. Raw 0x6667 at 14 bits
    // with offset 2 and step 64 becomes 0x66E7, then 0x66E4.
    return static_cast<std::uint16_t>(clamped & ~((1 << (16 - bits)) - 1));
}

}  // namespace

Hdc2080::Hdc2080(Board& board, std::string name, std::uint8_t address)
    : I2cByteRegisterDevice(board, std::move(name), address, register_map) {
    set_max_scl_hz(400e3);  // fast mode
    if (address != 0x40 && address != 0x41) throw std::invalid_argument("the HDC2080 answers at 0x40 or 0x41");
    // SOFT_RES restores every register and clears itself; AMM restarts the automatic rhythm;
    // the heater's switching on is counted.
    at(DEVICE_CONFIG).on_write = [this](std::uint32_t old_value, std::uint32_t value) {
        if (value & SOFT_RES) {
            conversion_.cancel();
            automatic_.cancel();
            reset_registers();
            update_pin();
            return;
        }
        if ((value & HEAT_EN) && !(old_value & HEAT_EN)) ++heater_pulses_;
        if ((old_value ^ value) & AMM) automatic_.cancel();
        update_pin();
    };
    at(MEASUREMENT_CONFIG).on_write = [this](std::uint32_t, std::uint32_t value) {
        if ((value & MEAS_TRIG) && !converting()) start_conversion();
    };
    at(INTERRUPT_ENABLE).on_write = [this](std::uint32_t, std::uint32_t) { update_pin(); };
    at(INTERRUPT_DRDY).on_read = [this](std::uint32_t value) {
        const bool comparator = at(DEVICE_CONFIG).test(INT_MODE);
        at(INTERRUPT_DRDY).hw_clear(comparator ? DRDY : 0xFF);
        update_pin();
        return value;
    };
}

// The scale runs from -40 degrees over a span of 165: 25 degrees gives 65/165 of 65536, which
// rounds to 25817 or 0x64D9.
std::uint16_t Hdc2080::raw_temperature(double celsius) { return counts((celsius + 40.0) / 165.0); }
std::uint16_t Hdc2080::raw_humidity(double percent) { return counts(percent / 100.0); }

// Temperature and humidity are converted one after the other, so their times add up: with
// MEASUREMENT_CONFIG at 0x00 that is 610 + 660 = 1270 µs, and with TEMPERATURE_ONLY set 610 µs.
double Hdc2080::conversion_seconds() const {
    const std::uint8_t meas = value(MEASUREMENT_CONFIG);
    double us = temperature_us[meas >> 6];
    if (!(meas & TEMPERATURE_ONLY)) us += humidity_us[(meas >> 4) & 3];
    return us / 1e6;
}

// Code 0 means no automatic mode and returns 0, which callers test for. AMM bits of 0x50 are code
// 5, index 4 in the table, so 1 second.
double Hdc2080::automatic_period() const {
    const unsigned code = (value(DEVICE_CONFIG) & AMM) >> 4;
    return code ? amm_period[code - 1] : 0;
}

void Hdc2080::start_conversion() {
    conversion_.start(conversion_seconds());
}

void Hdc2080::end_conversion() {
    const std::uint8_t meas = value(MEASUREMENT_CONFIG);
    const std::uint16_t t = result(raw_temperature(celsius_), resolution_bits[meas >> 6], value(TEMP_OFFSET_ADJUST), 64);
    at(TEMPERATURE_LOW).hw_write(t & 0xFF);
    at(TEMPERATURE_LOW + 1).hw_write(t >> 8);
    std::uint8_t flags = DRDY;
    if ((t >> 8) > value(TEMP_THR_H)) flags |= TH;
    if ((t >> 8) < value(TEMP_THR_L)) flags |= TL;
    if ((t >> 8) > value(TEMPERATURE_MAX)) at(TEMPERATURE_MAX).hw_write(t >> 8);
    if (!(meas & TEMPERATURE_ONLY)) {
        const std::uint16_t h = result(raw_humidity(percent_), resolution_bits[(meas >> 4) & 3], value(HUM_OFFSET_ADJUST), 128);
        at(HUMIDITY_LOW).hw_write(h & 0xFF);
        at(HUMIDITY_LOW + 1).hw_write(h >> 8);
        if ((h >> 8) > value(RH_THR_H)) flags |= HH;
        if ((h >> 8) < value(RH_THR_L)) flags |= HL;
        if ((h >> 8) > value(HUMIDITY_MAX)) at(HUMIDITY_MAX).hw_write(h >> 8);
    }
    Register& status = at(INTERRUPT_DRDY);
    if (at(DEVICE_CONFIG).test(INT_MODE)) status.hw_clear(THRESHOLDS);
    status.hw_set(flags);
    at(MEASUREMENT_CONFIG).hw_clear(MEAS_TRIG);
    update_pin();
    schedule_automatic();
}

// Once triggered, automatic mode measures at its rate until AMM changes or the chip is reset.
void Hdc2080::schedule_automatic() {
    const double period = automatic_period();
    if (period == 0 || automatic_.running()) return;
    automatic_.start(period - conversion_seconds());
}

bool Hdc2080::interrupt_asserted() const { return (value(INTERRUPT_DRDY) & value(INTERRUPT_ENABLE) & 0xF8) != 0; }

void Hdc2080::wire_interrupt(Pin pin) {
    pad_ = pin;
    update_pin();
}

// Has to run after each change to the flags, the enable bits or DEVICE_CONFIG. Until
// wire_interrupt sets pad_ it does nothing, which is why wire_interrupt calls it to catch up.
void Hdc2080::update_pin() {
    if (!pad_) return;
    const std::uint8_t config = value(DEVICE_CONFIG);
    Drive drive = Drive::none;
    // Without INT_EN the pin is left undriven. INT_POL gives the asserted level: with it 0, an
    // asserted interrupt drives low and an idle one high.
    if (config & INT_EN) drive = (interrupt_asserted() == static_cast<bool>(config & INT_POL)) ? Drive::high : Drive::low;
    board_.pins().drive(*pad_, drive);
}

void Hdc2080::report(std::ostream& out) const {
    char text[300];
    const char* pin = !(value(DEVICE_CONFIG) & INT_EN) ? "off" : interrupt_asserted() ? "asserted" : "idle";
    std::snprintf(text, sizeof text,
                  "humidity %s address 0x%02X celsius %g percent %g config 0x%02X meas 0x%02X enable 0x%02X status 0x%02X "
                  "thresholds 0x%02X 0x%02X 0x%02X 0x%02X offsets 0x%02X 0x%02X int %s heater_pulses %zu measurements %zu\n",
                  name().c_str(), address(), celsius_, percent_, value(DEVICE_CONFIG), value(MEASUREMENT_CONFIG),
                  value(INTERRUPT_ENABLE), value(INTERRUPT_DRDY), value(TEMP_THR_L), value(TEMP_THR_H), value(RH_THR_L),
                  value(RH_THR_H), value(TEMP_OFFSET_ADJUST), value(HUM_OFFSET_ADJUST), pin, heater_pulses_, measurements());
    out << text;
}

bool Hdc2080::handle(const std::string& action, const std::vector<std::string>& args) {
    if (action == "celsius" && args.size() == 1)
        set_temperature(std::stod(args[0]));
    else if (action == "humidity" && args.size() == 1)
        set_humidity(std::stod(args[0]));
    else
        return false;
    return true;
}

}  // namespace sim
