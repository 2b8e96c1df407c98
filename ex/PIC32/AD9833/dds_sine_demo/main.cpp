// An AD9833 on SPI1 (frame select RA0, 25 MHz master clock) set to a 1.5 MHz sine, then idle:
// the generator keeps running. With 10 Hz steps of 107 frequency-word units the output is
// about 1 494 773 Hz.
#include "ad9833.h"
#include "pic32mx_hw.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    __u_int32 frequency = 1500000;
    IO_set_all_ports_as_inputs();
    AD9833_initialize(25);
    AD9833_set_function(1);  // sine
    AD9833_set_frequency(frequency, 0);
    hw::idle_forever();
}
