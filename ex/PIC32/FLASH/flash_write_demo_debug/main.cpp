// Debug version of flash_write_demo: programs the row at 0x9D003000, past the end of this image,
// with the words 0 to 4 and reads those five back into the buffer, for the debugger to look at;
// then idles.
#include "norvo_type.h"
#include "pic32mx_hw.h"
#include "pic_32_bits_module_flash.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    __u_int32 buffer[32];
    __u_int8 i;

    IO_set_all_ports_as_inputs();

    // A row program always takes 32 words. The 27 that this program does not use are all ones,
    // which programs nothing: those flash words keep what they held.
    for (i = 5; i < 32; i++) {
        buffer[i] = 0xFFFFFFFF;
    }

    for (i = 0; i < 5; i++) {
        buffer[i] = 0;
    }
    FLASH_read_memory(0x9D003000, 5, buffer);

    for (i = 0; i < 5; i++) {
        buffer[i] = i;
    }
    FLASH_write_memory(0x1D003000, 32, buffer);

    for (i = 0; i < 5; i++) {
        buffer[i] = 0;
    }
    FLASH_read_memory(0x9D003000, 5, buffer);  // 0 to 4, read back from flash

    hw::idle_forever();
}
