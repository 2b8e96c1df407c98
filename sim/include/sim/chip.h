// The simulated PIC32MX: virtual clock, SFR bus, pins, ports, core timer and system registers.
// Peripheral models of later modules attach to it; the firmware's register layer reaches the
// current chip through the host backend.
#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "sim/pins.h"
#include "sim/registers.h"
#include "sim/time.h"

namespace sim {

enum class Part { PIC32MX150F128D, PIC32MX150F128B, PIC32MX220F032B };

struct PartInfo {
    Part part;
    const char* name;
    int package_pins;           // 28 or 44
    std::uint32_t flash_bytes;  // program flash
    std::uint32_t ram_bytes;
    std::uint16_t implemented[3];  // pins of ports A, B, C
    std::uint16_t analog[3];       // pins with an analog function (ANSEL bits, set at reset)
};
const PartInfo& info(Part part);
Part part_named(const std::string& name);

// A model of an on-chip peripheral. Its registers live in blocks that the chip maps.
class Peripheral {
public:
    virtual ~Peripheral() = default;
    virtual void reset() {}
};

// A restart of the program: the core entered the reset vector. A software reset is the cause
// unless an exception preceded it (its handler resets the chip); an NMI enters the vector too.
struct Restart {
    enum class Cause { software_reset, exception, nmi };
    Cycles at;
    Cause cause;
    unsigned exc_code = 0;                 // exception: Cause.ExcCode
    std::uint32_t epc = 0, bad_vaddr = 0;  // exception: EPC and BadVAddr; NMI: ErrorEPC in epc
};

class Chip;
// Attaches the on-chip peripheral models (sim/src/peripherals.cpp); the chip calls it once.
void attach_peripherals(Chip& chip);

class Chip {
public:
    Chip(Part part, std::uint32_t crystal_hz);
    ~Chip();
    Chip(const Chip&) = delete;
    Chip& operator=(const Chip&) = delete;

    // The chip that the firmware's register accesses reach.
    static Chip& current() {
        if (!current_) no_current_chip();
        return *current_;
    }
    static bool has_current() { return current_ != nullptr; }

    const PartInfo& part() const { return *part_; }
    std::uint32_t crystal_hz() const { return crystal_hz_; }
    Scheduler& clock() { return clock_; }
    Cycles now() const { return clock_.now(); }
    Cycles cycles(double seconds) const;
    double seconds(Cycles cycles) const;
    SfrBus& bus() { return bus_; }
    Pins& pins() { return pins_; }

    // A register block at its base address, owned by the chip and mapped on the bus.
    RegisterBlock& block(const std::string& name, std::uint32_t base, const std::vector<RegisterSpec>& specs);
    template <class Model, class... Args>
    Model& add(Args&&... args) {
        auto model = std::make_unique<Model>(*this, std::forward<Args>(args)...);
        Model& ref = *model;
        peripherals_.push_back(std::move(model));
        return ref;
    }
    // The n-th model of a type, in the order they were attached (get<Uart>(2) is UART2's model
    // when UART1's was attached first).
    template <class Model>
    Model& get(int n = 1) {
        for (auto& p : peripherals_)
            if (auto* m = dynamic_cast<Model*>(p.get()); m && --n == 0) return *m;
        fault("no such peripheral model on this chip");
    }

    // Reads of memory outside the SFR window (program flash, boot flash, RAM) by models that own it.
    using MemoryReader = std::function<std::uint32_t(std::uint32_t address)>;
    void map_memory(std::uint32_t first, std::uint32_t last, MemoryReader reader);
    // A word of mapped memory with no cost and no side effect; false where no model maps one.
    bool memory_word(std::uint32_t address, std::uint32_t* value) const;
    // The bus address of a firmware object in simulated RAM (for models that read RAM as a bus
    // master, such as the flash controller). Unset, asking for one is a fault.
    std::function<std::uint32_t(const void* object)> physical_address_of;

    // CPU side, called by the register layer's host backend.
    std::uint32_t cpu_read(std::uint32_t address);
    void cpu_write(std::uint32_t address, std::uint32_t value);
    std::uint32_t cpu_read_memory(std::uint32_t address);
    std::uint32_t core_count();
    void set_core_count(std::uint32_t value);
    void spin_while_count_below(std::uint32_t ticks);
    [[noreturn]] void idle_forever();
    void cpu_cycles(Cycles n) { clock_.advance(n); }

    // Every SFR or CP0 access costs this many cycles of virtual time.
    void set_access_cycles(Cycles n) { access_cycles_ = n; }
    Cycles access_cycles() const { return access_cycles_; }

    // SFR writes the CPU has made so far, this one included while a write hook runs. A model
    // whose hardware demands that one write follow another with nothing between (an unlock
    // sequence) compares these numbers.
    std::uint64_t cpu_writes() const { return cpu_writes_; }

    // For tests: called after every CPU access to an SFR or to memory, with what it carried.
    struct Access {
        enum class Kind { read, write, memory_read } kind;
        std::uint32_t address;
        std::uint32_t value;
        Cycles at;
    };
    std::function<void(const Access&)> on_access;

    [[noreturn]] void fault(const std::string& message);

    // A register's value as the model holds it, with no cost and no side effect (for tests).
    std::uint32_t peek(std::uint32_t address) const;

    // Core timer (CP0 Count) without the cost of a CPU access, for tests and models.
    std::uint32_t count_now() const;
    std::uint32_t count_at(Cycles at) const;  // what Count reads at a later cycle
    std::uint32_t compare() const { return compare_; }
    void set_compare(std::uint32_t value) { compare_ = value; }

    // A software reset: every register and on-chip model back to its reset state, the pins with
    // them; RCON keeps its flags and adds SWR. Memory, the core timer and the board around the
    // chip keep their state.
    void reset();

    // The restarts of the run, in order. The read of RSWRST that resets the chip records one; an
    // exception taken before it (and not returned from) is its cause. The chip backend reports
    // the exceptions it vectors and the NMIs it takes.
    const std::vector<Restart>& restarts() const { return restarts_; }
    void exception_taken(unsigned exc_code, std::uint32_t epc, std::uint32_t bad_vaddr);
    void exception_returned() { exception_ = {}; }
    void nmi_taken(std::uint32_t error_epc);
    // A "restart" line per restart, then "restarts <count>".
    void report_restarts(std::ostream& out) const;

    // Interrupt flag registers, set by models and only polled by firmware.
    Register& ifs(int n) { return *ifs_[n]; }

private:
    [[noreturn]] static void no_current_chip();
    [[noreturn]] void unimplemented(std::uint32_t address);
    [[noreturn]] void unimplemented_write(std::uint32_t address, std::uint32_t value);
    [[gnu::noinline]] void report_access(Access::Kind kind, std::uint32_t address, std::uint32_t value);
    static inline Chip* current_ = nullptr;

    void build_ports();
    void build_system();
    void build_interrupts();

    const PartInfo* part_;
    std::uint32_t crystal_hz_;
    Scheduler clock_;
    SfrBus bus_;
    Pins pins_;
    std::vector<std::unique_ptr<RegisterBlock>> blocks_;
    std::vector<std::unique_ptr<Peripheral>> peripherals_;
    struct MemoryRange {
        std::uint32_t first, last;
        MemoryReader reader;
    };
    std::vector<MemoryRange> memory_;
    Cycles access_cycles_ = 4;
    std::uint64_t cpu_writes_ = 0;
    std::uint32_t count_base_ = 0;
    Cycles count_origin_ = 0;
    std::uint32_t compare_ = 0xFFFFFFFF;
    int unlock_stage_ = 0;  // progress of the SYSKEY unlock sequence
    Register* rcon_ = nullptr;
    std::vector<Restart> restarts_;
    Restart exception_{};  // the exception in progress (cause exception), or none
    std::vector<std::function<void()>> publish_ports_;
    Register* ifs_[2] = {};
};

}  // namespace sim
