// Copies the buttons on RB4 and RB5 onto the LEDs on RA0 and RA1 (lit while released).
#include "pic_32_bits_module_io.h"

int main(void) {
    IO_set_port_direction(2, 0x30);
    IO_set_port_direction(1, 0);
    IO_enable_pull_up_resistors(2, 0x30);
    for (;;) {
        port_size buttons = static_cast<port_size>((IO_read_port(2) & 0xFF) >> 4);
        IO_write_port(1, buttons);
    }
}
