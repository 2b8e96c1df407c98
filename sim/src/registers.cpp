// Register semantics: masks, clear-only bits, aliases, and address routing.
#include "sim/registers.h"

#include <cstdio>

namespace sim {

// Models peripheral registers as the CPU sees them. A write passes the writable and clear-only
// masks before on_write hears of it, and on_read can replace the value of a read. SfrBus::map
// enters a block's registers in a table with one slot per word address; read and write look up the
// slot, and write turns the CLR, SET and INV aliases into ordinary cpu_write calls.
void Register::cpu_write(std::uint32_t requested) {
    const std::uint32_t old = value_;
    // Bits outside the mask keep their old value: old 0xF0, requested 0x0F and mask 0x3C give
    // 0xCC.
    std::uint32_t next = (old & ~spec_.writable) | (requested & spec_.writable);
    // A clear-only bit keeps its old value unless software writes it as 0.
    next = (next & ~spec_.clear_only) | (old & requested & spec_.clear_only);
    // Stored before the hook runs, so a hook can put another value in its place.
    value_ = next;
    if (on_write) on_write(old, next);
}

std::uint32_t Register::cpu_read() { return on_read ? on_read(value_) : value_; }

Register& RegisterBlock::add(const RegisterSpec& spec) {
    // Held by pointer so that a register keeps its address when the vector grows; the bus slots
    // point straight at it.
    registers_.push_back(std::make_unique<Register>(spec));
    return *registers_.back();
}

void RegisterBlock::reset_all() {
    for (auto& reg : registers_) reg->reset();
}

void SfrBus::map(RegisterBlock& block) {
    blocks_.push_back(&block);
    for (auto& reg : block.registers()) {
        const std::uint32_t address = block.base() + reg->spec().offset;
        const unsigned views = reg->spec().aliases ? 4 : 1;
        for (unsigned alias = 0; alias < views; ++alias) {
            const std::uint32_t index = (address + 4 * alias - window_base) / 4;
            slots_.at(index) = Slot{reg.get(), static_cast<std::uint8_t>(alias)};
        }
    }
}

Register* SfrBus::find(std::uint32_t address, unsigned* alias) const {
    if (address < window_base || address >= window_base + window_size || (address & 3) != 0) return nullptr;
    const Slot& slot = slots_[(address - window_base) / 4];
    if (alias) *alias = slot.alias;
    return slot.reg;
}

std::string SfrBus::name_of(std::uint32_t address) const {
    unsigned alias = 0;
    Register* reg = find(address, &alias);
    char text[32];
    std::snprintf(text, sizeof text, "0x%08X", address);
    if (!reg) return text;
    static const char* const suffix[] = {"", "CLR", "SET", "INV"};
    return std::string(reg->spec().name) + suffix[alias] + " (" + text + ")";
}

std::uint32_t SfrBus::read(std::uint32_t address, bool* ok) {
    unsigned alias = 0;
    Register* reg = find(address, &alias);
    *ok = reg != nullptr;
    if (!reg) return 0;
    // The alias addresses read back as 0 on this chip family.
    if (alias != 0) return 0;
    return reg->cpu_read();
}

bool SfrBus::write(std::uint32_t address, std::uint32_t value) {
    unsigned alias = 0;
    Register* reg = find(address, &alias);
    if (!reg) return false;
    // Taken from value(), not cpu_read(), so a CLR, SET or INV write does not set off the side
    // effects of on_read.
    const std::uint32_t old = reg->value();
    switch (alias) {
        case 0: reg->cpu_write(value); break;
        case 1: reg->cpu_write(old & ~value); break;
        case 2: reg->cpu_write(old | value); break;
        default: reg->cpu_write(old ^ value); break;
    }
    return true;
}

}  // namespace sim
