// The chip backend: a chip image (ELF) executed instruction by instruction on an emulated MIPS32
// core (Unicorn, CPU model 4KEm, the nearest to the M4K), against the same chip model that the host
// backend drives. RAM, program flash and boot flash are memory of the emulator (program flash is
// the flash controller's own array), the SFR window is the chip's register bus, and CP0 is modelled
// here so that Count and the exception state are deterministic.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip.h"

namespace sim {

// The loadable contents and the symbols of a chip image.
struct ElfImage {
    struct Segment {
        std::uint32_t physical;
        std::uint32_t virtual_address;
        std::vector<std::uint8_t> bytes;  // what the file holds for it
        bool executable;
    };
    std::vector<Segment> segments;
    std::map<std::string, std::uint32_t> symbols;
    std::uint32_t entry = 0;
    // The image's name and processor from the note the image build puts in; empty without one.
    std::string name, processor;

    static ElfImage read(const std::string& path);
    std::uint32_t symbol(const std::string& name) const;  // throws when the image has none
};

// The CP0 registers the images use.
struct Cp0 {
    std::uint32_t status, cause, epc, error_epc, depc, bad_vaddr, ebase, intctl, config, prid;
    bool debug_mode;
};

class Cpu {
public:
    static constexpr std::uint32_t reset_vector = 0xBFC00000;

    // Loads the image's segments at their physical addresses. Program flash keeps what it holds
    // outside them (a flash file read before).
    Cpu(Chip& chip, const ElfImage& image);
    ~Cpu();
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    // Executes until the chip's time budget is used up, the program idles or the chip model
    // faults, and gives the Stop that ended it, as the host program ends. Exceptions and software
    // resets do not end the run: the image restarts as the chip does.
    Stop run();
    // Executes until the next instruction is at `pc` (true) or the run ends (false; stop() says why).
    bool run_to(std::uint32_t pc);
    const Stop& stop() const { return stop_; }

    // A loop that only polls Count and the endless idle loop jump virtual time ahead (on by
    // default); off, every instruction of them executes.
    void set_skip_waits(bool on) { skip_waits_ = on; }

    // A non-maskable interrupt before the instruction at pc(): the core enters the reset vector
    // with Status.NMI set and ErrorEPC at that instruction (at its branch, in a delay slot).
    void nmi();

    // State, for tests.
    std::uint32_t pc() const { return pc_; }
    std::uint32_t reg(int number) const;
    const Cp0& cp0() const { return cp0_; }
    std::uint32_t count() const { return chip_.count_now(); }
    std::uint32_t compare() const { return chip_.compare(); }
    // A word of RAM, program flash or boot flash by virtual or physical address.
    std::uint32_t read_word(std::uint32_t address) const;
    void write_word(std::uint32_t address, std::uint32_t value);  // RAM only
    std::uint64_t instructions() const { return executed_; }
    // Entries at the reset vector since power-on: software resets (those of exceptions too) and NMIs.
    const std::vector<Restart>& restarts() const { return chip_.restarts(); }
    const ElfImage& image() const { return image_; }

    struct Engine;  // the emulator and its hooks (cpu_unicorn.cpp)

private:
    friend struct Engine;
    friend struct CpuHooks;
    Chip& chip_;
    ElfImage image_;
    std::unique_ptr<Engine> engine_;
    Cp0 cp0_{};
    std::uint32_t pc_ = reset_vector;
    std::uint64_t executed_ = 0;
    Cycles origin_ = 0;  // virtual time, minus the instructions executed
    bool skip_waits_ = true;
    Stop stop_{Stop::Reason::idle, 0, ""};
};

}  // namespace sim
