// Texas Instruments OPT3001 ambient-light sensor on I2C2. Its registers are 16 bits wide and
// travel high byte first; light is kept as a 4-bit exponent E and a 12-bit mantissa R, worth
// 0.01 lux x 2^E x R, in the result register and in both interrupt limits.
#ifndef OPT3001_H
#define OPT3001_H
#include "norvo_types.h"

// The upper bound, in whole lux, of each exponent's full-scale range (40.95 lux x 2^E).
extern const __u_int32 OPT3001_full_scales[12];

// device_address: the chip's 7-bit address (0x44 to 0x47 from its ADDR pin). Statuses are those
// of the I2C module's transactions: 0 success, negative failure.
void OPT3001_initialize(__u_int16 baud_rate_KHz);  // opens and clocks I2C2; sends nothing
__s_int8 OPT3001_configuration(__u_int8 device_address, __u_int16 configuration);  // register 0x01
__s_int8 OPT3001_set_register(__u_int8 device_address, __u_int8 register_address, __u_int16 value);
// *readback_value is always written: 0 when the read failed before its data bytes.
__s_int8 OPT3001_get_register(__u_int8 device_address, __u_int8 register_address, __u_int16* readback_value);
__s_int8 OPT3001_set_high_limit(__u_int8 device_address, __u_int32 lux);  // register 0x03
__s_int8 OPT3001_set_low_limit(__u_int8 device_address, __u_int32 lux);   // register 0x02
// *lux is always written: 0.0 when the read failed before its data bytes.
__s_int8 OPT3001_get_lux(__u_int8 device_address, float* lux);
// Whole lux as a limit word. Values beyond the last full-scale range give the largest word the
// format holds, 0xBFFF (about 83865.6 lux).
__u_int16 OPT3001_lux_converter(__u_int32 lux);

namespace opt3001 {
// The light, in lux, of a word in the result format.
float lux_of(__u_int16 word);
}  // namespace opt3001

#endif
