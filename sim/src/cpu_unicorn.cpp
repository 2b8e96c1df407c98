// The chip backend on the Unicorn engine. Unicorn runs the MIPS instructions; this file keeps
// virtual time (one cycle an instruction), models CP0 itself (the emulator's Count follows the host's
// clock, and its exceptions are not vectored), vectors exceptions as the core does, refuses what the
// chip's memory map has no memory for where the emulator's pages are coarser, and routes the SFR
// window to the chip's register bus.
#include "sim/cpu.h"

#include <elf.h>
#include <unicorn/unicorn.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <utility>
#include <stdexcept>

#include "sim/flash.h"

namespace sim {

namespace {

// Physical addresses. Boot flash is 3 KiB; the emulator maps whole 4 KiB pages, so the KiB above
// it, which is no memory on these parts, faults through the hooks.
constexpr std::uint32_t ram_base = 0x00000000;
constexpr std::uint32_t flash_base = 0x1D000000;
constexpr std::uint32_t boot_base = 0x1FC00000, boot_bytes = 3 * 1024, boot_mapped = 4 * 1024;
constexpr std::uint32_t sfr_base = 0x1F800000;

// Status bits.
constexpr std::uint32_t IE = 1u << 0, EXL = 1u << 1, ERL = 1u << 2, NMI = 1u << 19, SR = 1u << 20, BEV = 1u << 22;
constexpr std::uint32_t status_writable = 0x1A42FF17;  // CU0 RP RE BEV CEE IM UM ERL EXL IE
constexpr std::uint32_t status_clear_only = SR | NMI;  // software may clear them, not set them
constexpr std::uint32_t cause_writable = 0x08C00300;   // DC IV WP IP1..0
constexpr std::uint32_t cause_bd = 1u << 31;
constexpr std::uint32_t intctl_writable = 0x000003E0;  // VS

constexpr std::uint32_t idle_loop = 0x1000FFFF;  // b . (beq $0, $0, -1)

// KSEG0 and KSEG1 as the core's fixed mapping gives them; kuseg as while Status.ERL = 1 (with
// ERL = 0 the core adds 0x40000000, where this chip has nothing); KSEG2 and KSEG3 unmapped.
std::uint32_t physical(std::uint32_t address) {
    return address >= 0x80000000 && address < 0xC0000000 ? address & 0x1FFFFFFF : address;
}

bool beyond_boot_flash(std::uint32_t physical_address) {
    return physical_address - (boot_base + boot_bytes) < boot_mapped - boot_bytes;
}

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Control transfers with a delay slot (their delay slot runs before the target).
bool is_branch(std::uint32_t w) {
    const std::uint32_t op = w >> 26;
    if (op == 0) return (w & 0x3F) == 0x08 || (w & 0x3F) == 0x09;  // jr, jalr
    return op == 1 || (op >= 2 && op <= 7) || (op >= 0x14 && op <= 0x17);
}

bool is_cp0(std::uint32_t w) {
    if (w >> 26 != 0x10) return false;
    const std::uint32_t rs = (w >> 21) & 31;
    if (rs == 0 || rs == 4) return true;             // mfc0, mtc0
    if (rs == 0x0B) return (w & 0xFFE0) == 0x6000;   // di, ei
    if (rs & 0x10) return (w & 0x3F) == 0x18 || (w & 0x3F) == 0x1F;  // eret, deret
    return false;
}

// The emulator's exception numbers and the ExcCode of each.
struct ExceptionCode {
    int emulator;
    unsigned code;
};
constexpr ExceptionCode exception_codes[] = {
    {12, 4},   // address error, load or fetch
    {13, 5},   // address error, store
    {15, 6},   // bus error, fetch
    {28, 7},   // bus error, data
    {17, 8},   // syscall
    {18, 9},   // break
    {20, 10},  // reserved instruction
    {19, 11},  // coprocessor unusable
    {21, 12},  // arithmetic overflow
    {22, 13},  // trap
};
// What a reset of the core (power-on or software) sets; the rest of CP0 keeps its value.
void reset_core(Cp0& c, std::uint32_t status) {
    c.status = status;
    c.cause = 0x08400300;  // unknown after reset: start-up must set it
    c.intctl = 0;
    c.ebase = 0x80000000;
    c.config = (c.config & ~7u) | 2u;  // K0 uncached
    c.debug_mode = false;
}

// What SRAM holds at power-on: not cleared, and not the same from word to word. A fixed seed keeps
// runs repeatable.
void fill_power_on_pattern(std::vector<std::uint8_t>& ram) {
    std::uint64_t state = 0x9E3779B97F4A7C15;
    for (std::size_t i = 0; i < ram.size(); i += 8) {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
        z ^= z >> 31;
        for (std::size_t b = 0; b < 8 && i + b < ram.size(); ++b) ram[i + b] = static_cast<std::uint8_t>(z >> (8 * b));
    }
}

void check(uc_err err, const char* what) {
    if (err != UC_ERR_OK) throw std::runtime_error(std::string("emulator: ") + what + ": " + uc_strerror(err));
}

constexpr int emulator_debug_breakpoint = 16;  // sdbbp
constexpr unsigned code_debug = 0xFF;          // taken to the debug vector, not the general one

// The note of our image build: owner "norvo", type 1, the image's name and its processor.
void read_image_note(ElfImage& image, const std::uint8_t* notes, std::size_t size) {
    auto field = [&](std::size_t offset) {
        std::uint32_t v;
        std::memcpy(&v, notes + offset, 4);
        return v;
    };
    for (std::size_t off = 0; off + 12 <= size;) {
        const std::size_t name_size = field(off), desc_size = field(off + 4), type = field(off + 8);
        const std::size_t name_at = off + 12, desc_at = name_at + ((name_size + 3) & ~std::size_t{3});
        if (name_size > size || desc_size > size || desc_at + desc_size > size) return;
        const char* desc = reinterpret_cast<const char*>(notes + desc_at);
        if (name_size == 6 && std::memcmp(notes + name_at, "norvo", 6) == 0 && type == 1) {
            const std::size_t first = strnlen(desc, desc_size);
            if (first < desc_size) {
                image.name.assign(desc, first);
                image.processor.assign(desc + first + 1, strnlen(desc + first + 1, desc_size - first - 1));
            }
        }
        off = desc_at + ((desc_size + 3) & ~std::size_t{3});
    }
}
}  // namespace

ElfImage ElfImage::read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the chip image " + path);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto at = [&](std::size_t offset, std::size_t bytes) {
        if (offset > file.size() || bytes > file.size() - offset) throw std::runtime_error(path + ": truncated ELF file");
        return file.data() + offset;
    };
    if (file.size() < SELFMAG || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0) throw std::runtime_error(path + ": not an ELF file");
    Elf32_Ehdr eh;
    std::memcpy(&eh, at(0, sizeof eh), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS32 ||
        eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_machine != EM_MIPS)
        throw std::runtime_error(path + ": not a little-endian 32-bit MIPS ELF file");
    ElfImage image;
    image.entry = eh.e_entry;
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        Elf32_Phdr ph;
        std::memcpy(&ph, at(eh.e_phoff + std::size_t{i} * eh.e_phentsize, sizeof ph), sizeof ph);
        if (ph.p_type != PT_LOAD || ph.p_filesz == 0) continue;  // .bss: the start-up clears it
        Segment s{ph.p_paddr, ph.p_vaddr, std::vector<std::uint8_t>(ph.p_filesz, 0), (ph.p_flags & PF_X) != 0};
        std::memcpy(s.bytes.data(), at(ph.p_offset, ph.p_filesz), ph.p_filesz);
        image.segments.push_back(std::move(s));
    }
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        Elf32_Shdr sh;
        std::memcpy(&sh, at(eh.e_shoff + std::size_t{i} * eh.e_shentsize, sizeof sh), sizeof sh);
        if (sh.sh_type == SHT_NOTE) read_image_note(image, at(sh.sh_offset, sh.sh_size), sh.sh_size);
        if (sh.sh_type != SHT_SYMTAB) continue;
        Elf32_Shdr strings;
        std::memcpy(&strings, at(eh.e_shoff + std::size_t{sh.sh_link} * eh.e_shentsize, sizeof strings), sizeof strings);
        for (std::size_t off = 0; off + sizeof(Elf32_Sym) <= sh.sh_size; off += sizeof(Elf32_Sym)) {
            Elf32_Sym sym;
            std::memcpy(&sym, at(sh.sh_offset + off, sizeof sym), sizeof sym);
            if (sym.st_name == 0 || sym.st_shndx == SHN_UNDEF) continue;
            const char* name = reinterpret_cast<const char*>(at(strings.sh_offset + sym.st_name, 1));
            image.symbols.emplace(std::string(name, strnlen(name, strings.sh_size - sym.st_name)), sym.st_value);
        }
    }
    return image;
}

std::uint32_t ElfImage::symbol(const std::string& name) const {
    auto it = symbols.find(name);
    if (it == symbols.end()) throw std::invalid_argument("the chip image has no symbol " + name);
    return it->second;
}

// What a hooked instruction is.
enum class Kind : std::uint8_t { none, cp0, cp0_after_branch, jump_over_cp0, poll_count, idle };

struct Cpu::Engine {
    Cpu& cpu;
    Chip& chip;
    uc_engine* uc = nullptr;
    std::vector<std::uint8_t> ram, boot;
    std::uint32_t* flash;
    std::uint32_t flash_bytes;
    std::vector<Kind> kinds;  // program flash words, then boot flash words
    std::uint32_t previous_pc = 0;  // the instruction that ran before the one at cpu.pc_
    std::uint32_t jumped_to = 0;  // the last jump the backend made
    std::uint32_t emulator_status = 0;  // the emulator's own Status, of which only ERL matters
    std::uint32_t until = 0xFFFFFFFF;  // stop before the instruction at this address
    bool reached = false;
    std::uint64_t sync_at = 0;
    bool stopping = false, stopped = false, reset_pending = false;
    int exception_pending = -1;
    std::uint32_t bad_fetch = 0;
    bool has_bad_fetch = false;
    std::exception_ptr error;

    Engine(Cpu& c, Chip& ch) : cpu(c), chip(ch) {}

    Kind* kind_at(std::uint32_t address) {
        const std::uint32_t p = physical(address);
        if (p - flash_base < flash_bytes) return &kinds[(p - flash_base) / 4];
        if (p - boot_base < boot_bytes) return &kinds[flash_bytes / 4 + (p - boot_base) / 4];
        return nullptr;
    }
    std::uint8_t* bytes_at(std::uint32_t address, std::uint32_t count) {
        const std::uint32_t p = physical(address);
        if (p - ram_base < ram.size() && ram.size() - (p - ram_base) >= count) return &ram[p - ram_base];
        if (p - flash_base < flash_bytes && flash_bytes - (p - flash_base) >= count)
            return reinterpret_cast<std::uint8_t*>(flash) + (p - flash_base);
        if (p - boot_base < boot_bytes && boot_bytes - (p - boot_base) >= count) return &boot[p - boot_base];
        return nullptr;
    }
    std::uint32_t word(std::uint32_t address) {
        const std::uint8_t* b = bytes_at(address, 4);
        if (!b) throw std::out_of_range("no memory at " + hex(address));
        return b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t{b[3]} << 24;
    }

    std::uint32_t gpr(unsigned n) {
        std::uint32_t value = 0;
        if (n != 0) uc_reg_read(uc, UC_MIPS_REG_0 + static_cast<int>(n), &value);
        return value;
    }
    void set_gpr(unsigned n, std::uint32_t value) {
        if (n != 0) uc_reg_write(uc, UC_MIPS_REG_0 + static_cast<int>(n), &value);
    }
    void jump(std::uint32_t pc) {
        jumped_to = pc;
        uc_reg_write(uc, UC_MIPS_REG_PC, &pc);
    }

    // Where execution went after the instruction at pc_: the target of the jump it is the delay
    // slot of, or of the backend's last jump.
    std::uint32_t next_fetch() {
        if (!in_delay_slot()) return jumped_to;
        const std::uint32_t b = word(cpu.pc_ - 4), op = b >> 26;
        if (op == 0) return gpr((b >> 21) & 31);  // jr, jalr
        if (op == 2 || op == 3) return (cpu.pc_ & 0xF0000000) | (b & 0x03FFFFFF) << 2;
        return cpu.pc_ + (static_cast<std::uint32_t>(static_cast<std::int16_t>(b & 0xFFFF)) << 2);  // conditional
    }

    // The emulator maps kuseg one to one while its own Status.ERL is set, as the core does, and
    // through the fixed mapping otherwise, to 0x40000000 up, where it has no memory and drops the
    // access without a word: its ERL follows the modelled one, and the hooks raise the bus error.
    void sync_erl() {
        const std::uint32_t wanted = (emulator_status & ~ERL) | (cpu.cp0_.status & ERL);
        if (wanted == emulator_status) return;
        emulator_status = wanted;
        uc_reg_write(uc, UC_MIPS_REG_CP0_STATUS, &emulator_status);
    }

    // The core's memory map gives memory at this virtual address: not kuseg while ERL = 0 (the
    // fixed mapping puts it at 0x40000000 up, where this chip has nothing), nor the KiB above
    // boot flash, which the emulator's 4 KiB page of boot flash covers.
    bool mapped(std::uint32_t address) const {
        if (address < 0x80000000 && !(cpu.cp0_.status & ERL)) return false;
        return !beyond_boot_flash(physical(address));
    }

    // The instruction at pc_ is in the delay slot of the one that ran before it.
    bool in_delay_slot() {
        const std::uint32_t pc = cpu.pc_;
        return previous_pc == pc - 4 && bytes_at(pc - 4, 4) && is_branch(word(pc - 4));
    }

    void halt() {
        stopping = true;
        uc_emu_stop(uc);
    }
    void ended(const Stop& s) {
        if (s.reason == Stop::Reason::software_reset) {
            reset_pending = true;
        } else {
            cpu.stop_ = s;
            stopped = true;
        }
        halt();
    }
    // Brings the chip's clock to the instruction being executed; false once the run has ended.
    bool sync() {
        sync_at = cpu.executed_ + 256;
        try {
            chip.clock().advance_to(cpu.origin_ + cpu.executed_);
        } catch (const Stop& s) {
            // The clock stands where the run ended (the budget): so do the instructions.
            cpu.origin_ = chip.now() - cpu.executed_;
            ended(s);
        } catch (...) {
            error = std::current_exception();
            halt();
        }
        return !stopping;
    }

    std::uint32_t cp0_read(unsigned reg, unsigned sel) {
        Cp0& c = cpu.cp0_;
        switch (reg << 3 | sel) {
            case 8 << 3: return c.bad_vaddr;
            case 9 << 3: return chip.count_now();
            case 11 << 3: return chip.compare();
            case 12 << 3: return c.status;
            case 12 << 3 | 1: return c.intctl;
            case 13 << 3: return c.cause;
            case 14 << 3: return c.epc;
            case 15 << 3: return c.prid;
            case 15 << 3 | 1: return c.ebase;
            case 16 << 3: return c.config;
            case 16 << 3 | 1: return 0x80000000;  // Config1: no caches, no TLB, nothing optional
            case 16 << 3 | 2: return 0x80000000;
            case 16 << 3 | 3: return 0x00000020;  // Config3: vectored interrupts
            case 23 << 3: return c.debug_mode ? 0x40000000u : 0u;
            case 24 << 3: return c.depc;
            case 30 << 3: return c.error_epc;
            default: return 0;
        }
    }
    void cp0_write(unsigned reg, unsigned sel, std::uint32_t v) {
        Cp0& c = cpu.cp0_;
        switch (reg << 3 | sel) {
            case 9 << 3: chip.set_core_count(v); break;
            case 11 << 3: chip.set_compare(v); break;
            case 12 << 3:
                c.status = (c.status & ~(status_writable | status_clear_only)) | (v & status_writable) |
                           (c.status & v & status_clear_only);
                break;
            case 12 << 3 | 1: c.intctl = (c.intctl & ~intctl_writable) | (v & intctl_writable); break;
            case 13 << 3: c.cause = (c.cause & ~cause_writable) | (v & cause_writable); break;
            case 14 << 3: c.epc = v; break;
            case 15 << 3 | 1: c.ebase = 0x80000000 | (v & 0x3FFFF000); break;
            case 16 << 3: c.config = (c.config & ~7u) | (v & 7u); break;
            case 24 << 3: c.depc = v; break;
            case 30 << 3: c.error_epc = v; break;
            default: break;  // read-only or not implemented: the write is ignored
        }
    }
    // Executes a CP0 instruction; gives the address of the next instruction.
    std::uint32_t execute_cp0(std::uint32_t w, std::uint32_t address) {
        Cp0& c = cpu.cp0_;
        const unsigned rs = (w >> 21) & 31, rt = (w >> 16) & 31, rd = (w >> 11) & 31, sel = w & 7;
        if (rs == 0) {
            set_gpr(rt, cp0_read(rd, sel));
        } else if (rs == 4) {
            cp0_write(rd, sel, gpr(rt));
        } else if (rs == 0x0B) {
            set_gpr(rt, c.status);
            c.status = (w & 0x20) ? c.status | IE : c.status & ~IE;
        } else if ((w & 0x3F) == 0x18) {  // eret
            if (c.status & ERL) {
                c.status &= ~ERL;
                return c.error_epc;
            }
            c.status &= ~EXL;
            chip.exception_returned();
            return c.epc;
        } else {  // deret
            c.debug_mode = false;
            return c.depc;
        }
        return address + 4;
    }

    // A loop `while (Count < limit)`: mfc0 x, Count; sltu y, x, limit; bnez y, back; nop.
    // Gives the loop's limit register, or -1 if the words do not form that loop.
    int poll_limit(std::uint32_t address) {
        const std::uint32_t w0 = word(address), w1 = word(address + 4), w2 = word(address + 8), w3 = word(address + 12);
        const unsigned x = (w0 >> 16) & 31;
        const bool sltu = (w1 >> 26) == 0 && (w1 & 0x7FF) == 0x2B && ((w1 >> 21) & 31) == x;
        const unsigned y = (w1 >> 11) & 31, limit = (w1 >> 16) & 31;
        const bool back = w2 == (0x14000000u | y << 21 | 0xFFFDu);  // bne y, $0, address
        if (!sltu || !back || w3 != 0 || y == 0 || limit == x || limit == y) return -1;
        return static_cast<int>(limit);
    }

    void skip_poll(std::uint32_t address) {
        const int limit = poll_limit(address);
        const std::uint32_t now_count = chip.count_now(), target = gpr(static_cast<unsigned>(limit));
        if (now_count >= target) return;
        // The loop reads Count every 4 instructions; jump to the read that first sees the limit.
        const Cycles now = cpu.origin_ + cpu.executed_;
        const Cycles phase = (chip.count_at(now + 1) != now_count) ? 1 : 0;  // a tick one cycle ahead
        const Cycles needed = 2 * Cycles{target - now_count} - phase;
        const Cycles iterations = (needed + 3) / 4;
        cpu.origin_ += 4 * iterations;
        sync();
    }

    void on_special(std::uint32_t address, Kind kind) {
        if (!sync()) return;
        const std::uint32_t w = word(address);
        switch (kind) {
            case Kind::none: return;
            case Kind::idle:
                if (!cpu.skip_waits_) return;
                try {
                    chip.clock().advance_to(chip.clock().budget());
                    cpu.origin_ = chip.now() - cpu.executed_;
                    ended(Stop{Stop::Reason::idle, chip.now(), "the program idles in its endless loop"});
                } catch (const Stop& s) {
                    ended(s);
                }
                return;
            case Kind::cp0_after_branch:
                if (previous_pc == address - 4)
                    chip.fault("a CP0 instruction at " + hex(address) +
                               " in the delay slot of a conditional branch, which the chip backend does not run");
                jump(execute_cp0(w, address));
                sync_erl();
                return;
            case Kind::poll_count:
                if (cpu.skip_waits_) {
                    skip_poll(address);
                    if (stopping) return;
                }
                [[fallthrough]];
            case Kind::cp0:
                jump(execute_cp0(w, address));
                sync_erl();
                return;
            case Kind::jump_over_cp0: {
                std::uint32_t target;
                if (w >> 26 == 0) {  // jr, jalr
                    target = gpr((w >> 21) & 31);
                    if ((w & 0x3F) == 0x09) set_gpr((w >> 11) & 31, address + 8);
                } else {
                    target = ((address + 4) & 0xF0000000) | (w & 0x03FFFFFF) << 2;
                    if (w >> 26 == 3) set_gpr(31, address + 8);
                }
                // The delay slot is one more instruction.
                previous_pc = address;
                cpu.pc_ = address + 4;
                ++cpu.executed_;
                (void)execute_cp0(word(address + 4), address + 4);
                jump(target);
                sync_erl();
                return;
            }
        }
    }

    void scan(const ElfImage& image) {
        for (const auto& s : image.segments) {
            if (!s.executable) continue;
            for (std::uint32_t off = 0; off + 4 <= s.bytes.size(); off += 4) {
                const std::uint32_t address = s.virtual_address + off;
                const std::uint32_t w = word(address);
                Kind* k = kind_at(address);
                if (!k) continue;
                if (w == idle_loop && word(address + 4) == 0) *k = Kind::idle;
                if (!is_cp0(w)) continue;
                *k = Kind::cp0;
                if ((w >> 21) == (0x10u << 5) && ((w >> 11) & 31) == 9 && (w & 7) == 0 && poll_limit(address) >= 0)
                    *k = Kind::poll_count;
                if (off >= 4 && is_branch(word(address - 4))) {
                    const std::uint32_t b = word(address - 4);
                    const std::uint32_t op = b >> 26;
                    if (op == 2 || op == 3 || (op == 0 && ((b & 0x3F) == 8 || (b & 0x3F) == 9)))
                        *kind_at(address - 4) = Kind::jump_over_cp0;
                    else
                        *k = Kind::cp0_after_branch;  // words of constants may look like this, too
                }
            }
        }
    }
};

// Callbacks from the emulator: they never let a C++ exception through its C code.
struct CpuHooks {
    static void code(uc_engine*, std::uint64_t address64, std::uint32_t, void* user) {
        auto& e = *static_cast<Cpu::Engine*>(user);
        if (e.stopping) return;
        const auto address = static_cast<std::uint32_t>(address64);
        // The same address again is the instruction a stop left to run, resumed.
        if (address != e.cpu.pc_) {
            e.previous_pc = e.cpu.pc_;
            e.cpu.pc_ = address;
        }
        if (!e.mapped(address)) {
            e.exception_pending = 15;
            e.bad_fetch = address;
            e.has_bad_fetch = true;
            e.halt();
            return;
        }
        if (address == e.until) {
            // Checked here, not by the emulator: its stop address does not reach code it translated before.
            e.reached = true;
            e.halt();
            return;
        }
        if (address + 4 == e.until && is_branch(e.word(address))) {
            // The emulator runs a delay slot with its branch, even past a stop. A stop before the
            // slot is made here, with the branch counted as run; resuming runs it again.
            e.previous_pc = address;
            e.cpu.pc_ = address + 4;
            ++e.cpu.executed_;
            e.reached = true;
            e.halt();
            return;
        }
        ++e.cpu.executed_;
        const Kind* k = e.kind_at(address);
        if (k && *k != Kind::none) {
            try {
                e.on_special(address, *k);
            } catch (const Stop& s) {
                e.ended(s);
            } catch (...) {
                e.error = std::current_exception();
                e.halt();
            }
        } else if (e.cpu.executed_ >= e.sync_at && !e.in_delay_slot()) {
            e.sync();  // not in a delay slot: a stop there would not stop before it
        }
        if (e.stopping && !e.reset_pending) {
            // Stopped before this instruction ran: resume with it.
            --e.cpu.executed_;
            e.cpu.pc_ = address;
        }
    }

    static std::uint64_t read(uc_engine*, std::uint64_t offset, unsigned size, void* user) {
        auto& e = *static_cast<Cpu::Engine*>(user);
        if (e.stopping || !e.sync()) return 0;
        const std::uint32_t address = 0xA0000000 | (sfr_base + static_cast<std::uint32_t>(offset));
        try {
            if (size != 4) e.chip.fault(std::to_string(size) + "-byte read of " + e.chip.bus().name_of(address & ~3u) +
                                        ": the register layer reads whole words");
            return e.chip.cpu_read(address);
        } catch (const Stop& s) {
            e.ended(s);
        } catch (...) {
            e.error = std::current_exception();
            e.halt();
        }
        return 0;
    }

    static void write(uc_engine*, std::uint64_t offset, unsigned size, std::uint64_t value, void* user) {
        auto& e = *static_cast<Cpu::Engine*>(user);
        if (e.stopping || !e.sync()) return;
        const std::uint32_t address = 0xA0000000 | (sfr_base + static_cast<std::uint32_t>(offset));
        try {
            if (size != 4) e.chip.fault(std::to_string(size) + "-byte write to " + e.chip.bus().name_of(address & ~3u) +
                                        ": the register layer writes whole words");
            e.chip.cpu_write(address, static_cast<std::uint32_t>(value));
        } catch (const Stop& s) {
            e.ended(s);
        } catch (...) {
            e.error = std::current_exception();
            e.halt();
        }
    }

    static void interrupt(uc_engine*, std::uint32_t number, void* user) {
        auto& e = *static_cast<Cpu::Engine*>(user);
        if (e.stopping) return;
        e.exception_pending = static_cast<int>(number);
        e.halt();
    }

    // A load or store where the core's map has no memory: a bus error, taken after the access
    // (the emulator has dropped a store to kuseg; a load gave what its page holds, which the
    // handler never uses).
    static void refused_access(uc_engine*, uc_mem_type, std::uint64_t address, int, std::int64_t, void* user) {
        auto& e = *static_cast<Cpu::Engine*>(user);
        if (e.stopping || e.mapped(static_cast<std::uint32_t>(address))) return;
        e.exception_pending = 28;
        e.halt();
    }

    static bool invalid(uc_engine*, uc_mem_type type, std::uint64_t address, int, std::int64_t, void* user) {
        auto& e = *static_cast<Cpu::Engine*>(user);
        if (e.stopping) return false;
        const bool fetch = type == UC_MEM_FETCH_UNMAPPED || type == UC_MEM_FETCH_PROT;
        e.exception_pending = fetch ? 15 : 28;
        e.bad_fetch = static_cast<std::uint32_t>(address);
        e.has_bad_fetch = fetch;
        e.halt();
        return false;
    }
};


Cpu::Cpu(Chip& chip, const ElfImage& image) : chip_(chip), image_(image), engine_(std::make_unique<Engine>(*this, chip)) {
    Engine& e = *engine_;
    Flash& flash = chip.get<Flash>();
    e.flash = flash.memory();
    e.flash_bytes = flash.size();
    e.ram.assign(chip.part().ram_bytes, 0);
    fill_power_on_pattern(e.ram);
    e.boot.assign(boot_mapped, 0xFF);
    e.kinds.assign(e.flash_bytes / 4 + boot_bytes / 4, Kind::none);

    // The image, as a programmer writes it: every loadable segment at its physical address.
    for (const auto& s : image.segments) {
        std::uint8_t* to = e.bytes_at(s.physical, static_cast<std::uint32_t>(s.bytes.size()));
        if (!to || physical(s.physical) < flash_base)
            throw std::runtime_error("the chip image has a segment at " + hex(s.physical) + " outside this part's flash");
        std::memcpy(to, s.bytes.data(), s.bytes.size());
    }
    e.scan(image);

    check(uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_LITTLE_ENDIAN), &e.uc), "open");
    check(uc_ctl_set_cpu_model(e.uc, UC_CPU_MIPS32_4KEM), "CPU model");
    // No code runs from RAM: the bus matrix gives it no program partition after reset.
    check(uc_mem_map_ptr(e.uc, ram_base, e.ram.size(), UC_PROT_READ | UC_PROT_WRITE, e.ram.data()), "RAM");
    check(uc_mem_map_ptr(e.uc, flash_base, e.flash_bytes, UC_PROT_READ | UC_PROT_EXEC, e.flash), "program flash");
    check(uc_mem_map_ptr(e.uc, boot_base, boot_mapped, UC_PROT_READ | UC_PROT_EXEC, e.boot.data()), "boot flash");
    check(uc_mmio_map(e.uc, sfr_base, SfrBus::window_size, CpuHooks::read, &e, CpuHooks::write, &e), "SFR window");
    uc_reg_read(e.uc, UC_MIPS_REG_CP0_STATUS, &e.emulator_status);
    uc_hook hook;
    check(uc_hook_add(e.uc, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(CpuHooks::code), &e, 1, 0), "code hook");
    check(uc_hook_add(e.uc, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(CpuHooks::interrupt), &e, 1, 0), "exception hook");
    check(uc_hook_add(e.uc, &hook, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(CpuHooks::invalid), &e, 1, 0), "bus hook");
    // These hooks see virtual addresses: all of kuseg, and the KiB above boot flash in KSEG0 and
    // KSEG1 (a store there meets read-only memory).
    check(uc_hook_add(e.uc, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(CpuHooks::refused_access), &e,
                      0x00000000, 0x7FFFFFFF),
          "kuseg hook");
    for (std::uint32_t segment : {0x80000000u, 0xA0000000u}) {
        const std::uint64_t first = segment + boot_base + boot_bytes, last = segment + boot_base + boot_mapped - 1;
        check(uc_hook_add(e.uc, &hook, UC_HOOK_MEM_READ, reinterpret_cast<void*>(CpuHooks::refused_access), &e, first, last),
              "boot flash hook");
    }

    // Firmware RAM is the chip's memory too: the flash controller reads row programs from it.
    chip.map_memory(ram_base, ram_base + chip.part().ram_bytes - 1, [this](std::uint32_t address) { return read_word(address); });
    // The CPU's instructions carry the time; an SFR access is one of them.
    chip.set_access_cycles(0);
    // Power-on values the start-up must not rely on.
    chip.set_core_count(0x7FFFFF00);
    chip.set_compare(0);
    cp0_.epc = cp0_.error_epc = cp0_.depc = cp0_.bad_vaddr = 0xDEADBEEF;
    origin_ = chip.now();
    cp0_.prid = 0x00018765;
    cp0_.config = 0x80400582;  // M, UDI (CorExtend present), fixed mapping, K0 uncached
    reset_core(cp0_, BEV | ERL);
    pc_ = reset_vector;
    e.sync_erl();
}

Cpu::~Cpu() {
    if (engine_->uc) uc_close(engine_->uc);
}

std::uint32_t Cpu::reg(int number) const { return engine_->gpr(static_cast<unsigned>(number) & 31); }

std::uint32_t Cpu::read_word(std::uint32_t address) const { return engine_->word(address); }

void Cpu::write_word(std::uint32_t address, std::uint32_t value) {
    std::uint8_t* b = engine_->bytes_at(address, 4);
    if (!b || physical(address) >= engine_->ram.size()) throw std::out_of_range("no RAM at " + hex(address));
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void Cpu::nmi() {
    // Taken before the instruction at pc_; in a delay slot, the return goes to its branch.
    cp0_.error_epc = engine_->in_delay_slot() ? pc_ - 4 : pc_;
    cp0_.status = (cp0_.status & ~SR) | BEV | ERL | NMI;
    chip_.nmi_taken(cp0_.error_epc);
    pc_ = reset_vector;
    engine_->previous_pc = 0;
}

Stop Cpu::run() {
    run_to(0xFFFFFFFF);
    return stop_;
}

bool Cpu::run_to(std::uint32_t until) {
    Engine& e = *engine_;
    e.stopped = false;
    e.until = until;
    if (pc_ == until) return true;
    if (e.in_delay_slot()) {
        // The emulator cannot resume inside a delay slot (it would fall through after it): it
        // resumes at the branch, which runs again to the same effect.
        pc_ -= 4;
        --executed_;
        e.previous_pc = 0;
    }
    for (;;) {
        e.sync_erl();
        e.stopping = e.reset_pending = e.reached = false;
        e.exception_pending = -1;
        e.has_bad_fetch = false;
        e.sync_at = executed_;
        std::uint32_t pc = pc_;
        check(uc_reg_write(e.uc, UC_MIPS_REG_PC, &pc), "PC");
        const uc_err err = uc_emu_start(e.uc, pc_, 0xFFFFFFFF, 0, 0);
        if (e.error) std::rethrow_exception(std::exchange(e.error, nullptr));
        if (e.reset_pending) {
            // The software reset: the chip's registers, then the core, as from the reset pin.
            chip_.reset();
            reset_core(cp0_, BEV | ERL | SR);
            pc_ = reset_vector;
            e.previous_pc = 0;
            if (pc_ == until) return true;
            continue;
        }
        if (e.exception_pending >= 0) {
            const int number = e.exception_pending;
            unsigned code = 0;
            if (number == emulator_debug_breakpoint) code = code_debug;
            for (const auto& c : exception_codes)
                if (c.emulator == number) code = c.code;
            if (code == 0) {
                stop_ = Stop{Stop::Reason::fault, chip_.now(), "the emulator raised exception " + std::to_string(number) + " at " + hex(pc_)};
                e.stopped = true;
                return false;
            }
            if (code == code_debug) {
                cp0_.depc = pc_;
                cp0_.debug_mode = true;
                pc_ = 0xBFC00480;
                e.previous_pc = 0;
                if (pc_ == until) return true;
                continue;
            }
            // A fetch that failed is at the address fetched, which the code hook never saw: the
            // jump to it has run, with its delay slot. An address error that no load or store at
            // pc_ explains is the fetch from a misaligned jump target.
            if (code == 4 || code == 5) {  // only address errors set BadVAddr
                const std::uint32_t w = e.has_bad_fetch ? 0 : e.word(pc_), op = w >> 26;
                if ((op >= 0x20 && op <= 0x2E) || (op >= 0x30 && op <= 0x3E)) {
                    cp0_.bad_vaddr = e.gpr((w >> 21) & 31) + static_cast<std::uint32_t>(static_cast<std::int16_t>(w & 0xFFFF));
                } else {
                    e.bad_fetch = cp0_.bad_vaddr = e.next_fetch();
                    e.has_bad_fetch = true;
                }
            }
            if (e.has_bad_fetch) {
                pc_ = e.bad_fetch;
                e.previous_pc = 0;
            }
            const bool in_delay_slot = e.in_delay_slot();
            if (!(cp0_.status & EXL)) {
                cp0_.epc = in_delay_slot ? pc_ - 4 : pc_;
                cp0_.cause = in_delay_slot ? cp0_.cause | cause_bd : cp0_.cause & ~cause_bd;
            }
            cp0_.cause = (cp0_.cause & ~0x7Cu) | code << 2;
            cp0_.status |= EXL;
            chip_.exception_taken(code, cp0_.epc, cp0_.bad_vaddr);
            pc_ = (cp0_.status & BEV) ? 0xBFC00380 : (cp0_.ebase & 0xFFFFF000) + 0x180;
            e.previous_pc = 0;
            if (pc_ == until) return true;
            continue;
        }
        if (e.stopped) return false;
        if (e.reached) return true;
        if (err != UC_ERR_OK) {
            stop_ = Stop{Stop::Reason::fault, chip_.now(), std::string("emulator: ") + uc_strerror(err) + " at " + hex(pc_)};
            e.stopped = true;
            return false;
        }
        check(uc_reg_read(e.uc, UC_MIPS_REG_PC, &pc), "PC");
        pc_ = pc;
    }
}

}  // namespace sim
