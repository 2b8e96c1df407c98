// An MCP23008 on I2C2: every operation is one register transaction of the I2C module.
#include "mcp2300x.h"
#include "i2c_chip_bus.inc"

namespace mcp2300x {

// The chip's register addresses (with IOCON.BANK absent on the MCP23008, one map only).
constexpr __u_int8 IODIR = 0x00, IPOL = 0x01, GPINTEN = 0x02, DEFVAL = 0x03, INTCON = 0x04, IOCON = 0x05,
                   GPPU = 0x06, INTF = 0x07, INTCAP = 0x08, GPIO = 0x09;

// 0100 A2 A1 A0 R/W; the address pins are not masked.
constexpr __u_int8 control_byte(__u_int8 device_address) { return static_cast<__u_int8>(0x40 | (device_address << 1)); }

}  // namespace mcp2300x

void MCP2300x_initialize(__u_int16 baud_rate_KHz) { i2c_chip_bus::open<2>(baud_rate_KHz); }

__s_int8 MCP2300x_set_register(__u_int8 device_address, __u_int8 register_add, __u_int8 data) {
    return i2c_chip_bus::write_to<2>(mcp2300x::control_byte(device_address), register_add, data);
}

__u_int8 MCP2300x_get_register(__u_int8 device_address, __u_int8 register_add) {
    __u_int8 value;  // 0 when the read fails
    (void)i2c_chip_bus::read_from<2>(mcp2300x::control_byte(device_address), register_add, &value);
    return value;
}

// A 1 bit makes the pin an input, a 0 bit an output.
__s_int8 MCP2300x_set_port_direction(__u_int8 device_address, __u_int8 direction) {
    return MCP2300x_set_register(device_address, mcp2300x::IODIR, direction);
}

__s_int8 MCP2300x_set_port_value(__u_int8 device_address, __u_int8 value) {
    return MCP2300x_set_register(device_address, mcp2300x::GPIO, value);
}

// Input pins whose polarity bit is set read inverted.
__u_int8 MCP2300x_get_port_value(__u_int8 device_address) { return MCP2300x_get_register(device_address, mcp2300x::GPIO); }

__s_int8 MCP2300x_set_port_polarity(__u_int8 device_address, __u_int8 value) {
    return MCP2300x_set_register(device_address, mcp2300x::IPOL, value);
}

__s_int8 MCP2300x_set_port_pull_up_resistor(__u_int8 device_address, __u_int8 value) {
    return MCP2300x_set_register(device_address, mcp2300x::GPPU, value);
}

// The GPIO read comes after the enable write, dropping an interrupt already pending. The returned
// status covers only the write.
__s_int8 MCP2300x_set_port_interrupt(__u_int8 device_address, __u_int8 value) {
    const __s_int8 status = MCP2300x_set_register(device_address, mcp2300x::GPINTEN, value);
    (void)MCP2300x_get_register(device_address, mcp2300x::GPIO);  // reading GPIO clears INTF
    return status;
}

__s_int8 MCP2300x_set_port_configuration(__u_int8 device_address, __u_int8 value) {
    return MCP2300x_set_register(device_address, mcp2300x::IOCON, value);
}

// Matters only for pins whose bit in INTCON is 1; those interrupt while they differ from this
// value, so write it before enabling them.
__s_int8 MCP2300x_set_interrupt_compare_value(__u_int8 device_address, __u_int8 value) {
    return MCP2300x_set_register(device_address, mcp2300x::DEFVAL, value);
}

__s_int8 MCP2300x_set_interrupt_compare_enable(__u_int8 device_address, __u_int8 value) {
    return MCP2300x_set_register(device_address, mcp2300x::INTCON, value);
}

// Read this before the port value or the capture, since reading either of those clears the
// interrupt.
__u_int8 MCP2300x_get_port_interrupt_flag(__u_int8 device_address) {
    return MCP2300x_get_register(device_address, mcp2300x::INTF);
}

// Holds the port levels from the moment of the interrupt, even if the pins have changed since.
__u_int8 MCP2300x_get_port_interrupt_capture(__u_int8 device_address) {
    return MCP2300x_get_register(device_address, mcp2300x::INTCAP);
}
