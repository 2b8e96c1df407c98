// Register semantics: masks, clear-only bits, aliases, and address routing.
#include "sim/registers.h"

#include <cstdio>

namespace sim {

void Register::call_on_write(std::uint32_t old_value, std::uint32_t new_value) { on_write(old_value, new_value); }

std::uint32_t Register::call_on_read() { return on_read(value_); }

Register& RegisterBlock::add(const RegisterSpec& spec) {
    registers_.push_back(std::make_unique<Register>(spec));
    // Each register has its own heap allocation, so this reference stays valid when later adds
    // make the vector grow.
    return *registers_.back();
}

void RegisterBlock::reset_all() {
    for (auto& reg : registers_) reg->reset();
}

// The bus keeps raw pointers to the block and its registers, so both must outlive it; a register
// added to the block after this call gets no slot.
void SfrBus::map(RegisterBlock& block) {
    blocks_.push_back(&block);
    for (auto& reg : block.registers()) {
        const std::uint32_t address = block.base() + reg->spec().offset;
        const unsigned views = reg->spec().aliases ? 4 : 1;
        for (unsigned alias = 0; alias < views; ++alias) {
            // Aliases sit one word apart: offset 0x10 with alias 2 lands 0x18 past the block's
            // base. An index past the table makes at() throw.
            const std::uint32_t index = (address + 4 * alias - window_base) / 4;
            slots_.at(index) = Slot{reg.get(), static_cast<std::uint8_t>(alias)};
        }
    }
}

std::string SfrBus::name_of(std::uint32_t address) const {
    unsigned alias = 0;
    Register* reg = find(address, &alias);
    char text[32];
    std::snprintf(text, sizeof text, "0x%08X", address);
    if (!reg) return text;
    static const char* const suffix[] = {"", "CLR", "SET", "INV"};
    // For example, 0xBF805808 is alias 2 of SPI1CON and gives "SPI1CONSET (0xBF805808)".
    return std::string(reg->spec().name) + suffix[alias] + " (" + text + ")";
}

}  // namespace sim
