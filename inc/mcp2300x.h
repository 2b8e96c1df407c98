// An MCP23008 8-bit I/O expander on I2C2: one operation per chip register, and generic register
// access. GP0 is bit 0 of every value.
#ifndef MCP2300X_H
#define MCP2300X_H
#include "norvo_types.h"

// `device_address` is the value of the chip's address pins A2..A0 (0 to 7): the chip answers at
// the 7-bit address 0x20 + device_address. Setters return the I2C module's status (0, -1
// collision, -3 refused byte); getters return the register's value, 0 when the read failed.

void MCP2300x_initialize(__u_int16 baud_rate_KHz);  // opens I2C2; no transfer to the chip
__s_int8 MCP2300x_set_register(__u_int8 device_address, __u_int8 register_add, __u_int8 data);
__u_int8 MCP2300x_get_register(__u_int8 device_address, __u_int8 register_add);

__s_int8 MCP2300x_set_port_direction(__u_int8 device_address, __u_int8 direction);  // IODIR: 1 = input
__s_int8 MCP2300x_set_port_value(__u_int8 device_address, __u_int8 value);          // the output latch
__u_int8 MCP2300x_get_port_value(__u_int8 device_address);                          // the pin levels
__s_int8 MCP2300x_set_port_polarity(__u_int8 device_address, __u_int8 value);       // IPOL: 1 = inverted
__s_int8 MCP2300x_set_port_pull_up_resistor(__u_int8 device_address, __u_int8 value);  // GPPU: 100 kOhm
// GPINTEN, then a read of GPIO (discarded) that clears a pending change interrupt; the result is
// the status of the write.
__s_int8 MCP2300x_set_port_interrupt(__u_int8 device_address, __u_int8 value);
__s_int8 MCP2300x_set_port_configuration(__u_int8 device_address, __u_int8 value);     // IOCON
__s_int8 MCP2300x_set_interrupt_compare_value(__u_int8 device_address, __u_int8 value);   // DEFVAL
// INTCON: 1 = compare with DEFVAL, 0 = compare with the pin's previous value.
__s_int8 MCP2300x_set_interrupt_compare_enable(__u_int8 device_address, __u_int8 value);
__u_int8 MCP2300x_get_port_interrupt_flag(__u_int8 device_address);     // INTF
__u_int8 MCP2300x_get_port_interrupt_capture(__u_int8 device_address);  // INTCAP: GPIO at the interrupt

#endif
