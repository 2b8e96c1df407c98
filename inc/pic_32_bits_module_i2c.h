// I2C1 and I2C2, polled: bus control and single bytes as master, the module's own slave address,
// and complete register transactions with external chips. The pins are the chip's fixed I2C
// pins: I2C1 SCL1 RB8 and SDA1 RB9, I2C2 SCL2 RB3 and SDA2 RB2.
#ifndef PIC_32_BITS_MODULE_I2C_H
#define PIC_32_BITS_MODULE_I2C_H
#include "norvo_types.h"

// Status codes: 0 success; -1 bus collision (for I2Cx_write_byte: write collision); -2 the byte
// of I2Cx_write_byte was not acknowledged; -3 a byte of a transaction was refused (not
// acknowledged or collided). Every wait is a busy loop on the hardware, without a time-out.

// Open and set the speed (in either order) before anything else.
// device_type: bit 7 set (I2C_slew_rate_off) turns slew-rate control off; the other bits are
// ignored. The chip drivers open their bus with I2C_slew_rate_on.
inline constexpr __u_int8 I2C_slew_rate_off = 0x80, I2C_slew_rate_on = 8;
void I2C1_open(__u_int8 device_type);
void I2C1_close(void);
void I2C1_baud_rate(__u_int16 bus_baud_rate_KHZ);
void I2C1_set_slave_address(__u_int16 device_address);  // the 7-bit address the module answers to
void I2C1_wait_bus_IDLE(void);
void I2C1_start_bit(void);
void I2C1_stop_bit(void);
void I2C1_ACK(void);
void I2C1_negative_ACK(void);
__s_int8 I2C1_write_byte(__u_int8 byte_to_send);  // 0, -1 write collision, -2 not acknowledged
void I2C1_reset_write_collision_flag(void);

void I2C2_open(__u_int8 device_type);
void I2C2_close(void);
void I2C2_baud_rate(__u_int16 bus_baud_rate_KHZ);
void I2C2_set_slave_address(__u_int16 device_address);
void I2C2_wait_bus_IDLE(void);
void I2C2_start_bit(void);
void I2C2_stop_bit(void);
void I2C2_ACK(void);
void I2C2_negative_ACK(void);
__s_int8 I2C2_write_byte(__u_int8 byte_to_send);
void I2C2_reset_write_collision_flag(void);

// Register transactions, each from START to STOP. control_byte is the device's 7-bit address
// shifted left by one (bit 0 clear); reads send control_byte + 1 after a repeated START. 16-bit
// registers travel high byte first. A failed read leaves *data untouched, except a word read
// that collides only at its final STOP, which has stored the word.
__s_int8 I2C1_write_byte_to_external_device(__u_int8 control_byte, __u_int8 register_address, __u_int8 data);
__s_int8 I2C1_read_byte_from_external_device(__u_int8 control_byte, __u_int8 register_address, __u_int8* data);
__s_int8 I2C1_write_word_to_external_device(__u_int8 control_byte, __u_int8 register_address, __u_int16 data);
__s_int8 I2C1_read_word_from_external_device(__u_int8 control_byte, __u_int8 register_address, __u_int16* data);

__s_int8 I2C2_write_byte_to_external_device(__u_int8 control_byte, __u_int8 register_address, __u_int8 data);
__s_int8 I2C2_read_byte_from_external_device(__u_int8 control_byte, __u_int8 register_address, __u_int8* data);
__s_int8 I2C2_write_word_to_external_device(__u_int8 control_byte, __u_int8 register_address, __u_int16 data);
__s_int8 I2C2_read_word_from_external_device(__u_int8 control_byte, __u_int8 register_address, __u_int16* data);

#if defined(I2C_ARRAY_WRITE)
// START, control_byte, data[0] .. data[array_size - 1], STOP: the caller puts its register or
// control prefix into data[0].
__s_int8 I2C1_write_array_to_external_device(__u_int8 control_byte, const __u_int8* data, __u_int8 array_size);
__s_int8 I2C2_write_array_to_external_device(__u_int8 control_byte, const __u_int8* data, __u_int8 array_size);
#endif

#endif
