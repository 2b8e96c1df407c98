// Analog Devices ADXL345 three-axis accelerometer on I2C2 at its fixed address (address-select
// pin low: control byte 0xA6): data rate, range and measurement mode, raw readings per axis,
// the identity byte and the sleep mode. Readings are the chip's signed counts, unscaled.
#ifndef ADXL345_H
#define ADXL345_H
#include "norvo_types.h"

// Statuses are those of the I2C module's transactions, ORed where an operation makes several.
// range: the DATA_FORMAT register, written whole (0 = ±2 g ... 3 = ±16 g); sampling_rate: the
// rate code of BW_RATE, written with the low-power bit set. Nothing is reported.
void ADXL345_initialize(__u_int16 baud_rate_KHz, __u_int8 range, __u_int8 sampling_rate);
__s_int8 ADXL345_write_address(__u_int8 address, __u_int8 value);
__s_int8 ADXL345_read_address(__u_int8 address, __u_int8* readback_value);  // 0 if the read failed
// acc_component 1 = X, 2 = Y, 3 = Z; any other value reads register 0x00 as both bytes.
__s_int8 ADXL345_read_acceleration(__u_int8 acc_component, __s_int16* readback_value);
__s_int8 ADXL345_get_device_ID(__u_int8 device_address, __u_int8* device_ID);  // device_address unused
// POWER_CTL = (old AND 0xFB) OR sleep_mode OR 0x03 (wake-up rate code 3); nothing is reported.
// When the read of the old value fails nothing is written (the measure bit would be lost).
void ADXL345_sleep_mode(__u_int8 sleep_mode);

#endif
