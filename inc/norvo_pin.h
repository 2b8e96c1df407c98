// A pin of the chip as its port and bit (RB4 is port B, bit 4): how a driver's header names the
// pins the driver fixes, so that a program, the driver and the board's wiring name the same pin.
// The port is the port code of the IO_ operations.
#ifndef NORVO_PIN_H
#define NORVO_PIN_H
#include "norvo_types.h"

enum : __u_int8 { norvo_port_A = 1, norvo_port_B = 2, norvo_port_C = 3 };  // port C: 44-pin parts only

typedef struct {
    __u_int8 port;  // norvo_port_A, norvo_port_B or norvo_port_C
    __u_int8 bit;   // 0 to 15
} norvo_pin;

#endif
