// Whole-port access to the I/O ports: directions, outputs, inputs, pull-up and pull-down resistors.
#ifndef PIC_32_BITS_MODULE_IO_H
#define PIC_32_BITS_MODULE_IO_H
#include "norvo_pin.h"
#include "norvo_types.h"

// Port codes: norvo_port_A (1), norvo_port_B (2), norvo_port_C (3, 44-pin parts only). Any other
// code names no port: writes change nothing and reads return 0.
void IO_set_all_ports_as_inputs(void);
void IO_set_port_direction(__u_int8 mcu_port, port_size port_direction);  // TRIS: 1 = input
void IO_write_port(__u_int8 mcu_port, port_size port_data);
port_size IO_read_port(__u_int8 mcu_port);
port_size IO_read_port_bit(__u_int8 mcu_port, port_size bit_mask);
void IO_enable_pull_up_resistors(__u_int8 mcu_port, port_size resistors_to_enable);
void IO_enable_pull_down_resistors(__u_int8 mcu_port, port_size resistors_to_enable);

#endif
