// The LSM6DSM accelerometer and gyroscope on I2C1: reset, power, output data rates, full scales
// and the sensitivity that goes with each, readings in g and degrees per second, the raw
// temperature, the identity, the data-ready status and the routing of the two interrupt pins.
//
// Every operation takes the chip's 7-bit address first (0x6A with SA0 low, 0x6B with SA0 high)
// and makes one register transaction per register. Results are I2C statuses (0 success,
// negative failure), ORed over the operation's transfers; a failed read counts as 0.
//
// Order of use: LSM6DSM_initialize, then LSM6DSM_set_full_scale and
// LSM6DSM_set_sampling_frequency for each sub-system used (or LSM6DSM_set_power_mode), then
// readings. Until a sub-system's full scale is set, its readings are 0.0.
#ifndef LSM6DSM_H
#define LSM6DSM_H
#include "norvo_types.h"

// sub_system: 1 accelerometer, 2 gyroscope.

// Output data rates, in bits 7-4 as the chip takes them, the same codes for both sub-systems.
// 0x00 power-down, 0x10 12.5 Hz, 0x20 26 Hz, 0x30 52 Hz, 0x40 104 Hz, 0x50 208 Hz, 0x60 416 Hz,
// 0x70 833 Hz, 0x80 1.66 kHz, 0x90 3.33 kHz, 0xA0 6.66 kHz.

// Full scales, in place: accelerometer 0x00 +-2 g, 0x08 +-4 g, 0x0C +-8 g, 0x04 +-16 g;
// gyroscope 0x02 +-125 dps, 0x00 +-250, 0x04 +-500, 0x08 +-1000, 0x0C +-2000 dps.
// Their sensitivities, in mg and mdps per count:
constexpr float LSM6DSM_ACC_sensitivity_2g = 0.061f;
constexpr float LSM6DSM_ACC_sensitivity_4g = 0.122f;
constexpr float LSM6DSM_ACC_sensitivity_8g = 0.244f;
constexpr float LSM6DSM_ACC_sensitivity_16g = 0.488f;
constexpr float LSM6DSM_GYRO_sensitivity_125 = 4.375f;
constexpr float LSM6DSM_GYRO_sensitivity_250 = 8.75f;
constexpr float LSM6DSM_GYRO_sensitivity_500 = 17.5f;
constexpr float LSM6DSM_GYRO_sensitivity_1000 = 35.0f;
constexpr float LSM6DSM_GYRO_sensitivity_2000 = 70.0f;

// The sensitivities in use, written only by LSM6DSM_set_full_scale (0.0 until then).
extern float LSM6DSM_ACC_active_full_scale;   // mg per count
extern float LSM6DSM_GYRO_active_full_scale;  // mdps per count

// Opens I2C1 at the speed asked for, resets the chip, powers both sub-systems down and waits
// 55 ms. Statuses are not kept.
void LSM6DSM_initialize(__u_int8 device_address, __u_int16 baud_rate_KHz);

__s_int8 LSM6DSM_set_register(__u_int8 device_address, __u_int8 register_add, __u_int8 data);
// *readback_value is written also after a failed read, with 0.
__s_int8 LSM6DSM_get_register(__u_int8 device_address, __u_int8 register_address, __u_int8* readback_value);
// The bits of register_mask stay, new_value is ORed in; nothing is written when the read failed.
__s_int8 LSM6DSM_update_register(__u_int8 device_address, __u_int8 register_address, __u_int8 register_mask,
                                 __u_int8 new_value);

// Raw two's complement, as the chip gives it (256 counts per degree, 0 at 25 degrees C).
__s_int8 LSM6DSM_get_temperature(__u_int8 device_address, __s_int16* temperature);
__s_int8 LSM6DSM_get_acceleration(__u_int8 device_address, float* Acc_X, float* Acc_Y, float* Acc_Z);  // g
__s_int8 LSM6DSM_get_angular_speed(__u_int8 device_address, float* dps_X, float* dps_Y, float* dps_Z);  // dps

// The rate code goes into the sub-system's bits 7-4; its low nibble is ORed over the register's
// low bits, so it should be 0. Another sub_system makes no bus access and returns 0.
__s_int8 LSM6DSM_set_sampling_frequency(__u_int8 device_address, __u_int8 sub_system, __u_int8 sampling_frequency);
// Writes the full-scale bits and keeps the sensitivity of a listed code; an unlisted code is
// written but changes no sensitivity, nor does a code the chip did not take (a failed transfer).
// Another sub_system makes no bus access and returns 0.
__s_int8 LSM6DSM_set_full_scale(__u_int8 device_address, __u_int8 sub_system, __u_int8 full_scale);
__s_int8 LSM6DSM_get_device_ID(__u_int8 device_address, __u_int8* device_ID);  // 0x6A for this chip
__s_int8 LSM6DSM_software_reset(__u_int8 device_address);                      // sets SW_RESET; no wait
// mode 1 both powered down, 2 accelerometer down, 3 gyroscope down, 4 both at 12.5 Hz,
// 5 accelerometer at 12.5 Hz, 6 gyroscope at 12.5 Hz; the other sub-system stays as it is.
// Any other mode makes no bus access and returns 0.
__s_int8 LSM6DSM_set_power_mode(__u_int8 device_address, __u_int8 mode);
// signal is ORed into the pin's routing register (INT1_CTRL for pin 1, INT2_CTRL for pin 2);
// 0xAA clears pin 1's routes, 0x55 pin 2's. Another int_pin makes no bus access and returns 0.
__s_int8 LSM6DSM_set_interrupt_pin_signals(__u_int8 device_address, __u_int8 int_pin, __u_int8 signal);
// pin_mode in place as CTRL3_C bit 5 (1: pins active low), merge as CTRL4_C bits 5-4 (bit 5
// routes pin 2's signals to pin 1).
__s_int8 LSM6DSM_set_interrupt_pin_mode(__u_int8 device_address, __u_int8 pin_mode, __u_int8 merge);
// STATUS_REG: bit 0 accelerometer data ready, bit 1 gyroscope, bit 2 temperature.
__s_int8 LSM6DSM_get_interrupt_status(__u_int8 device_address, __u_int8* interrupt_status);

#endif
