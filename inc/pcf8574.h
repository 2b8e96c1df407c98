// A PCF8574 8-bit quasi-bidirectional I/O expander on I2C2. P0 is bit 0 of the data byte.
#ifndef PCF8574_H
#define PCF8574_H
#include "norvo_types.h"

// `device_address` is the value of the chip's address pins A2..A0 (0 to 7): the chip answers at
// the 7-bit address 0x20 + device_address. Both transactions return 0, or -1 for any failure.
// A 1 written to a pin lets it float high through the chip's weak pull-up, so that it can be
// read as an input; a 0 drives it low.

void PCF8574_initialize(__u_int16 baud_rate_KHz);  // opens I2C2; no transfer to the chip
__s_int8 PCF8574_write_data(__u_int8 device_address, __u_int8 data);
__s_int8 PCF8574_read_data(__u_int8 device_address, __u_int8* data);  // *data written only on success

#endif
