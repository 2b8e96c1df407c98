// Lights every port A pin while the button on RB4 (to ground, internal pull-up) is held.
#include "pic_32_bits_module_io.h"

int main(void) {
    IO_set_all_ports_as_inputs();
    IO_enable_pull_up_resistors(2, 0x30);
    IO_set_port_direction(1, 0);
    for (;;) {
        if (IO_read_port_bit(2, 0x10) == 0) {
            IO_write_port(1, 0xFF);
        } else {
            IO_write_port(1, 0);
        }
    }
}
