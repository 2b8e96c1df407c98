// The simulated chip: parts, the CPU's access path, ports, core timer and system registers.
#include "sim/chip.h"

#include <cstdio>
#include <ostream>
#include <stdexcept>

namespace sim {

namespace {

// Models the chip as named register blocks on one bus, driven by a shared clock. The constructor
// tells the pins which bits exist, builds the port, system and interrupt blocks, and then attaches
// the peripherals. A CPU access first advances the clock and then goes through the bus to a
// register, whose hooks carry side effects such as driving pins or requesting a reset. Count is
// computed from the clock on demand instead of being ticked. Conditions that end a run leave as a
// thrown Stop, and the caller decides what follows; after a software reset it calls reset().
constexpr PartInfo parts[] = {
    {Part::PIC32MX150F128D, "PIC32MX150F128D", 44, 128 * 1024, 32 * 1024, {0x079F, 0xFFFF, 0x03FF}, {0x0003, 0xF00F, 0x0007}},
    {Part::PIC32MX150F128B, "PIC32MX150F128B", 28, 128 * 1024, 32 * 1024, {0x001F, 0xFFFF, 0x0000}, {0x0003, 0xF00F, 0x0000}},
    // RB6 and RB12 are the USB supply pins on this part, not port pins.
    {Part::PIC32MX220F032B, "PIC32MX220F032B", 28, 32 * 1024, 8 * 1024, {0x001F, 0xEFBF, 0x0000}, {0x0003, 0xE00F, 0x0000}},
};

// RCON flags: power-on, brown-out, software reset.
constexpr std::uint32_t rcon_por = 1u << 0, rcon_bor = 1u << 1, rcon_swr = 1u << 6;

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}
}  // namespace

const PartInfo& info(Part part) {
    for (const auto& p : parts)
        if (p.part == part) return p;
    throw std::invalid_argument("unknown part");
}

Part part_named(const std::string& name) {
    for (const auto& p : parts)
        if (name == p.name) return p.part;
    throw std::invalid_argument("unknown part " + name);
}

Chip::Chip(Part part, std::uint32_t crystal_hz) : part_(&info(part)), crystal_hz_(crystal_hz), pins_(clock_) {
    for (int port = 0; port < Pins::ports; ++port) pins_.set_implemented(port, part_->implemented[port]);
    pins_.set_oscillator_pins(0, 0x000C);  // OSC1/OSC2 on RA2/RA3: the primary crystal in every image
    build_ports();
    build_system();
    build_interrupts();
    attach_peripherals(*this);
    // Set last, because a constructor that throws runs no destructor, and an earlier assignment
    // could leave current_ pointing at a dead object. The newest chip wins.
    current_ = this;
}

Chip::~Chip() {
    // Destroying an older chip must not detach a newer one that has since become current.
    if (current_ == this) current_ = nullptr;
}

void Chip::no_current_chip() {
    std::fprintf(stderr, "firmware touched the hardware with no simulated chip\n");
    std::abort();
}

// Adding 0.5 before truncation rounds to the nearest cycle: at 8 MHz, 0.1 us is 0.8 cycles and
// gives 1, not 0.
Cycles Chip::cycles(double seconds) const { return static_cast<Cycles>(seconds * crystal_hz_ + 0.5); }
double Chip::seconds(Cycles cycles) const { return static_cast<double>(cycles) / crystal_hz_; }

// The bus keeps referring to the block after this returns, so blocks_ owns it through a pointer:
// its address stays the same when the vector grows.
RegisterBlock& Chip::block(const std::string& name, std::uint32_t base, const std::vector<RegisterSpec>& specs) {
    auto block = std::make_unique<RegisterBlock>(name, base);
    for (const auto& spec : specs) block->add(spec);
    bus_.map(*block);
    blocks_.push_back(std::move(block));
    return *blocks_.back();
}

void Chip::map_memory(std::uint32_t first, std::uint32_t last, MemoryReader reader) {
    memory_.push_back({first, last, std::move(reader)});
}

// Both ends of a range are inclusive, and the first mapped range that matches wins. On false,
// *value is left untouched. Unlike cpu_read_memory, this costs no time, reports no access and does
// not check alignment.
bool Chip::memory_word(std::uint32_t address, std::uint32_t* value) const {
    for (const auto& range : memory_)
        if (address >= range.first && address <= range.last) {
            *value = range.reader(address);
            return true;
        }
    return false;
}

// RCON is saved before the blocks are reset and written back afterwards: 0x03 from power-on
// becomes 0x43, while flags the firmware had cleared to 0 give 0x40. The ports are published after
// the register reset so that the pins see the reset values. restarts_ is kept, since it is the
// history of the whole run.
void Chip::reset() {
    // Only a power-on clears RCON's flags (software clears them too); this reset adds its own.
    const std::uint32_t rcon = rcon_->value();
    for (auto& block : blocks_) block->reset_all();
    rcon_->hw_write(rcon | rcon_swr);
    // Without this, a later deliberate software reset would be blamed on the old exception.
    exception_ = {};
    for (auto& model : peripherals_) model->reset();
    for (auto& publish : publish_ports_) publish();
    unlock_stage_ = 0;
}

// Only remembers the exception. It enters restarts_ when a read of RSWRST then triggers the
// software reset.
void Chip::exception_taken(unsigned exc_code, std::uint32_t epc, std::uint32_t bad_vaddr) {
    if (exception_.cause == Restart::Cause::exception) return;  // one inside the handler: the first one is the cause
    exception_ = {now(), Restart::Cause::exception, exc_code, epc, bad_vaddr};
}

// Recorded at once, unlike an exception. The ErrorEPC value travels in the epc field, and the
// report prints it as errorepc.
void Chip::nmi_taken(std::uint32_t error_epc) { restarts_.push_back({now(), Restart::Cause::nmi, 0, error_epc, 0}); }

void Chip::report_restarts(std::ostream& out) const {
    // The MIPS names of the exception codes the core raises.
    static constexpr const char* names[32] = {"Int", "Mod", "TLBL", "TLBS", "AdEL", "AdES", "IBE", "DBE",
                                              "Sys", "Bp",  "RI",   "CpU",  "Ov",   "Tr"};
    for (const Restart& r : restarts_) {
        char line[160];
        const int head = std::snprintf(line, sizeof line, "restart %llu %.9f ", static_cast<unsigned long long>(r.at), seconds(r.at));
        char* rest = line + head;
        // The second part continues in the same buffer, so its limit is what the first left over:
        // a 28-character head leaves 132 of the 160 bytes.
        const std::size_t room = sizeof line - static_cast<std::size_t>(head);
        switch (r.cause) {
            case Restart::Cause::software_reset: std::snprintf(rest, room, "software-reset\n"); break;
            case Restart::Cause::exception:
                // The table names codes 0 to 13; the remaining entries are null and print as "-",
                // as does a code of 32 or more.
                std::snprintf(rest, room, "exception %u %s epc 0x%08X badvaddr 0x%08X\n", r.exc_code,
                              r.exc_code < 32 && names[r.exc_code] ? names[r.exc_code] : "-", r.epc, r.bad_vaddr);
                break;
            case Restart::Cause::nmi: std::snprintf(rest, room, "nmi errorepc 0x%08X\n", r.epc); break;
        }
        out << line;
    }
    out << "restarts " << restarts_.size() << "\n";
}

void Chip::fault(const std::string& message) { throw Stop{Stop::Reason::fault, clock_.now(), message}; }

// The CPU's access path keeps its message building and test hook in functions of their own, so
// that the path itself needs no stack objects (which the sanitized build guards on every call).
std::uint32_t Chip::cpu_read(std::uint32_t address) {
    // Time moves before the register is read, so peripheral events due by then have already
    // changed what the read returns.
    clock_.advance(access_cycles_);
    const SfrBus::Slot* slot = bus_.slot(address);
    // This throws, so the code below can rely on slot and its register being present.
    if (!slot || !slot->reg) unimplemented(address);
    const std::uint32_t value = SfrBus::read(*slot);
    // Reported after the read has taken effect; a read hook that throws, as RSWRST's can, leaves
    // no report.
    if (on_access) report_access(Access::Kind::read, address, value);
    return value;
}

void Chip::cpu_write(std::uint32_t address, std::uint32_t value) {
    clock_.advance(access_cycles_);
    // Counted before the lookup, so a write to an unimplemented address is included.
    ++cpu_writes_;
    const SfrBus::Slot* slot = bus_.slot(address);
    if (!slot || !slot->reg) unimplemented_write(address, value);
    SfrBus::write(*slot, value);
    // The report carries the value the CPU wrote, which may differ from what the register holds
    // once its hook has run.
    if (on_access) report_access(Access::Kind::write, address, value);
}

void Chip::unimplemented(std::uint32_t address) {
    fault("read of " + hex(address) + ", which this chip does not implement");
}

void Chip::unimplemented_write(std::uint32_t address, std::uint32_t value) {
    fault("write of " + hex(value) + " to " + hex(address) + ", which this chip does not implement");
}

void Chip::report_access(Access::Kind kind, std::uint32_t address, std::uint32_t value) {
    on_access({kind, address, value, clock_.now()});
}

std::uint32_t Chip::cpu_read_memory(std::uint32_t address) {
    clock_.advance(access_cycles_);
    if (address & 3) fault("unaligned word read at " + hex(address) + " (address error: the chip resets)");
    for (auto& range : memory_)
        if (address >= range.first && address <= range.last) {
            const std::uint32_t value = range.reader(address);
            if (on_access) on_access({Access::Kind::memory_read, address, value, clock_.now()});
            return value;
        }
    fault("read of memory at " + hex(address) + ", which no model provides");
}

// For inspection without disturbing the run: the clock stands still and on_access is not called.
// An address that reaches a register through a nonzero alias is refused like one with no register.
std::uint32_t Chip::peek(std::uint32_t address) const {
    unsigned alias = 0;
    Register* reg = bus_.find(address, &alias);
    if (!reg || alias != 0) throw std::invalid_argument("peek at " + hex(address) + ": no register there");
    return reg->value();
}

std::uint32_t Chip::count_now() const { return count_at(clock_.now()); }

// Count advances once every two cycles and wraps at 32 bits. With base 100 set at cycle 1000,
// cycle 1007 gives 100 + 7/2 = 103. The given cycle must not precede count_origin_.
std::uint32_t Chip::count_at(Cycles at) const {
    return count_base_ + static_cast<std::uint32_t>((at - count_origin_) / 2);
}

std::uint32_t Chip::core_count() {
    clock_.advance(access_cycles_);
    return count_now();
}

void Chip::set_core_count(std::uint32_t value) {
    clock_.advance(access_cycles_);
    count_base_ = value;
    // Taken after the access time has passed, so the first tick after a write comes two full
    // cycles later.
    count_origin_ = clock_.now();
}

void Chip::spin_while_count_below(std::uint32_t ticks) {
    const std::uint32_t count = core_count();
    // A plain unsigned comparison: a limit at or below the present Count returns at once and does
    // not wait for a wrap.
    if (count >= ticks) return;
    // Jump straight to the cycle at which Count reaches `ticks`; events due on the way still run
    // in order, so peripherals finish their work as they would while the CPU polls.
    const Cycles elapsed = clock_.now() - count_origin_;
    // Clearing the low bit of elapsed measures from the last tick. With origin 1000, base 0 and
    // now 1007, Count is 3; waiting for 10 goes to 1000 + 6 + 14 = 1020, where Count first reads
    // 10. Using 7 would arrive a cycle late.
    clock_.advance_to(count_origin_ + (elapsed & ~Cycles{1}) + 2 * Cycles{ticks - count});
}

void Chip::idle_forever() {
    clock_.advance_to(clock_.budget());
    throw Stop{Stop::Reason::idle, clock_.now(), "the program idles in its endless loop"};
}

void Chip::build_ports() {
    for (int port = 0; port < Pins::ports; ++port) {
        const std::uint16_t pins = part_->implemented[port];
        if (!pins) continue;  // port C exists only on the 44-pin part
        const std::string p(1, static_cast<char>('A' + port));
        const std::uint32_t base = 0xBF886000 + 0x100 * static_cast<std::uint32_t>(port);
        RegisterBlock& regs = block("PORT" + p, base,
                                    {
                                        {"ANSEL", 0x00, part_->analog[port], part_->analog[port]},
                                        {"TRIS", 0x10, pins, pins},
                                        {"PORT", 0x20, 0, pins},
                                        {"LAT", 0x30, 0, pins},
                                        {"ODC", 0x40, 0, pins},
                                        {"CNPU", 0x50, 0, pins},
                                        {"CNPD", 0x60, 0, pins},
                                        {"CNCON", 0x70, 0, 0x2000 | 0x8000},
                                        {"CNEN", 0x80, 0, pins},
                                        {"CNSTAT", 0x90, 0, 0},
                                    });
        // The indexes below follow the order of the list above, so a register inserted there
        // shifts them.
        auto& r = regs.registers();
        Register* ansel = r[0].get();
        Register* tris = r[1].get();
        Register* portr = r[2].get();
        Register* lat = r[3].get();
        Register* odc = r[4].get();
        Register* cnpu = r[5].get();
        Register* cnpd = r[6].get();
        // Ignores its arguments and rereads all six registers, so the pins get a complete state
        // whichever one changed. It captures this and raw register pointers, so it is valid only
        // while this chip and its blocks stay in place.
        auto publish = [this, port, ansel, tris, lat, odc, cnpu, cnpd](std::uint32_t, std::uint32_t) {
            Pins::PortState s;
            s.ansel = static_cast<std::uint16_t>(ansel->value());
            s.tris = static_cast<std::uint16_t>(tris->value());
            s.lat = static_cast<std::uint16_t>(lat->value());
            s.odc = static_cast<std::uint16_t>(odc->value());
            s.cnpu = static_cast<std::uint16_t>(cnpu->value());
            s.cnpd = static_cast<std::uint16_t>(cnpd->value());
            pins_.update_port(port, s);
        };
        for (Register* reg : {ansel, tris, lat, odc, cnpu, cnpd}) reg->on_write = publish;
        // PORTx reads the pins; writing it writes the latch.
        portr->on_read = [this, port](std::uint32_t) { return std::uint32_t{pins_.read_port(port)}; };
        // hw_write does not run the latch's own on_write, so the pins have to be told here.
        portr->on_write = [lat, publish](std::uint32_t, std::uint32_t value) {
            lat->hw_write(value);
            publish(0, 0);
        };
        publish(0, 0);
        // Kept so that reset() can push each port's state again.
        publish_ports_.push_back([publish] { publish(0, 0); });
    }
}

void Chip::build_system() {
    // SYSKEY: 0xAA996655 then 0x556699AA unlocks the reset register; any other value locks it.
    RegisterBlock& key = block("SYSKEY", 0xBF80F230, {{"SYSKEY", 0x00, 0, 0xFFFFFFFF, 0, false}});
    // The two keys must be consecutive SYSKEY writes. Repeating the second key at stage 2 locks
    // again, and the first key takes any stage back to 1.
    key.registers()[0]->on_write = [this](std::uint32_t, std::uint32_t value) {
        if (value == 0xAA996655)
            unlock_stage_ = 1;
        else if (value == 0x556699AA && unlock_stage_ == 1)
            unlock_stage_ = 2;
        else
            unlock_stage_ = 0;
    };
    block("OSCCON", 0xBF80F000, {{"OSCCON", 0x00, 0x00000220, 0}});
    block("CFGCON", 0xBF80F200, {{"CFGCON", 0x00, 0x00000008, 0x00003009}});
    rcon_ = block("RCON", 0xBF80F600, {{"RCON", 0x00, rcon_por | rcon_bor, 0x000003DF, 0x000003DF}}).registers()[0].get();
    RegisterBlock& rst = block("RSWRST", 0xBF80F610, {{"RSWRST", 0x00, 0, 0x1}});
    Register* swrst = rst.registers()[0].get();
    // The hook runs once the new value is in the register, hence the old one is put back.
    swrst->on_write = [this, swrst](std::uint32_t old_value, std::uint32_t) {
        if (unlock_stage_ != 2) swrst->hw_write(old_value);  // locked: the write has no effect
    };
    // Writing the bit only arms the reset; the read that follows performs it. After a locked write
    // the bit is still 0 and the read simply returns.
    swrst->on_read = [this](std::uint32_t value) -> std::uint32_t {
        if (value & 1u) {
            // An exception still on record is taken as the cause, but the restart is stamped with
            // the time of the reset, not of the exception.
            Restart r = exception_.cause == Restart::Cause::exception ? exception_ : Restart{};
            r.at = clock_.now();
            restarts_.push_back(r);
            throw Stop{Stop::Reason::software_reset, clock_.now(), "software reset"};
        }
        return value;
    };
}

void Chip::build_interrupts() {
    RegisterBlock& regs = block("INT", 0xBF881000,
                                {
                                    {"INTCON", 0x00, 0, 0x0001101F},
                                    {"IFS0", 0x30, 0},
                                    {"IFS1", 0x40, 0},
                                    {"IEC0", 0x60, 0},
                                    {"IEC1", 0x70, 0},
                                });
    // Indexes 1 and 2, because INTCON comes first in the list.
    ifs_[0] = regs.registers()[1].get();
    ifs_[1] = regs.registers()[2].get();
}

}  // namespace sim
