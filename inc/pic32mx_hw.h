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

// Counted instruction times, for a signal timed by instructions instead of the core timer.
// On the host the simulator charges the cycles; see the target versions below.
void spin_cycles(uint32_t cycles);
void write32_pulse(uint32_t address, uint32_t value, uint32_t high_cycles);
template <unsigned N>
inline void nops() { spin_cycles(N); }
template <unsigned HighCycles>
inline void write32_pulse(uint32_t address, uint32_t value) {
    static_assert(HighCycles >= 4, "the simulator charges 4 cycles per register access: no shorter pulse");
    write32_pulse(address, value, HighCycles);
}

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
// N no-operation instructions in a row: N instruction times, one cycle each.
template <unsigned N>
inline void nops() {
    __asm__ volatile(".rept %0\n\tnop\n\t.endr" : : "i"(N));
}
// Stores value to a register, then 0, the second store HighCycles instruction times after the
// first (HighCycles - 1 nops between them). One block of assembly, so that nothing the compiler
// schedules can land inside the pulse.
template <unsigned HighCycles>
inline void write32_pulse(uint32_t address, uint32_t value) {
    static_assert(HighCycles >= 4, "the simulator charges 4 cycles per register access: no shorter pulse");
    __asm__ volatile(
        ".set push\n\t.set noreorder\n\t"
        "sw %1, 0(%0)\n\t"
        ".rept %2\n\tnop\n\t.endr\n\t"
        "sw $0, 0(%0)\n\t"
        ".set pop"
        :
        : "r"(address), "r"(value), "i"(HighCycles - 1)
        : "memory");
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
