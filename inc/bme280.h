// Bosch BME280 pressure, temperature and humidity sensor on I2C1: the BMP280 driver's operations
// (bmp280.h tells their codes and order of use) under the prefix BME280_, one more block of
// trimming words, the humidity oversampling and the humidity reading, compensated with the data
// sheet's integer formulas (bmx280_compensation.h).
//
// device_address: the chip's 7-bit address (0x76 with SDO low, 0x77 with SDO high). Statuses are
// those of the I2C module's transactions, ORed over the operation's transfers; a failed register
// read counts as the byte 0. Read the temperature first: the pressure and the humidity are
// compensated with the fine temperature it leaves.
#ifndef BME280_H
#define BME280_H
#include "bmx280_compensation.h"
#include "norvo_types.h"

// Standby codes 0xC0 and 0xE0 mean 10 ms and 20 ms on this chip; the others are the BMP280's.

// The trimming words, 0 until BME280_download_calibration_data.
extern __u_int16 BME280_dig_T1;
extern __s_int16 BME280_dig_T2, BME280_dig_T3;
extern __u_int16 BME280_dig_P1;
extern __s_int16 BME280_dig_P2, BME280_dig_P3, BME280_dig_P4, BME280_dig_P5, BME280_dig_P6, BME280_dig_P7,
    BME280_dig_P8, BME280_dig_P9;
extern __u_int8 BME280_dig_H1;
extern __s_int16 BME280_dig_H2;
extern __u_int8 BME280_dig_H3;
extern __s_int16 BME280_dig_H4, BME280_dig_H5;  // 12 bits each, 0 to 4095
extern __s_int8 BME280_dig_H6;
extern __s_int32 BME280_t_fine;

// Opens and clocks I2C1, resets the chip, waits for its NVM copy as BMP280_initialize does,
// downloads the trimming words, sets x8 oversampling for humidity, temperature and pressure
// (humidity first: the chip takes ctrl_hum at the next write of ctrl_meas) and waits 5 ms. The
// chip stays in sleep mode.
void BME280_initialize(__u_int8 device_address, __u_int16 baud_rate_KHz);
__s_int8 BME280_set_register(__u_int8 device_address, __u_int8 register_add, __u_int8 data);
__s_int8 BME280_get_register(__u_int8 device_address, __u_int8 register_address, __u_int8* readback_value);
__s_int8 BME280_get_device_ID(__u_int8 device_address, __u_int8* device_ID);  // 0x60 for this chip
__s_int8 BME280_software_reset(__u_int8 device_address);
__s_int8 BME280_download_calibration_data(__u_int8 device_address);
__s_int8 BME280_set_temperature_oversampling(__u_int8 device_address, __u_int8 oversampling);
__s_int8 BME280_set_pressure_oversampling(__u_int8 device_address, __u_int8 oversampling);
// Writes ctrl_hum (0xF2) whole: the code as it comes, not read first.
__s_int8 BME280_set_humidity_oversampling(__u_int8 device_address, __u_int8 oversampling);
__s_int8 BME280_set_mode(__u_int8 device_address, __u_int8 mode);
__s_int8 BME280_trigger_new_measure(__u_int8 device_address);
__s_int8 BME280_is_conversion_running(__u_int8 device_address);
__s_int8 BME280_set_time_interval(__u_int8 device_address, __u_int8 time);
__s_int8 BME280_set_FIR_coefficients(__u_int8 device_address, __u_int8 coefficients);
__s_int8 BME280_get_temperature(__u_int8 device_address, __s_int32* temperature);  // 1/100 °C
// Whole Pa; without the trimming words *pressure keeps its value and the result is negative (-4).
__s_int8 BME280_get_pressure(__u_int8 device_address, __u_int32* pressure);
// Relative humidity in 1/1024 %RH (0 to 102400).
__s_int8 BME280_get_humidity(__u_int8 device_address, __u_int32* humidity);

#endif
