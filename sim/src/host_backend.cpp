// The register layer's host backend: every access of the firmware goes to the current chip.
#include "pic32mx_hw.h"
#include "sim/chip.h"

namespace hw {

uint32_t read32(uint32_t address) { return sim::Chip::current().cpu_read(address); }
void write32(uint32_t address, uint32_t value) { sim::Chip::current().cpu_write(address, value); }
uint32_t read_memory32(uint32_t address) { return sim::Chip::current().cpu_read_memory(address); }
uint32_t physical_address(const void* object) {
    sim::Chip& chip = sim::Chip::current();
    if (!chip.physical_address_of) chip.fault("a bus-master address was asked for, but no model maps firmware RAM");
    return chip.physical_address_of(object);
}
uint32_t core_count() { return sim::Chip::current().core_count(); }
void set_core_count(uint32_t value) { sim::Chip::current().set_core_count(value); }
void execution_hazard_barrier() { sim::Chip::current().cpu_cycles(1); }
void nop() { sim::Chip::current().cpu_cycles(1); }
void spin_while_count_below(uint32_t ticks) { sim::Chip::current().spin_while_count_below(ticks); }
void idle_forever() { sim::Chip::current().idle_forever(); }
void spin_cycles(uint32_t cycles) { sim::Chip::current().cpu_cycles(cycles); }

// The chip's second store follows the first by high_cycles instruction times. Here each store is
// charged as a register access, before it takes effect: the wait between the two is shortened by
// that cost, so the register holds the value for exactly high_cycles.
void write32_pulse(uint32_t address, uint32_t value, uint32_t high_cycles) {
    sim::Chip& chip = sim::Chip::current();
    if (high_cycles < chip.access_cycles()) chip.fault("a counted pulse shorter than one register access");
    chip.cpu_write(address, value);
    chip.cpu_cycles(high_cycles - chip.access_cycles());
    chip.cpu_write(address, 0);
}

}  // namespace hw
