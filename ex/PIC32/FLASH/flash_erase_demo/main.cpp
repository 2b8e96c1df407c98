// Blinks port B three times, then erases the 8 KB of program flash from 0x9D006000 (the last
// eight pages of the PIC32MX220F032B, which this image does not occupy; image_checks.ld makes
// the link fail if it ever grows into them) and idles with port B low.
#include "norvo_delay.h"
#include "norvo_type.h"
#include "pic32mx_hw.h"
#include "pic_32_bits_module_flash.h"
#include "pic_32_bits_module_io.h"

static const __u_int32 erase_region = 0x1D006000;  // physical address, on a page boundary

int main(void) {
    __u_int8 i;

    IO_set_all_ports_as_inputs();
    IO_set_port_direction(2, 0);

    for (i = 0; i < 3; i++) {
        IO_write_port(2, 0xFF);
        delay_s(1);
        IO_write_port(2, 0);
        if (i < 2) {
            delay_s(1);  // the erase follows the last blink at once
        }
    }

    // 32 erases 256 bytes apart: each of the eight 1 KB pages is erased four times.
    for (i = 0; i < 32; i++) {
        FLASH_erase_memory(erase_region + 256u * i);
    }

    hw::idle_forever();
}
