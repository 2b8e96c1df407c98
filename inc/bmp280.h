// Bosch BMP280 barometric pressure and temperature sensor on I2C2: reset, the factory trimming
// words, oversampling, power mode, standby time and IIR filter, the conversion-running flag, and
// readings compensated with the data sheet's integer formulas (bmx280_compensation.h).
//
// device_address: the chip's 7-bit address (0x76 with SDO low, 0x77 with SDO high). Statuses are
// those of the I2C module's transactions (0 success, negative failure), ORed over the operation's
// transfers; a failed register read counts as the byte 0.
//
// Order of use: BMP280_initialize; while the chip sleeps, the oversampling, standby and filter
// setters; then BMP280_set_mode(address, 3) for continuous measurement, or
// BMP280_trigger_new_measure before each reading; wait while BMP280_is_conversion_running gives
// 1; read the temperature, which leaves the fine temperature for the pressure, then the pressure.
#ifndef BMP280_H
#define BMP280_H
#include "bmx280_compensation.h"
#include "norvo_types.h"

// Oversampling codes (temperature and pressure): 0 skipped, 1 x1, 2 x2, 3 x4, 4 x8, 5-7 x16.
// Modes: 0 sleep, 1 or 2 forced (one measurement, then sleep), 3 normal.
// Standby times, in place (bits 7-5 of config): 0x00 0.5 ms, 0x20 62.5 ms, 0x40 125 ms,
// 0x60 250 ms, 0x80 500 ms, 0xA0 1 s, 0xC0 2 s, 0xE0 4 s.
// IIR filter, in place (bits 4-2 of config): 0x00 off, 0x04 2, 0x08 4, 0x0C 8, 0x10 16.

// The trimming words, 0 until BMP280_download_calibration_data.
extern __u_int16 BMP280_dig_T1;
extern __s_int16 BMP280_dig_T2, BMP280_dig_T3;
extern __u_int16 BMP280_dig_P1;
extern __s_int16 BMP280_dig_P2, BMP280_dig_P3, BMP280_dig_P4, BMP280_dig_P5, BMP280_dig_P6, BMP280_dig_P7,
    BMP280_dig_P8, BMP280_dig_P9;
// Fine temperature of the last BMP280_get_temperature (0 before the first).
extern __s_int32 BMP280_t_fine;

// Opens and clocks I2C2, resets the chip, waits until it has copied its trimming words from NVM
// (2 ms, then status.im_update polled 1 ms apart, at most ten times, a refused read counting as
// a copy still running: a chip starting up need not answer), downloads them, sets x8
// oversampling for both quantities and waits 3 ms. The chip stays in sleep mode.
void BMP280_initialize(__u_int8 device_address, __u_int16 baud_rate_KHz);
__s_int8 BMP280_set_register(__u_int8 device_address, __u_int8 register_add, __u_int8 data);
// *readback_value is always written: 0 when the read failed.
__s_int8 BMP280_get_register(__u_int8 device_address, __u_int8 register_address, __u_int8* readback_value);
__s_int8 BMP280_get_device_ID(__u_int8 device_address, __u_int8* device_ID);  // 0x58 for this chip
__s_int8 BMP280_software_reset(__u_int8 device_address);
__s_int8 BMP280_download_calibration_data(__u_int8 device_address);
// Read-modify-write setters: they write nothing when their read failed.
__s_int8 BMP280_set_temperature_oversampling(__u_int8 device_address, __u_int8 oversampling);
__s_int8 BMP280_set_pressure_oversampling(__u_int8 device_address, __u_int8 oversampling);
__s_int8 BMP280_set_mode(__u_int8 device_address, __u_int8 mode);
__s_int8 BMP280_trigger_new_measure(__u_int8 device_address);  // forced mode: one measurement
// 1 while a conversion runs, else 0 (also when the read failed).
__s_int8 BMP280_is_conversion_running(__u_int8 device_address);
__s_int8 BMP280_set_time_interval(__u_int8 device_address, __u_int8 time);
__s_int8 BMP280_set_FIR_coefficients(__u_int8 device_address, __u_int8 coefficients);
// Hundredths of a degree Celsius (2508 is 25.08 °C); sets BMP280_t_fine.
__s_int8 BMP280_get_temperature(__u_int8 device_address, __s_int32* temperature);
// Whole Pa, with the fine temperature of the last temperature reading. Before the trimming words
// are downloaded the formula has no divisor: *pressure keeps its value and the result is negative
// (-4 ORed with the read statuses).
__s_int8 BMP280_get_pressure(__u_int8 device_address, __u_int32* pressure);

#endif
