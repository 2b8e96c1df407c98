// A 24-series serial EEPROM on I2C2, addressed with 16-bit memory addresses: byte writes, byte
// writes verified by reading them back, and random reads of one byte.
#ifndef I2C_EEPROM_H
#define I2C_EEPROM_H
#include "norvo_types.h"

// `control` is the EEPROM's control byte for writing (its 7-bit address shifted left, bit 0
// clear); reads send control + 1. Addresses travel high byte first and are sent unchanged.
// Status codes: 0 success; -1 bus collision; -3 a byte was refused (not acknowledged, or written
// while the module was busy). After a byte write the EEPROM runs its internal write cycle
// (5 ms on the usual parts) and refuses its control byte until it is over.

void I2C_EEPROM_initialize(__u_int16 baud_rate_KHz);  // opens I2C2; no transfer to the EEPROM
__s_int8 I2C_EEPROM_write_byte(__u_int8 control, __u_int16 address, __u_int8 data);
// Writes, waits 6 ms for the write cycle and reads the byte back: 1 if it reads as written, -4
// if it does not, or the first negative code of the write or of the read.
__s_int8 I2C_EEPROM_write_byte_check(__u_int8 control, __u_int16 address, __u_int8 data);
// *data is written only when the whole read succeeded.
__s_int8 I2C_EEPROM_read_byte(__u_int8 control, __u_int16 address, __u_int8* data);

#endif
