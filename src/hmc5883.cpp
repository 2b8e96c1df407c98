// HMC5883 driver: register access over I2C2 at the chip's fixed address, and counts to
// milligauss by the gain in use.
#include "hmc5883.h"

#include "i2c_chip_bus.inc"
#include "norvo_delay.h"

__u_int8 HMC5883_gain_value = 0;
const float HMC5883_resolution_table[8] = {0.73f, 0.92f, 1.22f, 1.52f, 2.27f, 2.56f, 3.03f, 4.35f};

namespace hmc5883 {

constexpr __u_int8 CONTROL_BYTE = 0x3C;  // 7-bit address 0x1E

// Register addresses. The field registers come in the order X, Z, Y, high byte first.
constexpr __u_int8 CONFIGURATION_A = 0;  // MA[6:5] averaging, DO[4:2] rate, MS[1:0] bias
constexpr __u_int8 CONFIGURATION_B = 1;  // GN[7:5]
constexpr __u_int8 MODE = 2;             // MD[1:0]
constexpr __u_int8 X_HIGH = 3, Z_HIGH = 5, Y_HIGH = 7;
constexpr __u_int8 STATUS = 9;           // RDY[0]
constexpr __u_int8 IDENTIFICATION_A = 10;

constexpr __u_int8 KEEP_ALL_BUT_AVERAGING = 0x9F;
constexpr __u_int8 KEEP_ALL_BUT_RATE = 0xE3;
constexpr __u_int8 READY = 0x01;
constexpr __u_int8 IDENTITY_LETTER = 'H';
constexpr unsigned GAIN_SHIFT = 5;
constexpr __u_int8 GAIN_CODES = 0x07;

constexpr __u_int8 ONE_SAMPLE = 0x00, CONTINUOUS = 0x00, RATE_15_HZ = 0x10, GAIN_CODE_1 = 0x20;
constexpr __u_int16 START_UP_MS = 100;

__s_int16 milligauss(__s_int16 raw, __u_int8 gain_code) {
    const float field = static_cast<float>(raw) * HMC5883_resolution_table[gain_code & GAIN_CODES];
    // The chip's readings (-4096 to 2047) always fit; other register bytes read as a field (an
    // axis out of range) may not, and are held at the ends instead of wrapping in sign.
    if (field >= 32767.0f) return 32767;
    if (field <= -32768.0f) return -32768;
    return static_cast<__s_int16>(field);
}

void update(__u_int8 register_address, __u_int8 keep, __u_int8 bits) {
    (void)i2c_chip_bus::update_at<2>(CONTROL_BYTE, register_address, keep, bits);
}

}  // namespace hmc5883

void HMC5883_initialize(__u_int8 bit_rate_KHZ) {
    i2c_chip_bus::open<2>(bit_rate_KHZ);
    HMC5883_set_average(hmc5883::ONE_SAMPLE);
    HMC5883_set_measurement_mode(hmc5883::CONTINUOUS);
    HMC5883_set_sampling_rate(hmc5883::RATE_15_HZ);
    HMC5883_set_gain(hmc5883::GAIN_CODE_1);
    delay_ms(hmc5883::START_UP_MS);
}

__s_int16 HMC5883_read_magnetic_field(__u_int8 field_axis) {
    const __u_int8 high_registers[] = {hmc5883::X_HIGH, hmc5883::Y_HIGH, hmc5883::Z_HIGH};
    const __u_int8 high_register = field_axis < 3 ? high_registers[field_axis] : hmc5883::CONFIGURATION_A;
    const __u_int8 low_register = field_axis < 3 ? static_cast<__u_int8>(high_register + 1) : high_register;
    const __u_int8 high = HMC5883_read_register(high_register);
    const __u_int8 low = HMC5883_read_register(low_register);
    return hmc5883::milligauss(i2c_chip_bus::signed_word(high, low), HMC5883_gain_value);
}

__u_int8 HMC5883_read_register(__u_int8 register_address) {
    __u_int8 value = 0;
    (void)i2c_chip_bus::read_from<2>(hmc5883::CONTROL_BYTE, register_address, &value);
    return value;
}

__s_int8 HMC5883_write_register(__u_int8 register_address, __u_int8 register_value) {
    return i2c_chip_bus::write_to<2>(hmc5883::CONTROL_BYTE, register_address, register_value);
}

__u_int8 HMC5883_is_data_ready(void) { return (HMC5883_read_register(hmc5883::STATUS) & hmc5883::READY) ? 1 : 0; }

__u_int8 HMC5883_is_device_connected(void) {
    return HMC5883_read_register(hmc5883::IDENTIFICATION_A) == hmc5883::IDENTITY_LETTER ? 1 : 0;
}

void HMC5883_set_sampling_rate(__u_int8 sampling_rate) {
    hmc5883::update(hmc5883::CONFIGURATION_A, hmc5883::KEEP_ALL_BUT_RATE, sampling_rate);
}

void HMC5883_set_gain(__u_int8 amplifier_gain) {
    (void)HMC5883_write_register(hmc5883::CONFIGURATION_B, amplifier_gain);
    HMC5883_gain_value = static_cast<__u_int8>(amplifier_gain >> hmc5883::GAIN_SHIFT);
}

void HMC5883_set_measurement_mode(__u_int8 mode) { (void)HMC5883_write_register(hmc5883::MODE, mode); }

void HMC5883_set_average(__u_int8 averaging_samples) {
    hmc5883::update(hmc5883::CONFIGURATION_A, hmc5883::KEEP_ALL_BUT_AVERAGING, averaging_samples);
}
