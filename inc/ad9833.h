// AD9833 waveform generator on SPI1 (mode 2, divisor 2), frame select FSYNC on RA0: two 28-bit
// frequency registers, two 12-bit phase registers, sine, triangle or square output. Every
// control change sends the driver's whole shadow of the chip's control register.
#ifndef AD9833_H
#define AD9833_H
#include "norvo_pin.h"
#include "norvo_types.h"

inline constexpr norvo_pin AD9833_FSYNC_pin = {norvo_port_A, 0};

extern __u_int16 AD9833_register_word;  // shadow of the control register
extern __u_int16 AD9833_K;              // frequency-word units per 10 Hz at the master clock
extern __u_int16 AD9833_tuning_freq;    // low 14 bits of the last frequency word, for tuning

void AD9833_write_data(__u_int16 data);  // one 16-bit word, high byte first, FSYNC low around it
// Applies a code of AD9833_set_function to the shadow and returns it; also 0 (B28: 28-bit
// frequency writes) and 8 (B28 and HLB off: 14 low bits alone). 0 and no change for any other.
__u_int16 AD9833_compose_control_word(__u_int8 function_type);
// fmclk: the chip's master clock in MHz. Resets the chip, clears both frequency and phase
// registers, then selects FREQ0, PHASE0 and a sine.
void AD9833_initialize(__u_int8 fmclk);
// freq_value in Hz, 10 Hz resolution; frequency_register 0 or 1 (any other: nothing is sent).
void AD9833_set_frequency(__u_int32 freq_value, __u_int8 frequency_register);
// Steps the low 14 bits of a frequency register by tuning_step units: direction 1 up, 0 down.
// The step wraps inside those 14 bits; the high half is not touched.
void AD9833_tuning_frequency(__u_int8 tuning_step, __u_int8 direction, __u_int8 frequency_register);
// phase_value in tenths of a degree; phase_register 0 or 1 (any other: nothing is sent).
void AD9833_set_phase(__u_int32 phase_value, __u_int8 phase_register);
// 1 sine, 2 triangle, 3 square, 4/5 output from FREQ0/FREQ1, 6/7 phase from PHASE0/PHASE1,
// 9 sleep, 10 wake: each sends the new control word. Any other code does nothing.
void AD9833_set_function(__u_int8 function_type);

#endif
