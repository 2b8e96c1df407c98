// Texas Instruments TMP1075 temperature sensor on I2C2. Its registers are 16 bits wide and
// travel high byte first; temperatures are 12-bit two's complement in 1/16 °C, left-justified,
// and cross this interface as whole degrees Celsius.
#ifndef TMP1075_H
#define TMP1075_H
#include "norvo_types.h"

// device_address: the chip's 7-bit address (0x48 to 0x4F from its address pins). Statuses are
// those of the I2C module's transactions: 0 success, negative failure.
void TMP1075_initialize(__u_int16 baud_rate_KHz);  // opens and clocks I2C2; sends nothing
__s_int8 TMP1075_configuration(__u_int8 device_address, __u_int16 configuration);  // register 0x01, whole
__s_int8 TMP1075_set_register(__u_int8 device_address, __u_int8 register_address, __u_int16 value);
// *readback_value is always written: 0 when the read failed before its data bytes.
__s_int8 TMP1075_get_register(__u_int8 device_address, __u_int8 register_address, __u_int16* readback_value);
// Limits in whole degrees, taken to the register's range of -128 to 127 °C.
__s_int8 TMP1075_set_high_limit(__u_int8 device_address, __s_int16 temperature);  // register 0x03
__s_int8 TMP1075_set_low_limit(__u_int8 device_address, __s_int16 temperature);   // register 0x02
// Whole degrees, the fraction dropped toward minus infinity; always written (0 when the read
// failed before its data bytes).
__s_int8 TMP1075_get_temperature(__u_int8 device_address, __s_int16* temperature);

namespace tmp1075 {
// A register word in the temperature format as whole degrees (-25.5 °C gives -26).
__s_int16 whole_degrees(__u_int16 word);
// Whole degrees as a limit word: the degrees in the high byte, the fraction 0.
__u_int16 limit_word(__s_int16 temperature);
}  // namespace tmp1075

#endif
