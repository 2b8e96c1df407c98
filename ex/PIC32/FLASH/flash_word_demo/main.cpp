// Programs the word 0xAA at 0x9D000100 (in the erased stretch of the first flash page), reads it
// back and shows the comparison on port B: all high when it reads 0xAA, all low otherwise.
#include "norvo_type.h"
#include "pic32mx_hw.h"
#include "pic_32_bits_module_flash.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    __u_int32 readback;

    IO_set_all_ports_as_inputs();
    IO_set_port_direction(2, 0);

    FLASH_read_memory(0x9D000100, 1, &readback);  // what was there before
    FLASH_write_word(0x1D000100, 0xAA);
    FLASH_read_memory(0x9D000100, 1, &readback);

    if (readback == 0xAA) {
        IO_write_port(2, 0xFF);
    } else {
        IO_write_port(2, 0);
    }

    hw::idle_forever();
}
