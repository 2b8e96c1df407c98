// The LSM6DSM accelerometer and gyroscope: register map, samples at the output data rates, full
// scales, data-ready bits and interrupt pads, from the chip's data sheet.
#include "sim/devices/lsm6dsm.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <stdexcept>

namespace sim {

namespace {

// Registers
constexpr std::uint8_t INT1_CTRL = 0x0D, INT2_CTRL = 0x0E, CTRL1_XL = 0x10, CTRL2_G = 0x11, CTRL3_C = 0x12,
                       CTRL4_C = 0x13, CTRL6_C = 0x15, STATUS_REG = 0x1E, OUT_TEMP_L = 0x20;
constexpr std::uint8_t FIRST_OUTPUT[3] = {0x28, 0x22, OUT_TEMP_L};  // accelerometer, gyroscope, temperature

// Bits
constexpr std::uint8_t DATA_READY[3] = {0x01, 0x02, 0x04};  // STATUS_REG: XLDA, GDA, TDA
constexpr std::uint8_t SW_RESET = 0x01, BOOT = 0x80;        // CTRL3_C, both cleared by the chip
constexpr std::uint8_t PP_OD = 0x10, H_LACTIVE = 0x20;      // CTRL3_C: open-drain pads, active low
constexpr std::uint8_t INT2_ON_INT1 = 0x20;                 // CTRL4_C: every INT2 signal on INT1
constexpr std::uint8_t FS_125 = 0x02;                       // CTRL2_G
constexpr std::uint8_t XL_HM_MODE = 0x10;                   // CTRL6_C: accelerometer high performance off

// Reserved addresses: the data sheet forbids writing them.
const std::vector<RegisterSpec>& register_map() {
    static const std::vector<RegisterSpec> map = [] {
        std::vector<RegisterSpec> m = {
            // name                address reset writable
            {"FUNC_CFG_ACCESS", 0x01, 0x00, 0xE0},
            {"SENSOR_SYNC_TIME_FRAME", 0x04, 0x00, 0x0F},
            {"SENSOR_SYNC_RES_RATIO", 0x05, 0x00, 0x03},
            {"FIFO_CTRL1", 0x06, 0x00},
            {"FIFO_CTRL2", 0x07, 0x00},
            {"FIFO_CTRL3", 0x08, 0x00},
            {"FIFO_CTRL4", 0x09, 0x00},
            {"FIFO_CTRL5", 0x0A, 0x00},
            {"DRDY_PULSE_CFG", 0x0B, 0x00},  // DRDY_PULSED(7): pulses not modelled, the signals stay latched
            {"INT1_CTRL", 0x0D, 0x00},  // STEP_DETECTOR SIGN_MOT FULL_FLAG FIFO_OVR FTH BOOT DRDY_G(1) DRDY_XL(0)
            {"INT2_CTRL", 0x0E, 0x00},  // STEP_DELTA STEP_COUNT_OV FULL_FLAG FIFO_OVR FTH DRDY_TEMP(2) DRDY_G DRDY_XL
            {"WHO_AM_I", 0x0F, 0x6A, 0x00},
            {"CTRL1_XL", 0x10, 0x00},  // ODR_XL(7:4), FS_XL(3:2): 00 2 g, 01 16 g, 10 4 g, 11 8 g; LPF1_BW_SEL, BW0_XL
            {"CTRL2_G", 0x11, 0x00},  // ODR_G(7:4), FS_G(3:2): 00 250, 01 500, 10 1000, 11 2000 dps; FS_125(1)
            {"CTRL3_C", 0x12, 0x04},   // BOOT BDU H_LACTIVE PP_OD SIM IF_INC BLE SW_RESET
            {"CTRL4_C", 0x13, 0x00},  // DEN_XL_EN SLEEP INT2_on_INT1 DEN_DRDY_INT1 DRDY_MASK I2C_disable LPF1_SEL_G
            {"CTRL5_C", 0x14, 0x00},
            {"CTRL6_C", 0x15, 0x00},   // XL_HM_MODE(4): code 0xB of ODR_XL is 1.6 Hz instead of 12.5 Hz
            {"CTRL7_G", 0x16, 0x00},
            {"CTRL8_XL", 0x17, 0x00},
            {"CTRL9_XL", 0x18, 0xE0},
            {"CTRL10_C", 0x19, 0x00},
            {"MASTER_CONFIG", 0x1A, 0x00},
            {"WAKE_UP_SRC", 0x1B, 0x00, 0x00},
            {"TAP_SRC", 0x1C, 0x00, 0x00},
            {"D6D_SRC", 0x1D, 0x00, 0x00},
            {"STATUS_REG", 0x1E, 0x00, 0x00},  // TDA(2) GDA(1) XLDA(0): set by a sample, cleared by reading it
        };
        static const char* const outputs[] = {"OUT_TEMP_L", "OUT_TEMP_H", "OUTX_L_G",  "OUTX_H_G",  "OUTY_L_G",
                                              "OUTY_H_G",   "OUTZ_L_G",   "OUTZ_H_G",  "OUTX_L_XL", "OUTX_H_XL",
                                              "OUTY_L_XL",  "OUTY_H_XL",  "OUTZ_L_XL", "OUTZ_H_XL"};
        for (std::uint32_t i = 0; i < 14; ++i) m.push_back({outputs[i], 0x20 + i, 0x00, 0x00});
        for (std::uint32_t a = 0x2E; a <= 0x42; ++a) m.push_back({"SENSORHUB_FIFO_TIMESTAMP", a, 0x00, 0x00});  // read-only, never filled
        for (std::uint32_t a = 0x58; a <= 0x5F; ++a) m.push_back({"TAP_WAKE_UP_CFG", a, 0x00});  // stored, no events
        for (std::uint32_t a = 0x70; a <= 0x75; ++a) m.push_back({"OIS_USER_OFFSET", a, 0x00});  // stored, not applied
        return m;
    }();
    return map;
}

// Output data rate codes 1 to 10, in Hz.
constexpr double rates[] = {12.5, 26, 52, 104, 208, 416, 833, 1660, 3330, 6660};
constexpr double temperature_rate = 52;

// Sensitivities: mg per count by FS_XL, mdps per count by FS_G.
constexpr double accelerometer_mg[] = {0.061, 0.488, 0.122, 0.244};
constexpr double accelerometer_g[] = {2, 16, 4, 8};
constexpr double gyroscope_mdps[] = {8.75, 17.5, 35, 70};
constexpr double gyroscope_dps[] = {250, 500, 1000, 2000};

std::int16_t saturate(double counts) {
    const double r = std::round(counts);
    return static_cast<std::int16_t>(r > 32767 ? 32767 : r < -32768 ? -32768 : r);
}

}  // namespace

Lsm6dsm::Lsm6dsm(Board& board, std::string name, std::uint8_t address)
    : I2cByteRegisterDevice(board, std::move(name), address, register_map()) {
    set_max_scl_hz(400e3);  // fast mode
    if (address != 0x6A && address != 0x6B) throw std::invalid_argument("the LSM6DSM answers at 0x6A or 0x6B");
    input_[accelerometer].value[2] = 1.0;  // flat on the table
    input_[thermometer].value[0] = 25.0;

    // A new rate restarts the sub-system's samples from this write; other bits leave them be.
    const auto rate_register = [this](Sensor sensor) {
        return [this, sensor](std::uint32_t old_value, std::uint32_t value) {
            if ((old_value ^ value) & 0xF0) {
                reschedule(sensor);
                reschedule(thermometer);
            }
        };
    };
    at(CTRL1_XL).on_write = rate_register(accelerometer);
    at(CTRL2_G).on_write = rate_register(gyroscope);
    at(CTRL6_C).on_write = [this](std::uint32_t old_value, std::uint32_t value) {
        if ((old_value ^ value) & XL_HM_MODE) reschedule(accelerometer);
    };
    // SW_RESET puts every register back to its default, and clears itself; BOOT clears itself
    // (the trimming it reloads is not modelled).
    at(CTRL3_C).on_write = [this](std::uint32_t, std::uint32_t value) {
        if (value & SW_RESET) {
            reset_registers();
            for (Sensor s : {accelerometer, gyroscope, thermometer}) reschedule(s);
        }
        at(CTRL3_C).hw_clear(BOOT);
        update_interrupts();
    };
    for (std::uint8_t reg : {INT1_CTRL, INT2_CTRL, CTRL4_C})
        at(reg).on_write = [this](std::uint32_t, std::uint32_t) { update_interrupts(); };
    // Reading a high output byte hands the sample over: its data-ready bit clears.
    for (Sensor s : {accelerometer, gyroscope, thermometer}) {
        const int axes = s == thermometer ? 1 : 3;
        for (int axis = 0; axis < axes; ++axis)
            at(static_cast<std::uint8_t>(FIRST_OUTPUT[s] + 2 * axis + 1)).on_read = [this, s](std::uint32_t value) {
                at(STATUS_REG).hw_clear(DATA_READY[s]);
                update_interrupts();
                return value;
            };
    }
}

void Lsm6dsm::write_undeclared(std::uint8_t address, std::uint16_t value) {
    char text[96];
    std::snprintf(text, sizeof text, "%s: write of 0x%02X to the reserved register 0x%02X", name().c_str(), value, address);
    board_.chip().fault(text);
}

void Lsm6dsm::set_acceleration(Axes g) { input_[accelerometer] = {{g.x, g.y, g.z}, {}, false}; }
void Lsm6dsm::set_angular_rate(Axes dps) { input_[gyroscope] = {{dps.x, dps.y, dps.z}, {}, false}; }
void Lsm6dsm::set_temperature(double celsius) { input_[thermometer] = {{celsius, 0, 0}, {}, false}; }
void Lsm6dsm::set_acceleration_counts(Counts c) { input_[accelerometer] = {{}, {c.x, c.y, c.z}, true}; }
void Lsm6dsm::set_angular_rate_counts(Counts c) { input_[gyroscope] = {{}, {c.x, c.y, c.z}, true}; }
void Lsm6dsm::set_temperature_count(std::int16_t count) { input_[thermometer] = {{}, {count, 0, 0}, true}; }

double Lsm6dsm::output_data_rate(Sensor sensor) const {
    if (sensor == thermometer)
        return output_data_rate(accelerometer) > 0 || output_data_rate(gyroscope) > 0 ? temperature_rate : 0;
    const int code = value(sensor == accelerometer ? CTRL1_XL : CTRL2_G) >> 4;
    if (code >= 1 && code <= 10) return rates[code - 1];
    if (code == 0x0B && sensor == accelerometer) return (value(CTRL6_C) & XL_HM_MODE) ? 1.6 : 12.5;
    return 0;  // power-down, or a code the data sheet does not allow
}

double Lsm6dsm::full_scale(Sensor sensor) const {
    if (sensor == accelerometer) return accelerometer_g[(value(CTRL1_XL) >> 2) & 3];
    if (sensor == gyroscope) return (value(CTRL2_G) & FS_125) ? 125 : gyroscope_dps[(value(CTRL2_G) >> 2) & 3];
    return 0;
}

double Lsm6dsm::sensitivity(Sensor sensor) const {
    if (sensor == accelerometer) return accelerometer_mg[(value(CTRL1_XL) >> 2) & 3] / 1000;
    if (sensor == gyroscope) return ((value(CTRL2_G) & FS_125) ? 4.375 : gyroscope_mdps[(value(CTRL2_G) >> 2) & 3]) / 1000;
    return 1.0 / 256;  // 256 counts per degree C
}

void Lsm6dsm::reschedule(Sensor sensor) {
    DeviceTimer& timer = next_sample_[sensor];
    const double rate = output_data_rate(sensor);
    if (rate == 0) {
        timer.cancel();
        return;
    }
    // The thermometer keeps its pace while a sub-system stays on.
    if (sensor == thermometer && timer.running()) return;
    timer.start(1.0 / rate);
}

void Lsm6dsm::sample(Sensor sensor) {
    const Input& in = input_[sensor];
    const int axes = sensor == thermometer ? 1 : 3;
    for (int axis = 0; axis < axes; ++axis) {
        const double offset = sensor == thermometer ? 25.0 : 0.0;  // the thermometer's count 0 is 25 degrees C
        const std::int16_t count = in.raw ? in.counts[axis] : saturate((in.value[axis] - offset) / sensitivity(sensor));
        const auto bits = static_cast<std::uint16_t>(count);
        const auto low = static_cast<std::uint8_t>(FIRST_OUTPUT[sensor] + 2 * axis);
        at(low).hw_write(bits & 0xFF);
        at(static_cast<std::uint8_t>(low + 1)).hw_write(bits >> 8);
    }
    at(STATUS_REG).hw_set(DATA_READY[sensor]);
    update_interrupts();
    reschedule(sensor);
}

bool Lsm6dsm::interrupt_asserted(int pad) const {
    const std::uint8_t status = value(STATUS_REG);
    const std::uint8_t int1 = value(INT1_CTRL) & 0x03 & status;  // DRDY_XL, DRDY_G
    const std::uint8_t int2 = value(INT2_CTRL) & 0x07 & status;  // DRDY_XL, DRDY_G, DRDY_TEMP
    const bool merged = value(CTRL4_C) & INT2_ON_INT1;
    if (pad == 1) return int1 || (merged && int2);
    return !merged && int2;
}

void Lsm6dsm::wire_interrupt(int pad, Pin pin) {
    if (pad != 1 && pad != 2) throw std::invalid_argument("the LSM6DSM has the pads INT1 and INT2");
    pads_[pad - 1] = pin;
    update_interrupts();
}

void Lsm6dsm::update_interrupts() {
    const std::uint8_t ctrl3 = value(CTRL3_C);
    for (int pad = 1; pad <= 2; ++pad) {
        if (!pads_[pad - 1]) continue;
        const bool high = interrupt_asserted(pad) != static_cast<bool>(ctrl3 & H_LACTIVE);
        const Drive drive = high ? ((ctrl3 & PP_OD) ? Drive::none : Drive::high) : Drive::low;
        board_.pins().drive(*pads_[pad - 1], drive);
    }
}

void Lsm6dsm::report(std::ostream& out) const {
    char text[160];
    const auto rate = [this](Sensor s) {
        const double hz = output_data_rate(s);
        char t[24];
        if (hz == 0)
            std::snprintf(t, sizeof t, "off");
        else
            std::snprintf(t, sizeof t, "%gHz", hz);
        return std::string(t);
    };
    std::snprintf(text, sizeof text, "imu %s address 0x%02X accelerometer %s %gg gyroscope %s %gdps samples %zu %zu %zu\n",
                  name().c_str(), address(), rate(accelerometer).c_str(), full_scale(accelerometer),
                  rate(gyroscope).c_str(), full_scale(gyroscope), samples(accelerometer), samples(gyroscope), samples(thermometer));
    out << text;
}

bool Lsm6dsm::handle(const std::string& action, const std::vector<std::string>& args) {
    std::vector<double> v;
    for (const std::string& a : args) v.push_back(std::stod(a));
    if (action == "acceleration" && v.size() == 3)
        set_acceleration({v[0], v[1], v[2]});
    else if (action == "angular_rate" && v.size() == 3)
        set_angular_rate({v[0], v[1], v[2]});
    else if (action == "temperature" && v.size() == 1)
        set_temperature(v[0]);
    else
        return false;
    return true;
}

}  // namespace sim
