// Blinks the LEDs on RA0 and RA1: one second on, one second off.
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    IO_set_all_ports_as_inputs();
    IO_set_port_direction(1, 0);
    delay_set_quartz(20);
    for (;;) {
        IO_write_port(1, 3);
        delay_s(1);
        IO_write_port(1, 0);
        delay_s(1);
    }
}
