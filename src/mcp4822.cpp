// MCP4822 dual DAC: 16-bit write commands on SPI2 framed by chip select RB4, and the LDAC pulse
// on RA0 that moves both input registers to the outputs.
#include "mcp4822.h"
#include "norvo_delay.h"
#include "pic32mx_sfr.h"
#include "pic_32_bits_module_spi.h"

__u_int8 gain_value_DAC_A_MCP4822 = 0;
__u_int8 gain_value_DAC_B_MCP4822 = 0;
__u_int8 power_mode_DAC_A_MCP4822 = 0x10;
__u_int8 power_mode_DAC_B_MCP4822 = 0x10;

namespace mcp4822 {

constexpr sfr::IoPin CS = sfr::io_pin(MCP4822_CS_pin);      // low for one command
constexpr sfr::IoPin LDAC = sfr::io_pin(MCP4822_LDAC_pin);  // a low pulse updates both outputs

// Bits of the command's high byte: A/B, GA (1 = gain x1), SHDN (1 = active), then value bits 11-8.
constexpr __u_int8 CHANNEL_A = 0x00, CHANNEL_B = 0x80;
constexpr __u_int8 GAIN_BIT = 0x20, ACTIVE_BIT = 0x10;

// A channel's settings as they go into its command: only their own bits, so that a setting of
// another value cannot reach the channel or the value bits.
static __u_int8 settings(__u_int8 gain, __u_int8 power) {
    return static_cast<__u_int8>((gain & GAIN_BIT) | (power & ACTIVE_BIT));
}

static void send_byte(__u_int8 byte) {
    while (SPI2_write_byte(byte) != 0) {
    }
}

}  // namespace mcp4822

using mcp4822::CS;
using mcp4822::LDAC;

void MCP4822_initialize(__u_int8 clock) {
    // Latches high first: the chip is neither selected nor loaded while the pins become outputs.
    CS.port.PORT.put(CS.field, 1);
    CS.port.TRIS.put(CS.field, 0);
    LDAC.port.PORT.put(LDAC.field, 1);
    LDAC.port.TRIS.put(LDAC.field, 0);
    SPI2_mode(0);
    SPI2_baudrate(clock);
    SPI2_open(SPI_master);
    MCP4822_set_options(0, 0, mcp4822::CHANNEL_A);
    MCP4822_set_options(0, 0, mcp4822::CHANNEL_B);
    MCP4822_set_amplitude(0, mcp4822::CHANNEL_A);
    MCP4822_set_amplitude(0, mcp4822::CHANNEL_B);
}

void MCP4822_set_value(__u_int16 value, __u_int8 channel) {
    __u_int8 high = static_cast<__u_int8>((value >> 8) & 0x0F);
    const __u_int8 low = static_cast<__u_int8>(value & 0xFF);
    if (channel == mcp4822::CHANNEL_A) {
        high |= mcp4822::settings(gain_value_DAC_A_MCP4822, power_mode_DAC_A_MCP4822);
    } else if (channel == mcp4822::CHANNEL_B) {
        high |= mcp4822::CHANNEL_B | mcp4822::settings(gain_value_DAC_B_MCP4822, power_mode_DAC_B_MCP4822);
    } else {
        return;  // ORed into the command, it would land in the gain, shutdown or value bits
    }
    CS.port.PORT.put(CS.field, 0);
    mcp4822::send_byte(high);
    mcp4822::send_byte(low);
    CS.port.PORT.put(CS.field, 1);
}

void MCP4822_set_amplitude(__u_int16 value, __u_int8 channel) {
    MCP4822_set_value(value, channel);
    MCP4822_latch_pulse();
}

void MCP4822_latch_pulse(void) {
    LDAC.port.PORT.put(LDAC.field, 0);
    delay_ms(1);
    LDAC.port.PORT.put(LDAC.field, 1);
}

void MCP4822_set_options(__u_int8 gain, __u_int8 power, __u_int8 channel) {
    if (channel == mcp4822::CHANNEL_A) {
        gain_value_DAC_A_MCP4822 = gain;
        power_mode_DAC_A_MCP4822 = power;
    } else if (channel == mcp4822::CHANNEL_B) {
        gain_value_DAC_B_MCP4822 = gain;
        power_mode_DAC_B_MCP4822 = power;
    }
}
