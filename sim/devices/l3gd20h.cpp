// The L3GD20H gyroscope: its register map, sampling in virtual time at the output data rate,
// the encoding of rates and temperature, and interrupt generator 1 with its INT1 output.
#include "sim/devices/l3gd20h.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace sim {

namespace {

// Register addresses (bit 7 of the pointer byte asks for auto-increment).
constexpr std::uint8_t WHO_AM_I = 0x0F, CTRL1 = 0x20, CTRL2 = 0x21, CTRL3 = 0x22, CTRL4 = 0x23, CTRL5 = 0x24,
                       REFERENCE = 0x25, OUT_TEMP = 0x26, STATUS = 0x27, OUT_X_L = 0x28, FIFO_CTRL = 0x2E,
                       FIFO_SRC = 0x2F, IG_CFG = 0x30, IG_SRC = 0x31, IG_THS_XH = 0x32, IG_DURATION = 0x38,
                       LOW_ODR = 0x39;

// CTRL1
constexpr std::uint32_t DR = 0xC0, POWER = 0x08, AXES = 0x07;  // DR[7:6] BW[5:4] PD[3] Zen Yen Xen
// CTRL3
constexpr std::uint32_t INT1_IG = 0x80, ACTIVE_LOW = 0x20;  // H_Lactive; PP_OD 0x10 (push-pull 0)
// CTRL4
constexpr std::uint32_t BLE = 0x40, FULL_SCALE = 0x30;  // big-endian outputs; FS[5:4]
// CTRL5
constexpr std::uint32_t BOOT = 0x80;
// STATUS: per axis a data-available bit (X 0x01, Y 0x02, Z 0x04) and an overrun bit four above.
constexpr std::uint32_t ZYXDA = 0x08, ZYXOR = 0x80;
// IG_CFG
constexpr std::uint32_t AND_EVENTS = 0x80, LATCH = 0x40, EVENT_ENABLES = 0x3F;
// IG_SRC
constexpr std::uint32_t INTERRUPT_ACTIVE = 0x40;
// IG_THS_XH: DCRM, the duration counter's mode, beside the X threshold's high bits.
constexpr std::uint32_t DECREMENT = 0x80, THRESHOLD_HIGH = 0x7F;
// IG_DURATION
constexpr std::uint32_t WAIT = 0x80, DURATION = 0x7F;
// LOW_ODR
constexpr std::uint32_t SOFTWARE_RESET = 0x04, LOW_RATES = 0x01;

constexpr double RATES_HZ[2][4] = {{100, 200, 400, 800}, {12.5, 25, 50, 50}};  // by Low_ODR, then DR

// Register map: address, power-on value, the bits a bus write changes.
const std::vector<RegisterSpec> register_map = {
    {"WHO_AM_I", WHO_AM_I, 0xD7, 0x00},
    {"CTRL1", CTRL1, 0x07, 0xFF},  // powered down, X, Y, Z on
    {"CTRL2", CTRL2, 0x00, 0xFF},  // high-pass filter (not modelled)
    {"CTRL3", CTRL3, 0x00, 0xFF},  // INT1_IG INT1_Boot H_Lactive PP_OD | INT2 signals
    {"CTRL4", CTRL4, 0x00, 0xFF},  // BDU BLE FS[1:0] | self test, SPI mode
    {"CTRL5", CTRL5, 0x00, 0xFF},  // BOOT (self-clearing) FIFO_EN ...
    {"REFERENCE", REFERENCE, 0x00, 0xFF},
    {"OUT_TEMP", OUT_TEMP, 0x00, 0x00},  // -1 count per °C from the part's zero, two's complement
    {"STATUS", STATUS, 0x00, 0x00},      // ZYXOR ZOR YOR XOR ZYXDA ZDA YDA XDA
    {"OUT_X_L", OUT_X_L, 0x00, 0x00},
    {"OUT_X_H", OUT_X_L + 1, 0x00, 0x00},
    {"OUT_Y_L", OUT_X_L + 2, 0x00, 0x00},
    {"OUT_Y_H", OUT_X_L + 3, 0x00, 0x00},
    {"OUT_Z_L", OUT_X_L + 4, 0x00, 0x00},
    {"OUT_Z_H", OUT_X_L + 5, 0x00, 0x00},
    {"FIFO_CTRL", FIFO_CTRL, 0x00, 0xFF},  // bypass mode only is modelled
    {"FIFO_SRC", FIFO_SRC, 0x00, 0x00},
    {"IG_CFG", IG_CFG, 0x00, 0xFF},  // AND/OR LIR ZHIE ZLIE YHIE YLIE XHIE XLIE
    {"IG_SRC", IG_SRC, 0x00, 0x00},  // IA ZH ZL YH YL XH XL; a read ends a latched IA
    {"IG_THS_XH", IG_THS_XH, 0x00, 0xFF},  // DCRM THSX[14:8]
    {"IG_THS_XL", IG_THS_XH + 1, 0x00, 0xFF},
    {"IG_THS_YH", IG_THS_XH + 2, 0x00, 0x7F},
    {"IG_THS_YL", IG_THS_XH + 3, 0x00, 0xFF},
    {"IG_THS_ZH", IG_THS_XH + 4, 0x00, 0x7F},
    {"IG_THS_ZL", IG_THS_XH + 5, 0x00, 0xFF},
    {"IG_DURATION", IG_DURATION, 0x00, 0xFF},  // WAIT D[6:0] in samples
    {"LOW_ODR", LOW_ODR, 0x00, 0x2D},          // DRDY_HL I2C_dis SW_RES (self-clearing) Low_ODR
};

}  // namespace

L3gd20h::L3gd20h(Board& board, std::string name, std::uint8_t address)
    : I2cByteRegisterDevice(board, std::move(name), address, register_map, Increment::with_bit_7, LOW_ODR) {
    set_max_scl_hz(400e3);  // fast mode
    if (address != 0x6A && address != 0x6B) throw std::invalid_argument("the L3GD20H answers at 0x6A or 0x6B");
    int1_trace_.push_back({board.chip().now(), false});
    at(CTRL1).on_write = [this](std::uint32_t, std::uint32_t) { restart_sampling(); };
    at(CTRL3).on_write = [this](std::uint32_t, std::uint32_t) { update_int1(); };
    at(CTRL5).on_write = [this](std::uint32_t, std::uint32_t) { at(CTRL5).hw_clear(BOOT); };
    at(LOW_ODR).on_write = [this](std::uint32_t, std::uint32_t value) {
        if (value & SOFTWARE_RESET)
            software_reset();
        else
            restart_sampling();
    };
    // Reading the high byte of an axis takes its sample: its data-available and overrun bits clear.
    for (unsigned axis = 0; axis < 3; ++axis) {
        at(static_cast<std::uint8_t>(OUT_X_L + 2 * axis + 1)).on_read = [this, axis](std::uint32_t value) {
            Register& status = at(STATUS);
            status.hw_clear((0x11u << axis));
            if (!status.test(0x07)) status.hw_clear(ZYXDA | ZYXOR);
            return value;
        };
    }
    at(IG_SRC).on_read = [this](std::uint32_t value) {
        if (latched_) {
            latched_ = false;
            if (!active_) at(IG_SRC).hw_clear(INTERRUPT_ACTIVE);
            update_int1();
        }
        return value;
    };
}

void L3gd20h::set_rates(double x_dps, double y_dps, double z_dps) {
    rates_[0] = x_dps;
    rates_[1] = y_dps;
    rates_[2] = z_dps;
}

double L3gd20h::output_data_rate() const {
    const std::uint8_t ctrl1 = value(CTRL1);
    if (!(ctrl1 & POWER) || !(ctrl1 & AXES)) return 0;  // power-down, or sleep with every axis off
    return RATES_HZ[value(LOW_ODR) & LOW_RATES][(ctrl1 & DR) >> 6];
}

// FS 00: ±245 dps, 01: ±500 dps, 10 and 11: ±2000 dps.
double L3gd20h::sensitivity_mdps() const {
    switch ((value(CTRL4) & FULL_SCALE) >> 4) {
        case 0: return 8.75;
        case 1: return 17.5;
        default: return 70.0;
    }
}

std::int16_t L3gd20h::counts(double dps, double sensitivity_mdps) {
    return static_cast<std::int16_t>(std::clamp(std::lround(dps * 1000.0 / sensitivity_mdps), -32768L, 32767L));
}

// A new data rate or power mode starts the sample clock again; the first sample comes one
// period later.
void L3gd20h::restart_sampling() {
    const double hz = output_data_rate();
    if (hz > 0)
        next_sample_.start(1.0 / hz);
    else
        next_sample_.cancel();
}

// The output of an axis as its two registers hold it, low byte first unless BLE is set.
std::int16_t L3gd20h::output(unsigned axis) const {
    const auto low_register = static_cast<std::uint8_t>(OUT_X_L + 2 * axis);
    const std::uint8_t first = value(low_register), second = value(low_register + 1);
    const bool big_endian = value(CTRL4) & BLE;
    return static_cast<std::int16_t>(big_endian ? first << 8 | second : second << 8 | first);
}

void L3gd20h::sample() {
    const bool big_endian = value(CTRL4) & BLE;
    Register& status = at(STATUS);
    for (unsigned axis = 0; axis < 3; ++axis) {
        if (!(value(CTRL1) & (1u << axis))) continue;  // a disabled axis keeps its last output
        const auto word = static_cast<std::uint16_t>(counts(rates_[axis], sensitivity_mdps()));
        const auto low_register = static_cast<std::uint8_t>(OUT_X_L + 2 * axis);
        at(low_register).hw_write(big_endian ? word >> 8 : word & 0xFF);
        at(low_register + 1).hw_write(big_endian ? word & 0xFF : word >> 8);
        const std::uint32_t available = 1u << axis;
        if (status.test(available)) status.hw_set(available << 4);
        status.hw_set(available);
    }
    if (status.test(ZYXDA)) status.hw_set(ZYXOR);
    status.hw_set(ZYXDA);
    const long temperature = std::clamp(-std::lround(celsius_ - temperature_zero_), -128L, 127L);
    at(OUT_TEMP).hw_write(static_cast<std::uint8_t>(temperature));
    run_interrupt_generator();
    restart_sampling();
}

// Each threshold is a 15-bit magnitude: an axis' high event is a rate whose magnitude is above
// it, its low event one below it. The enabled events combine by OR or AND; the combination must
// hold for the duration (in samples) before the interrupt goes active. With WAIT it also ends
// only after the duration without the combination; without WAIT it ends at once. While
// counting, a sample without the combination resets the counter, or with DCRM takes one off.
void L3gd20h::run_interrupt_generator() {
    std::uint8_t events = 0;
    for (unsigned axis = 0; axis < 3; ++axis) {
        const std::uint8_t high = static_cast<std::uint8_t>(IG_THS_XH + 2 * axis);
        const long threshold = (value(high) & THRESHOLD_HIGH) << 8 | value(high + 1);
        const long magnitude = std::labs(static_cast<long>(output(axis)));
        if (magnitude > threshold) events |= 2u << (2 * axis);
        if (magnitude < threshold) events |= 1u << (2 * axis);
    }
    const std::uint8_t cfg = value(IG_CFG);
    const std::uint8_t enabled = cfg & EVENT_ENABLES;
    const bool combined = (cfg & AND_EVENTS) ? enabled != 0 && (events & enabled) == enabled : (events & enabled) != 0;
    const unsigned duration = value(IG_DURATION) & DURATION;
    const bool wait = value(IG_DURATION) & WAIT;
    if (!active_) {
        if (combined) {
            if (++counter_ >= duration) {
                active_ = true;
                counter_ = 0;
            }
        } else {
            counter_ = (value(IG_THS_XH) & DECREMENT) && counter_ > 0 ? counter_ - 1 : 0;
        }
    } else if (combined) {
        counter_ = 0;
    } else if (!wait || ++counter_ >= duration) {
        active_ = false;
        counter_ = 0;
    }
    if (active_ && (cfg & LATCH)) latched_ = true;
    at(IG_SRC).hw_write(events | (active_ || latched_ ? INTERRUPT_ACTIVE : 0));
    update_int1();
}

void L3gd20h::update_int1() {
    const std::uint8_t ctrl3 = value(CTRL3);
    const bool asserted = (ctrl3 & INT1_IG) && (value(IG_SRC) & INTERRUPT_ACTIVE);
    const bool level = asserted != ((ctrl3 & ACTIVE_LOW) != 0);
    if (level != int1()) int1_trace_.push_back({board_.chip().now(), level});
}

// Every register back to its power-on value; the reset bit reads 0 again.
void L3gd20h::software_reset() {
    reset_registers();
    active_ = latched_ = false;
    counter_ = 0;
    update_int1();
    restart_sampling();
}

bool L3gd20h::handle(const std::string& action, const std::vector<std::string>& args) {
    if (action == "dps" && args.size() == 3) {
        set_rates(std::stod(args[0]), std::stod(args[1]), std::stod(args[2]));
    } else if (action == "celsius" && args.size() == 1) {
        set_celsius(std::stod(args[0]));
    } else if (action == "zero" && args.size() == 1) {
        set_temperature_zero(std::stod(args[0]));
    } else {
        return false;
    }
    return true;
}

void L3gd20h::report(std::ostream& out) const {
    char line[200];
    std::snprintf(line, sizeof line, "gyro %s address %s dps %g %g %g celsius %g zero %g ctrl1 %s ctrl4 %s rate %g samples %llu\n",
                  name().c_str(), hex8(address()).c_str(), rates_[0], rates_[1], rates_[2], celsius_, temperature_zero_,
                  hex8(value(CTRL1)).c_str(), hex8(value(CTRL4)).c_str(), output_data_rate(),
                  static_cast<unsigned long long>(samples()));
    out << line;
    const Chip& chip = board_.chip();
    for (const Int1Change& c : int1_trace_) {
        std::snprintf(line, sizeof line, "gyro %s int1 %s %llu %.9f\n", name().c_str(), c.level ? "high" : "low",
                      static_cast<unsigned long long>(c.at), chip.seconds(c.at));
        out << line;
    }
}

}  // namespace sim
