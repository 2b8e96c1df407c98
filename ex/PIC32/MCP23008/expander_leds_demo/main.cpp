// Makes the eight pins of the MCP23008 at address pins 0 on I2C2 outputs and sets them to 0x55
// once: GP0, GP2, GP4 and GP6 high, the others low. Then idles.
#include "mcp2300x.h"
#include "pic32mx_hw.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    __u_int8 device_address = 0;
    __u_int8 data = 0x55;

    IO_set_all_ports_as_inputs();
    MCP2300x_initialize(200);  // this image's speed setting writes the fixed divider whatever is asked
    (void)MCP2300x_set_port_direction(device_address, 0x00);  // all outputs
    (void)MCP2300x_set_port_value(device_address, data);
    hw::idle_forever();
}
