// Program-flash erase and programming through the flash controller (NVM), word reads, and the
// device identification register.
#include "pic_32_bits_module_flash.h"
#include "pic32mx_sfr.h"

namespace flash_module {

// NVMCON operation codes.
constexpr __u_int32 no_operation = 0x0, word_program = 0x1, row_program = 0x3, page_erase = 0x4;
constexpr __u_int32 row_words = 32;
// The chip's unlock keys for the flash controller.
constexpr __u_int32 unlock_key_1 = 0xAA996655, unlock_key_2 = 0x556699AA;

constexpr __u_int32 error_flags = sfr::NVMCON_::WRERR.mask() | sfr::NVMCON_::LVDERR.mask();

// Runs the operation loaded into NVMADDR (and NVMDATA or NVMSRCADDR) and waits for its end.
static void run(__u_int32 operation) {
    sfr::NVMCON.write(sfr::NVMCON_::WREN.mask() | sfr::NVMCON_::NVMOP(operation));
    // The controller starts only on the write right after the two keys: nothing may come between.
    sfr::NVMKEY.write(unlock_key_1);
    sfr::NVMKEY.write(unlock_key_2);
    sfr::NVMCON.set(sfr::NVMCON_::WR.mask());
    while (sfr::NVMCON.test(sfr::NVMCON_::WR)) {
    }
    sfr::NVMCON.clr(sfr::NVMCON_::WREN.mask());
}

// WRERR and LVDERR stay set after a failed operation until a no-operation clears them; left
// set, they would make every later operation look failed.
static void clear_stale_errors() {
    if ((sfr::NVMCON.read() & error_flags) != 0) run(no_operation);
}

static __s_int8 result() { return (sfr::NVMCON.read() & error_flags) != 0 ? -1 : 0; }

}  // namespace flash_module

void FLASH_read_memory(__u_int32 memory_address, __u_int32 block_size, __u_int32* buffer) {
    for (__u_int32 i = 0; i < block_size; i++) {
        buffer[i] = hw::read_memory32(memory_address + 4u * i);
    }
}

__u_int32 FLASH_read_device_ID(void) {
    __u_int32 devid;
    FLASH_read_memory(sfr::DEVID.address, 1, &devid);
    return devid & sfr::DEVID_::DEVID.mask();
}

__u_int32 FLASH_read_device_revision(void) {
    __u_int32 devid;
    FLASH_read_memory(sfr::DEVID.address, 1, &devid);
    return devid >> sfr::DEVID_::VER.pos;
}

__s_int8 FLASH_erase_memory(__u_int32 memory_address) {
    flash_module::clear_stale_errors();
    sfr::NVMADDR.write(memory_address);
    flash_module::run(flash_module::page_erase);
    return flash_module::result();
}

__s_int8 FLASH_write_word(__u_int32 memory_address, __u_int32 data) {
    flash_module::clear_stale_errors();
    sfr::NVMDATA.write(data);
    sfr::NVMADDR.write(memory_address);
    flash_module::run(flash_module::word_program);
    return flash_module::result();
}

__s_int8 FLASH_write_memory(__u_int32 memory_address, __u_int16 block_size, __u_int32* buffer) {
    if (block_size > flash_module::row_words) {
        return -2;
    }
    flash_module::clear_stale_errors();
    // The controller reads the row from RAM as a bus master, by physical address.
    sfr::NVMSRCADDR.write(hw::physical_address(buffer));
    sfr::NVMADDR.write(memory_address);
    flash_module::run(flash_module::row_program);
    return flash_module::result();
}
