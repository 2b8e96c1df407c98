// The one place where firmware touches the hardware: register accesses and CPU primitives.
// On the chip these are plain volatile accesses and CP0 instructions; in the host build every
// call goes to the simulator, which keeps the virtual time.
#ifndef PIC32MX_HW_H
#define PIC32MX_HW_H
#include <stdint.h>

namespace hw {

#if defined(NORVO_HOST)

uint32_t read32(uint32_t address);
void write32(uint32_t address, uint32_t value);
uint32_t read_memory32(uint32_t address);       // a word of program flash, boot flash or RAM
uint32_t physical_address(const void* object);  // the address a bus master (flash controller) uses

uint32_t core_count();
void set_core_count(uint32_t value);
void execution_hazard_barrier();
void nop();
void spin_while_count_below(uint32_t ticks);
[[noreturn]] void idle_forever();

#else

inline uint32_t read32(uint32_t address) { return *reinterpret_cast<volatile uint32_t*>(address); }
inline void write32(uint32_t address, uint32_t value) { *reinterpret_cast<volatile uint32_t*>(address) = value; }
inline uint32_t read_memory32(uint32_t address) { return *reinterpret_cast<volatile const uint32_t*>(address); }
// KSEG0/KSEG1 virtual address to the physical address the bus matrix uses.
inline uint32_t physical_address(const void* object) { return reinterpret_cast<uintptr_t>(object) & 0x1FFFFFFFu; }

// The core timer: CP0 register 9, counting at half the system clock.
inline uint32_t core_count() {
    uint32_t value;
    __asm__ volatile("mfc0 %0, $9" : "=r"(value));
    return value;
}
inline void set_core_count(uint32_t value) { __asm__ volatile("mtc0 %0, $9" : : "r"(value)); }
inline void execution_hazard_barrier() { __asm__ volatile("ehb" ::: "memory"); }
inline void nop() { __asm__ volatile("nop"); }
// Poll the core timer until it reaches ticks (unsigned comparison).
inline void spin_while_count_below(uint32_t ticks) {
    while (core_count() < ticks) {
    }
}
// The endless loop of a program that has finished its work.
[[noreturn]] inline void idle_forever() {
    for (;;) {
        __asm__ volatile("");
    }
}

#endif

}  // namespace hw

#endif
