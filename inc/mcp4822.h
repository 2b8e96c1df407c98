// MCP4822 dual 12-bit DAC on SPI2 (mode 0), chip select RB4, latch LDAC RA0. Each channel keeps a
// gain and a shutdown setting that go out with its next value; a latch pulse moves the loaded
// values of both channels to the outputs.
#ifndef MCP4822_H
#define MCP4822_H
#include "norvo_pin.h"
#include "norvo_types.h"

inline constexpr norvo_pin MCP4822_CS_pin = {norvo_port_B, 4}, MCP4822_LDAC_pin = {norvo_port_A, 0};

// Each holds its bit in place in the command's high byte: gain 0x20 = x1 (0 to 2.048 V),
// 0 = x2 (0 to 4.096 V); power 0x10 = active, 0 = shut down.
extern __u_int8 gain_value_DAC_A_MCP4822;
extern __u_int8 gain_value_DAC_B_MCP4822;
extern __u_int8 power_mode_DAC_A_MCP4822;
extern __u_int8 power_mode_DAC_B_MCP4822;

// clock: the SPI2 divisor. Leaves both channels shut down at value 0.
void MCP4822_initialize(__u_int8 clock);
// channel 0 = DAC A, 0x80 = DAC B; any other value sends nothing. Only the low 12 bits of value
// count. The output changes at the next latch pulse.
void MCP4822_set_value(__u_int16 value, __u_int8 channel);
void MCP4822_set_amplitude(__u_int16 value, __u_int8 channel);  // set_value, then a latch pulse
void MCP4822_latch_pulse(void);                                 // LDAC low for 1 ms
// Stored for the channel's next value; nothing is sent. Any other channel changes nothing. Only
// the gain and shutdown bits of the values count.
void MCP4822_set_options(__u_int8 gain, __u_int8 power, __u_int8 channel);

#endif
