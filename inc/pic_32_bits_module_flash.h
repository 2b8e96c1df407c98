// Program-flash erase and programming through the flash controller, word reads, and the device
// identification register.
#ifndef PIC_32_BITS_MODULE_FLASH_H
#define PIC_32_BITS_MODULE_FLASH_H
#include "norvo_type.h"

// Erase and program take the physical flash address (virtual AND 0x1FFFFFFF, 0x1D000100 for
// 0x9D000100); reads take the virtual address the CPU reads. A row is 32 words (128 bytes), a
// page 256 words (1024 bytes). The writing operations return 0 when done, -1 when the
// controller reports a write or low-voltage error; the row program -2 for a block size above 32.

// Copies block_size words from memory_address (a multiple of 4) into buffer.
void FLASH_read_memory(__u_int32 memory_address, __u_int32 block_size, __u_int32* buffer);
__u_int32 FLASH_read_device_ID(void);        // DEVID bits 27:0
__u_int32 FLASH_read_device_revision(void);  // DEVID bits 31:28
// Erases (to all ones) the page that holds memory_address.
__s_int8 FLASH_erase_memory(__u_int32 memory_address);
// Programs one word: its bits can only go from 1 to 0.
__s_int8 FLASH_write_word(__u_int32 memory_address, __u_int32 data);
// Programs the whole row at memory_address from buffer, which must hold 32 words whatever
// block_size (at most 32) says.
__s_int8 FLASH_write_memory(__u_int32 memory_address, __u_int16 block_size, __u_int32* buffer);

#endif
