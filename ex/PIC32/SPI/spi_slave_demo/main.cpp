// SPI1 slave in mode 1: shows every byte the master sends on RB0-RB3, and answers 0x00.
#include "pic_32_bits_module_io.h"
#include "pic_32_bits_module_spi.h"

int main(void) {
    IO_set_all_ports_as_inputs();
    IO_set_port_direction(2, 0xFFF0);  // RB0-RB3 outputs
    SPI1_mode(1);
    SPI1_open(SPI_slave);
    for (;;) {
        // Loads the filler 0x00 for the master's next byte and waits until that byte is in.
        IO_write_port(2, SPI1_read_byte());
    }
}
