// Programs the first row of program flash (0x9D000000, erased in every image) with the words
// 0 to 31 and reads it back into the buffer, for a debugger to look at; then idles.
#include "norvo_type.h"
#include "pic32mx_hw.h"
#include "pic_32_bits_module_flash.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    __u_int32 buffer[32];
    __u_int8 i;

    IO_set_all_ports_as_inputs();

    for (i = 0; i < 32; i++) {
        buffer[i] = 0;
    }
    FLASH_read_memory(0x9D000000, 32, buffer);  // all 0xFFFFFFFF on an erased chip

    for (i = 0; i < 32; i++) {
        buffer[i] = i;
    }
    FLASH_write_memory(0x1D000000, 32, buffer);

    for (i = 0; i < 32; i++) {
        buffer[i] = 0;
    }
    FLASH_read_memory(0x9D000000, 32, buffer);  // 0 to 31, read back from flash

    hw::idle_forever();
}
