// Busy-wait delays on the core timer, calibrated by the delay clock in MHz.
#ifndef NORVO_DELAY_H
#define NORVO_DELAY_H
#include "norvo_types.h"

// The CPU clock in MHz as the program declares it; 20 after every start-up.
extern volatile __u_int8 delay_quartz_frequency_value;

void delay_ms(__u_int16 value_ms);
void delay_us(__u_int16 value_us);  // waits value_us - 4 microseconds (4 µs of call overhead)
void delay_s(__u_int8 value_s);
void delay_set_quartz(__u_int8 frequency);

#endif
