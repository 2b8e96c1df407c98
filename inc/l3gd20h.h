// STMicroelectronics L3GD20H three-axis gyroscope on I2C2: reset and normal mode, full scale,
// angular rates, the temperature byte, the identity, and interrupt generator 1 with its INT1 pin.
#ifndef L3GD20H_H
#define L3GD20H_H
#include "norvo_types.h"

// Sensitivities of the three full scales, in millidegrees per second per count.
inline constexpr float L3GD20H_sensitivity_245 = 8.75f;
inline constexpr float L3GD20H_sensitivity_500 = 17.5f;
inline constexpr float L3GD20H_sensitivity_2000 = 70.0f;

// The sensitivity in use (set by L3GD20H_set_full_scale; 0 until then) and the last interrupt
// threshold given for each axis in degrees per second (written again by every full-scale change).
extern float L3GD20H_active_full_scale;
extern float L3GD20H_active_threshold_X;
extern float L3GD20H_active_threshold_Y;
extern float L3GD20H_active_threshold_Z;

// device_address: the chip's 7-bit address (0x6A or 0x6B from its SDO pin). Statuses are those
// of the I2C module's transactions, ORed where an operation makes several. A failed read gives 0.
// Register arguments are ORed into their registers as given (already shifted into their field).
void L3GD20H_initialize(__u_int8 device_address, __u_int16 baud_rate_KHz);  // ±2000 dps, 55 ms
__s_int8 L3GD20H_set_register(__u_int8 device_address, __u_int8 register_add, __u_int8 data);
__s_int8 L3GD20H_get_register(__u_int8 device_address, __u_int8 register_address, __u_int8* readback_value);
__s_int8 L3GD20H_get_temperature(__u_int8 device_address, __s_int8* temperature);  // relative, 1 count per °C
__s_int8 L3GD20H_get_angular_speed(__u_int8 device_address, __s_int16* dps_X, __s_int16* dps_Y, __s_int16* dps_Z);
__s_int8 L3GD20H_get_device_ID(__u_int8 device_address, __u_int8* device_ID);  // 0xD7
__s_int8 L3GD20H_software_reset(__u_int8 device_address);
__s_int8 L3GD20H_set_mode(__u_int8 device_address, __u_int8 mode);  // CTRL1: clears only the power bit
// 0x00 ±245, 0x10 ±500, 0x20 and 0x30 ±2000 dps; other codes are written, the sensitivity kept,
// as it is when the chip did not take the code (a failed transfer).
__s_int8 L3GD20H_set_full_scale(__u_int8 device_address, __u_int8 full_scale);
__s_int8 L3GD20H_set_event_duration(__u_int8 device_address, __u_int8 wait_enable, __u_int8 duration);
// component 1 = X, 2 = Y, 3 = Z (any other value does nothing); threshold in dps at the full
// scale in use, taken to the register's range of 0 to 32767 counts.
__s_int8 L3GD20H_set_interrupt_threshold(__u_int8 device_address, __u_int8 component, float threshold_value);
__s_int8 L3GD20H_set_interrupt_enabled(__u_int8 device_address, __u_int8 interrupt_enable);  // event enables
__s_int8 L3GD20H_set_interrupt_mode(__u_int8 device_address, __u_int8 mode);                 // AND/OR, latch
__s_int8 L3GD20H_set_interrupt_pin(__u_int8 device_address, __u_int8 pin_function);  // CTRL3 but bits 5:4
__s_int8 L3GD20H_set_interrupt_pin_mode(__u_int8 device_address, __u_int8 pin_mode);  // CTRL3 bits 5:4
__s_int8 L3GD20H_get_interrupt_status(__u_int8 device_address, __u_int8* interrupt_status);

#if !defined(L3GD20H_EDITION_OLDER)
// The older edition has neither of these.
// register = (old AND register_mask) OR new_value; nothing is written when the read failed.
__s_int8 L3GD20H_update_register(__u_int8 device_address, __u_int8 register_address, __u_int8 register_mask,
                                 __u_int8 new_value);
__s_int8 L3GD20H_get_angular_speed_float(__u_int8 device_address, float* dps_X, float* dps_Y, float* dps_Z);
#endif

namespace l3gd20h {
// The sensitivity a full-scale code selects; a code outside the four leaves `current`.
float sensitivity_for(__u_int8 full_scale, float current);
// A threshold in dps as register counts at `sensitivity`, toward zero, within 0 to 32767.
__s_int16 threshold_counts(float threshold_dps, float sensitivity);
// A raw rate in dps, and in whole dps toward zero.
float rate_dps(__s_int16 raw, float sensitivity);
__s_int16 whole_dps(float dps);
// Whole dps in integer arithmetic: trunc(raw x sensitivity) / 1000 (the older edition's way).
__s_int16 whole_dps_of_raw(__s_int16 raw, float sensitivity);
// The temperature byte negated, as a signed byte.
__s_int8 temperature_of(__u_int8 byte);
}  // namespace l3gd20h

#endif
