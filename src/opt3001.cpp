// OPT3001 driver: register access over I2C2 and the conversions between lux and the chip's
// exponent-and-mantissa format, in single precision (the core has no FPU: the toolchain's
// soft-float routines do the arithmetic).
#include "opt3001.h"

#include "i2c_chip_bus.inc"

const __u_int32 OPT3001_full_scales[12] = {40, 81, 163, 327, 655, 1310, 2620, 5241, 10483, 20966, 41932, 83865};

namespace opt3001 {

constexpr __u_int8 RESULT = 0x00;
constexpr __u_int8 CONFIGURATION = 0x01;
constexpr __u_int8 LOW_LIMIT = 0x02;
constexpr __u_int8 HIGH_LIMIT = 0x03;

constexpr __u_int8 EXPONENTS = sizeof OPT3001_full_scales / sizeof OPT3001_full_scales[0];
// Exponent 11 with mantissa 4095: the most light a limit can hold.
constexpr __u_int16 LARGEST_WORD = 0xBFFF;
constexpr float LUX_PER_COUNT = 0.01f;  // the mantissa's step at exponent 0

float lux_of(__u_int16 word) {
    const __u_int16 exponent = word >> 12;
    const __u_int16 mantissa = word & 0x0FFF;
    const float step = static_cast<float>(static_cast<__u_int16>(1u << exponent)) * LUX_PER_COUNT;
    return static_cast<float>(mantissa) * step;
}

}  // namespace opt3001

void OPT3001_initialize(__u_int16 baud_rate_KHz) { i2c_chip_bus::open<2>(baud_rate_KHz); }

__s_int8 OPT3001_configuration(__u_int8 device_address, __u_int16 configuration) {
    return OPT3001_set_register(device_address, opt3001::CONFIGURATION, configuration);
}

__s_int8 OPT3001_set_register(__u_int8 device_address, __u_int8 register_address, __u_int16 value) {
    return i2c_chip_bus::write_word<2>(device_address, register_address, value);
}

__s_int8 OPT3001_get_register(__u_int8 device_address, __u_int8 register_address, __u_int16* readback_value) {
    return i2c_chip_bus::read_word<2>(device_address, register_address, readback_value);
}

__s_int8 OPT3001_set_high_limit(__u_int8 device_address, __u_int32 lux) {
    return OPT3001_set_register(device_address, opt3001::HIGH_LIMIT, OPT3001_lux_converter(lux));
}

__s_int8 OPT3001_set_low_limit(__u_int8 device_address, __u_int32 lux) {
    return OPT3001_set_register(device_address, opt3001::LOW_LIMIT, OPT3001_lux_converter(lux));
}

__s_int8 OPT3001_get_lux(__u_int8 device_address, float* lux) {
    __u_int16 word = 0;
    const __s_int8 status = OPT3001_get_register(device_address, opt3001::RESULT, &word);
    *lux = opt3001::lux_of(word);
    return status;
}

__u_int16 OPT3001_lux_converter(__u_int32 lux) {
    // The smallest range whose bound lies above the value; a value equal to a bound takes the
    // next one.
    __u_int8 exponent = 0;
    while (exponent < opt3001::EXPONENTS && lux >= OPT3001_full_scales[exponent]) exponent++;
    if (exponent == opt3001::EXPONENTS) return opt3001::LARGEST_WORD;
    const float step = static_cast<float>(1u << exponent) * opt3001::LUX_PER_COUNT;
    const __u_int32 mantissa = static_cast<__u_int32>(static_cast<float>(lux) / step);
    return static_cast<__u_int16>((exponent << 12) | (mantissa & 0x0FFF));
}
