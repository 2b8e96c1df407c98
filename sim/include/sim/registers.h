// Declared register maps of the on-chip peripheral models and the bus that routes the CPU's
// accesses to them. A model declares each register once: its offset, reset value, which bits
// software may write, which it may only clear, and the side effects of a write or a read.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sim {

struct RegisterSpec {
    const char* name;
    std::uint32_t offset;           // from the peripheral's base address
    std::uint32_t reset = 0;
    std::uint32_t writable = 0xFFFFFFFF;  // bits that software writes change
    std::uint32_t clear_only = 0;   // writable bits that software can only clear (R/C)
    bool aliases = true;            // CLR/SET/INV at +4, +8, +0xC
};

class Register {
public:
    explicit Register(const RegisterSpec& spec) : spec_(spec), value_(spec.reset) {}

    const RegisterSpec& spec() const { return spec_; }
    std::uint32_t value() const { return value_; }
    bool test(std::uint32_t mask) const { return (value_ & mask) != 0; }

    // Hardware-side changes: no masks, no side effects.
    void hw_write(std::uint32_t v) { value_ = v; }
    void hw_set(std::uint32_t mask) { value_ |= mask; }
    void hw_clear(std::uint32_t mask) { value_ &= ~mask; }
    void hw_assign(std::uint32_t mask, bool on) { on ? hw_set(mask) : hw_clear(mask); }
    void reset() { value_ = spec_.reset; }

    // Software side, as the bus applies it.
    void cpu_write(std::uint32_t requested) {
        const std::uint32_t old = value_;
        std::uint32_t next = (old & ~spec_.writable) | (requested & spec_.writable);
        // A clear-only bit keeps its old value unless software writes it as 0.
        next = (next & ~spec_.clear_only) | (old & requested & spec_.clear_only);
        value_ = next;
        if (on_write) call_on_write(old, next);
    }
    std::uint32_t cpu_read() { return on_read ? call_on_read() : value_; }

    // Called after a software write has been stored, with the old and new values.
    std::function<void(std::uint32_t old_value, std::uint32_t new_value)> on_write;
    // Called before a software read; returns the value the CPU sees (and may change state).
    std::function<std::uint32_t(std::uint32_t value)> on_read;

private:
    // The hooks are called out of line: a call through std::function passes its arguments in
    // memory, which would give the inlined access path a stack frame.
    void call_on_write(std::uint32_t old_value, std::uint32_t new_value);
    std::uint32_t call_on_read();

    RegisterSpec spec_;
    std::uint32_t value_;
};

// The registers of one peripheral instance at its base address.
class RegisterBlock {
public:
    RegisterBlock(std::string name, std::uint32_t base) : name_(std::move(name)), base_(base) {}
    Register& add(const RegisterSpec& spec);
    const std::string& name() const { return name_; }
    std::uint32_t base() const { return base_; }
    std::vector<std::unique_ptr<Register>>& registers() { return registers_; }
    void reset_all();

private:
    std::string name_;
    std::uint32_t base_;
    std::vector<std::unique_ptr<Register>> registers_;
};

class Chip;

// Routes SFR accesses by address. Any address no model declares is a fault: a driver built for
// the wrong part (port C on a 28-pin chip) or with a wrong address shows at once.
class SfrBus {
public:
    static constexpr std::uint32_t window_base = 0xBF800000;
    static constexpr std::uint32_t window_size = 0x00100000;

    // What an address holds: a register and which of its views (0 plain, 1 CLR, 2 SET, 3 INV);
    // no register for an address no model declares.
    struct Slot {
        Register* reg = nullptr;
        std::uint8_t alias = 0;
    };

    void map(RegisterBlock& block);
    // The slot of an address, or nothing outside the window or off a word boundary.
    const Slot* slot(std::uint32_t address) const {
        if (address < window_base || address >= window_base + window_size || (address & 3) != 0) return nullptr;
        return &slots_[(address - window_base) / 4];
    }
    Register* find(std::uint32_t address, unsigned* alias) const {
        const Slot* s = slot(address);
        if (s && alias) *alias = s->alias;
        return s ? s->reg : nullptr;
    }
    std::string name_of(std::uint32_t address) const;

    std::uint32_t read(std::uint32_t address, bool* ok) {
        const Slot* s = slot(address);
        *ok = s && s->reg;
        return *ok ? read(*s) : 0;
    }
    bool write(std::uint32_t address, std::uint32_t value) {
        const Slot* s = slot(address);
        if (!s || !s->reg) return false;
        write(*s, value);
        return true;
    }
    // On every CPU access, given a slot that holds a register: kept here, so that the chip's
    // access path inlines them.
    static std::uint32_t read(const Slot& s) {
        // The alias addresses read back as 0 on this chip family.
        return s.alias != 0 ? 0 : s.reg->cpu_read();
    }
    static void write(const Slot& s, std::uint32_t value) {
        const std::uint32_t old = s.reg->value();
        switch (s.alias) {
            case 0: s.reg->cpu_write(value); break;
            case 1: s.reg->cpu_write(old & ~value); break;
            case 2: s.reg->cpu_write(old | value); break;
            default: s.reg->cpu_write(old ^ value); break;
        }
    }

private:
    std::vector<Slot> slots_ = std::vector<Slot>(window_size / 4);
    std::vector<RegisterBlock*> blocks_;
};

}  // namespace sim
