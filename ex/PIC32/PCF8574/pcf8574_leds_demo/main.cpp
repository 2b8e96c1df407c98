// Sets the pins of the PCF8574 at address pins 0 on I2C2 to 0x0F once: P0..P3 high, P4..P7
// driven low. Then idles.
#include "pcf8574.h"
#include "pic32mx_hw.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    IO_set_all_ports_as_inputs();
    PCF8574_initialize(50);  // this image's speed setting writes the fixed divider whatever is asked
    (void)PCF8574_write_data(0, 0x0F);
    hw::idle_forever();
}
