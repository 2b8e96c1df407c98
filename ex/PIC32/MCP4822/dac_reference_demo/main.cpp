// An MCP4822 on SPI2 (chip select RB4, latch RA0) gives 1.8 V on output A, then idles:
// 2 x 2.048 V x 1800 / 4096 at gain 2.
#include "mcp4822.h"
#include "pic32mx_hw.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    IO_set_all_ports_as_inputs();
    MCP4822_initialize(9);            // SPI2 at 1 MHz from 20 MHz; both outputs shut down at 0
    MCP4822_set_options(0, 0x10, 0);  // channel A: gain 2, active
    MCP4822_set_amplitude(1800, 0);
    hw::idle_forever();
}
