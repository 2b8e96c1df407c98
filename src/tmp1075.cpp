// TMP1075 driver: register access over I2C2 and whole degrees to and from the chip's
// temperature format.
#include "tmp1075.h"

#include "i2c_chip_bus.inc"

namespace tmp1075 {

constexpr __u_int8 TEMPERATURE = 0x00;
constexpr __u_int8 CONFIGURATION = 0x01;
constexpr __u_int8 LOW_LIMIT = 0x02;
constexpr __u_int8 HIGH_LIMIT = 0x03;

// The high byte holds the whole degrees as a signed byte: that is the register's range.
constexpr __s_int16 COLDEST = -128, WARMEST = 127;

__s_int16 whole_degrees(__u_int16 word) {
    // The high byte as a signed byte: its two's complement floors the 1/16 °C fraction away.
    return static_cast<__s_int8>(static_cast<__u_int8>(word >> 8));
}

__u_int16 limit_word(__s_int16 temperature) {
    // A limit outside the register's range would wrap into a temperature of the other sign
    // (200 °C into -56 °C); it is taken to the nearest end instead.
    if (temperature < COLDEST) temperature = COLDEST;
    if (temperature > WARMEST) temperature = WARMEST;
    return static_cast<__u_int16>(static_cast<__u_int8>(temperature) << 8);
}

}  // namespace tmp1075

void TMP1075_initialize(__u_int16 baud_rate_KHz) { i2c_chip_bus::open<2>(baud_rate_KHz); }

__s_int8 TMP1075_configuration(__u_int8 device_address, __u_int16 configuration) {
    return TMP1075_set_register(device_address, tmp1075::CONFIGURATION, configuration);
}

__s_int8 TMP1075_set_register(__u_int8 device_address, __u_int8 register_address, __u_int16 value) {
    return i2c_chip_bus::write_word<2>(device_address, register_address, value);
}

__s_int8 TMP1075_get_register(__u_int8 device_address, __u_int8 register_address, __u_int16* readback_value) {
    return i2c_chip_bus::read_word<2>(device_address, register_address, readback_value);
}

__s_int8 TMP1075_set_high_limit(__u_int8 device_address, __s_int16 temperature) {
    return TMP1075_set_register(device_address, tmp1075::HIGH_LIMIT, tmp1075::limit_word(temperature));
}

__s_int8 TMP1075_set_low_limit(__u_int8 device_address, __s_int16 temperature) {
    return TMP1075_set_register(device_address, tmp1075::LOW_LIMIT, tmp1075::limit_word(temperature));
}

__s_int8 TMP1075_get_temperature(__u_int8 device_address, __s_int16* temperature) {
    __u_int16 word = 0;
    const __s_int8 status = TMP1075_get_register(device_address, tmp1075::TEMPERATURE, &word);
    *temperature = tmp1075::whole_degrees(word);
    return status;
}
