// Reads the pins of the PCF8574 at address pins 0 on I2C2 back to back and lights port A while
// any of them is low (a key pressed).
#include "pcf8574.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    __u_int8 device_address = 0;
    __u_int8 data = 0xFF;

    IO_set_all_ports_as_inputs();
    IO_set_port_direction(1, 0x0000);  // port A: the LEDs
    PCF8574_initialize(100);  // this image's speed setting writes the fixed divider whatever is asked
    (void)PCF8574_write_data(device_address, 0xFF);  // every pin released high, for the keys to pull low
    for (;;) {
        // A failed read leaves data as it was, so the LEDs keep their last state.
        (void)PCF8574_read_data(device_address, &data);
        if (data != 0xFF)
            IO_write_port(1, 0xFF);
        else
            IO_write_port(1, 0x00);
    }
}
