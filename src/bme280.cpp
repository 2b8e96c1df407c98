// BME280 driver: the BMP280 driver's design on I2C1, with the humidity trimming and reading.
#include "bme280.h"

#include "bmx280_common.inc"

// Sets up the sensor, keeps its trimming words in globals and uses them to turn raw readings into
// compensated values. Most functions only bind the bus number to the shared bmx280 and
// i2c_chip_bus templates; the humidity part is written out here. BME280_initialize() comes first,
// since it opens the bus and loads the trimming words that the readings need. The words exist once
// while the device address is passed per call, so they belong to the device downloaded last.
__u_int16 BME280_dig_T1;
__s_int16 BME280_dig_T2, BME280_dig_T3;
__u_int16 BME280_dig_P1;
__s_int16 BME280_dig_P2, BME280_dig_P3, BME280_dig_P4, BME280_dig_P5, BME280_dig_P6, BME280_dig_P7, BME280_dig_P8,
    BME280_dig_P9;
__u_int8 BME280_dig_H1;
__s_int16 BME280_dig_H2;
__u_int8 BME280_dig_H3;
__s_int16 BME280_dig_H4, BME280_dig_H5;
__s_int8 BME280_dig_H6;
// Fine temperature, the link between the readings: humidity compensation takes it as an input
// beside the trimming words.
__s_int32 BME280_t_fine;

namespace bme280 {
constexpr int bus = 1;
// The initialisers are matched by position, so their order must follow the members of
// bmx280::Globals; two swapped words of the same type would still compile. The download returns
// only a status, so the words reach the globals through this bundle.
inline bmx280::Globals globals() {
    return {BME280_dig_T1, BME280_dig_T2, BME280_dig_T3, BME280_dig_P1, BME280_dig_P2, BME280_dig_P3, BME280_dig_P4,
            BME280_dig_P5, BME280_dig_P6, BME280_dig_P7, BME280_dig_P8, BME280_dig_P9, BME280_t_fine};
}
// Registers beyond the BMP280's.
constexpr __u_int8 CALIB25 = 0xA1, CALIB26 = 0xE1, CTRL_HUM = 0xF2, HUM_MSB = 0xFD;
// This is the register code for eightfold oversampling, not the factor itself.
constexpr __u_int8 x8 = 4;

// The humidity block: H1 at 0xA1; H2 at 0xE1 (low), 0xE2; H3 at 0xE3; H4 from 0xE4 (bits 11..4)
// and the low nibble of 0xE5; H5 from the high nibble of 0xE5 and 0xE6 (bits 11..4); H6 at
// 0xE7. One register a transaction, 0xE5 read once for each of its nibbles.
__s_int8 download_humidity_trimming(__u_int8 device_address) {
    __u_int8 b;
    // Statuses are ORed together, so one failed read marks the whole download while the remaining
    // reads still run.
    __s_int8 status = BME280_get_register(device_address, CALIB25, &BME280_dig_H1);
    status |= BME280_get_register(device_address, CALIB26, &b);
    BME280_dig_H2 = b;
    status |= BME280_get_register(device_address, CALIB26 + 1, &b);
    // Low byte 0x6A and high byte 0x01 give 0x016A, which is 362.
    BME280_dig_H2 = static_cast<__s_int16>(BME280_dig_H2 | b << 8);
    status |= BME280_get_register(device_address, CALIB26 + 2, &BME280_dig_H3);
    status |= BME280_get_register(device_address, CALIB26 + 4, &b);
    // Plain assignment of the low nibble clears what an earlier download left; the upper bits are
    // ORed in afterwards. With 0xE5 = 0x2B and 0xE4 = 0x14, H4 is 0x140 | 0xB = 0x14B, or 331.
    BME280_dig_H4 = static_cast<__s_int16>(b & 0x0F);
    status |= BME280_get_register(device_address, CALIB26 + 3, &b);
    BME280_dig_H4 = static_cast<__s_int16>(BME280_dig_H4 | b << 4);
    status |= BME280_get_register(device_address, CALIB26 + 4, &b);
    // The same 0xE5 = 0x2B gives the nibble 2 here; with 0xE6 = 0x03, H5 is 0x30 | 2 = 0x32, or
    // 50.
    BME280_dig_H5 = static_cast<__s_int16>(b >> 4);
    status |= BME280_get_register(device_address, CALIB26 + 5, &b);
    BME280_dig_H5 = static_cast<__s_int16>(BME280_dig_H5 | b << 4);
    status |= BME280_get_register(device_address, CALIB26 + 6, &b);
    // The cast reads the byte as two's complement: 0xFE becomes -2.
    BME280_dig_H6 = static_cast<__s_int8>(b);
    return status;
}
}  // namespace bme280

using bme280::bus;

void BME280_initialize(__u_int8 device_address, __u_int16 baud_rate_KHz) {
    i2c_chip_bus::open<bus>(baud_rate_KHz);
    (void)BME280_software_reset(device_address);
    // After a reset the chip copies its trimming words from non-volatile memory into the
    // registers. Reading them before that copy ends could fetch wrong words, so the download has
    // to stay behind this wait.
    bmx280::wait_for_nvm_copy<bus>(device_address);
    (void)BME280_download_calibration_data(device_address);
    (void)BME280_set_humidity_oversampling(device_address, bme280::x8);
    (void)BME280_set_temperature_oversampling(device_address, bme280::x8);
    (void)BME280_set_pressure_oversampling(device_address, bme280::x8);
    delay_ms(5);
}

__s_int8 BME280_set_register(__u_int8 device_address, __u_int8 register_add, __u_int8 data) {
    return i2c_chip_bus::write<bus>(device_address, register_add, data);
}
__s_int8 BME280_get_register(__u_int8 device_address, __u_int8 register_address, __u_int8* readback_value) {
    return i2c_chip_bus::read<bus>(device_address, register_address, readback_value);
}
__s_int8 BME280_get_device_ID(__u_int8 device_address, __u_int8* device_ID) {
    return BME280_get_register(device_address, bmx280::ID, device_ID);
}
__s_int8 BME280_software_reset(__u_int8 device_address) {
    return BME280_set_register(device_address, bmx280::RESET, bmx280::RESET_COMMAND);
}
// The humidity words are fetched even if the first part failed; the result is non-zero if either
// part reported an error.
__s_int8 BME280_download_calibration_data(__u_int8 device_address) {
    __s_int8 status = bmx280::download_trimming<bus>(device_address, bme280::globals());
    return static_cast<__s_int8>(status | bme280::download_humidity_trimming(device_address));
}
__s_int8 BME280_set_temperature_oversampling(__u_int8 device_address, __u_int8 oversampling) {
    return bmx280::set_temperature_oversampling<bus>(device_address, oversampling);
}
__s_int8 BME280_set_pressure_oversampling(__u_int8 device_address, __u_int8 oversampling) {
    return bmx280::set_pressure_oversampling<bus>(device_address, oversampling);
}
// The chip applies a new humidity setting only after a later write to its measurement control
// register. BME280_initialize() meets this by setting temperature and pressure oversampling
// afterwards; a caller changing the humidity setting alone must follow it with such a write, for
// example by setting the mode.
__s_int8 BME280_set_humidity_oversampling(__u_int8 device_address, __u_int8 oversampling) {
    return BME280_set_register(device_address, bme280::CTRL_HUM, oversampling);
}
__s_int8 BME280_set_mode(__u_int8 device_address, __u_int8 mode) { return bmx280::set_mode<bus>(device_address, mode); }
// Forced mode makes one measurement and then returns to sleep, so each new sample needs another
// call. Wait until BME280_is_conversion_running() reports the end before reading the results.
__s_int8 BME280_trigger_new_measure(__u_int8 device_address) {
    return BME280_set_mode(device_address, bmx280::FORCED_MODE);
}
__s_int8 BME280_is_conversion_running(__u_int8 device_address) {
    return bmx280::conversion_running<bus>(device_address);
}
// The interval is the pause between measurements in normal mode; it has no effect on forced ones.
__s_int8 BME280_set_time_interval(__u_int8 device_address, __u_int8 time) {
    return bmx280::set_time_interval<bus>(device_address, time);
}
__s_int8 BME280_set_FIR_coefficients(__u_int8 device_address, __u_int8 coefficients) {
    return bmx280::set_filter<bus>(device_address, coefficients);
}
__s_int8 BME280_get_temperature(__u_int8 device_address, __s_int32* temperature) {
    return bmx280::read_temperature<bus>(device_address, bme280::globals(), temperature);
}
__s_int8 BME280_get_pressure(__u_int8 device_address, __u_int32* pressure) {
    return bmx280::read_pressure<bus>(device_address, bme280::globals(), pressure);
}
// Reads only the humidity registers and uses BME280_t_fine as it stands, so take a temperature
// reading of the same sample first.
__s_int8 BME280_get_humidity(__u_int8 device_address, __u_int32* humidity) {
    __u_int8 lsb, msb;
    // The chip stores the high byte at the lower address. Bytes 0x6E and 0x80 combine to 0x6E80,
    // or 28288.
    __s_int8 status = BME280_get_register(device_address, bme280::HUM_MSB + 1, &lsb);
    status |= BME280_get_register(device_address, bme280::HUM_MSB, &msb);
    // Matched by position as well: H1 to H6 in order.
    const bmx280::HumidityTrimming trimming = {BME280_dig_H1, BME280_dig_H2, BME280_dig_H3,
                                               BME280_dig_H4, BME280_dig_H5, BME280_dig_H6};
    *humidity = bmx280::humidity_of(static_cast<__u_int16>(msb << 8 | lsb), BME280_t_fine, trimming);
    return status;
}
