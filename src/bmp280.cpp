// BMP280 driver: register access over I2C2, the trimming words in module globals and the
// compensated readings.
#include "bmp280.h"

#include "bmx280_common.inc"

// Binds the shared bmx280 code to the second I2C bus and to this driver's own set of trimming
// globals, which stay separate from those of the BME280 driver. BMP280_initialize() opens the bus,
// resets the chip and loads the trimming words, and the temperature and pressure readings then
// compensate with them. There is one set of words for whatever device addresses are passed, so a
// download from a second device replaces those of the first.
__u_int16 BMP280_dig_T1;
__s_int16 BMP280_dig_T2, BMP280_dig_T3;
__u_int16 BMP280_dig_P1;
__s_int16 BMP280_dig_P2, BMP280_dig_P3, BMP280_dig_P4, BMP280_dig_P5, BMP280_dig_P6, BMP280_dig_P7, BMP280_dig_P8,
    BMP280_dig_P9;
// Fine temperature, kept between calls because pressure compensation depends on it as well as on
// the trimming words.
__s_int32 BMP280_t_fine;

namespace bmp280 {
constexpr int bus = 2;
// Built afresh at each call and matched by position, so a change to the member order of
// bmx280::Globals must be repeated here.
inline bmx280::Globals globals() {
    return {BMP280_dig_T1, BMP280_dig_T2, BMP280_dig_T3, BMP280_dig_P1, BMP280_dig_P2, BMP280_dig_P3, BMP280_dig_P4,
            BMP280_dig_P5, BMP280_dig_P6, BMP280_dig_P7, BMP280_dig_P8, BMP280_dig_P9, BMP280_t_fine};
}
constexpr __u_int8 x8 = 4;
}  // namespace bmp280

using bmp280::bus;

void BMP280_initialize(__u_int8 device_address, __u_int16 baud_rate_KHz) {
    i2c_chip_bus::open<bus>(baud_rate_KHz);
    (void)BMP280_software_reset(device_address);
    // Must stay between the reset and the download: the reset starts the chip's own copy of the
    // trimming words into the registers that the download reads.
    bmx280::wait_for_nvm_copy<bus>(device_address);
    (void)BMP280_download_calibration_data(device_address);
    (void)BMP280_set_temperature_oversampling(device_address, bmp280::x8);
    (void)BMP280_set_pressure_oversampling(device_address, bmp280::x8);
    delay_ms(3);
}

__s_int8 BMP280_set_register(__u_int8 device_address, __u_int8 register_add, __u_int8 data) {
    return i2c_chip_bus::write<bus>(device_address, register_add, data);
}
__s_int8 BMP280_get_register(__u_int8 device_address, __u_int8 register_address, __u_int8* readback_value) {
    return i2c_chip_bus::read<bus>(device_address, register_address, readback_value);
}
__s_int8 BMP280_get_device_ID(__u_int8 device_address, __u_int8* device_ID) {
    return BMP280_get_register(device_address, bmx280::ID, device_ID);
}
__s_int8 BMP280_software_reset(__u_int8 device_address) {
    return BMP280_set_register(device_address, bmx280::RESET, bmx280::RESET_COMMAND);
}
__s_int8 BMP280_download_calibration_data(__u_int8 device_address) {
    return bmx280::download_trimming<bus>(device_address, bmp280::globals());
}
__s_int8 BMP280_set_temperature_oversampling(__u_int8 device_address, __u_int8 oversampling) {
    return bmx280::set_temperature_oversampling<bus>(device_address, oversampling);
}
__s_int8 BMP280_set_pressure_oversampling(__u_int8 device_address, __u_int8 oversampling) {
    return bmx280::set_pressure_oversampling<bus>(device_address, oversampling);
}
__s_int8 BMP280_set_mode(__u_int8 device_address, __u_int8 mode) { return bmx280::set_mode<bus>(device_address, mode); }
// Starts a single measurement, after which the chip goes back to sleep. The usual sequence is this
// call, polling BMP280_is_conversion_running(), then the readings.
__s_int8 BMP280_trigger_new_measure(__u_int8 device_address) {
    return BMP280_set_mode(device_address, bmx280::FORCED_MODE);
}
__s_int8 BMP280_is_conversion_running(__u_int8 device_address) {
    return bmx280::conversion_running<bus>(device_address);
}
// Takes effect in normal mode only, where the chip pauses between measurements.
__s_int8 BMP280_set_time_interval(__u_int8 device_address, __u_int8 time) {
    return bmx280::set_time_interval<bus>(device_address, time);
}
__s_int8 BMP280_set_FIR_coefficients(__u_int8 device_address, __u_int8 coefficients) {
    return bmx280::set_filter<bus>(device_address, coefficients);
}
__s_int8 BMP280_get_temperature(__u_int8 device_address, __s_int32* temperature) {
    return bmx280::read_temperature<bus>(device_address, bmp280::globals(), temperature);
}
__s_int8 BMP280_get_pressure(__u_int8 device_address, __u_int32* pressure) {
    return bmx280::read_pressure<bus>(device_address, bmp280::globals(), pressure);
}
