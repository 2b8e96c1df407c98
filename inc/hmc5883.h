// Honeywell HMC5883 three-axis magnetometer on I2C2 at its fixed address (control byte 0x3C):
// averaging, output rate, measurement mode and gain, and the field of one axis in milligauss.
// Its getters return the value itself (0 after a failed read) and its setters nothing.
#ifndef HMC5883_H
#define HMC5883_H
#include "norvo_types.h"

// The gain code in use (configuration register B bits 7:5), set by HMC5883_set_gain, and the
// milligauss per count of each gain code.
extern __u_int8 HMC5883_gain_value;
extern const float HMC5883_resolution_table[8];

// Arguments of the setters are already shifted into their field and are written as they are.
void HMC5883_initialize(__u_int8 bit_rate_KHZ);  // 1 sample, continuous, 15 Hz, gain code 1; 100 ms
__s_int16 HMC5883_read_magnetic_field(__u_int8 field_axis);  // 0 = X, 1 = Y, 2 = Z; milligauss
__u_int8 HMC5883_read_register(__u_int8 register_address);
__s_int8 HMC5883_write_register(__u_int8 register_address, __u_int8 register_value);  // I2C status
__u_int8 HMC5883_is_data_ready(void);        // 1 if the status register's ready bit is set
__u_int8 HMC5883_is_device_connected(void);  // 1 if identification register A reads 'H'
void HMC5883_set_sampling_rate(__u_int8 sampling_rate);    // configuration A bits 4:2
void HMC5883_set_gain(__u_int8 amplifier_gain);            // configuration B, whole
void HMC5883_set_measurement_mode(__u_int8 mode);          // mode register, whole
void HMC5883_set_average(__u_int8 averaging_samples);      // configuration A bits 6:5

namespace hmc5883 {
// A raw reading in milligauss at a gain code, toward zero, held within 16 bits.
__s_int16 milligauss(__s_int16 raw, __u_int8 gain_code);
}  // namespace hmc5883

#endif
