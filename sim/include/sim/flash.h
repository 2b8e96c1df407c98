// The flash controller (NVM) of the PIC32MX1xx/2xx, the program flash it erases and programs,
// and the device identification register.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/chip.h"

namespace sim {

class Flash : public Peripheral {
public:
    static constexpr std::uint32_t base = 0x1D000000;  // physical address of program flash
    static constexpr std::uint32_t row_bytes = 128;    // 32 words
    static constexpr std::uint32_t page_bytes = 1024;  // 256 words
    static constexpr std::uint32_t erased = 0xFFFFFFFF;

    enum class Operation { nop, word_program, row_program, page_erase };
    enum class Outcome { done, write_error, low_voltage_error, refused };
    // One start of the controller: what it was asked, where, and how it ended. A refused start
    // is a WR write without the unlock keys just before it or without WREN.
    struct Record {
        Operation operation;
        std::uint32_t address;  // the flash address the operation works on (row or page start)
        Cycles started, finished;
        Outcome outcome;
    };

    explicit Flash(Chip& chip);
    // Registers to their reset values; the flash contents stay.
    void reset() override;

    // Program flash by physical address, with no cost and no side effect.
    std::uint32_t size() const { return static_cast<std::uint32_t>(words_.size() * 4); }
    std::uint32_t word(std::uint32_t physical) const;
    void set_word(std::uint32_t physical, std::uint32_t value);  // seeding: any value goes
    const std::vector<std::uint32_t>& words() const { return words_; }
    // The array itself, for a CPU backend that maps it as the program flash it executes from.
    std::uint32_t* memory() { return words_.data(); }
    // The whole program flash as a raw little-endian image, exactly size() bytes.
    void load(const std::string& path);
    void save(const std::string& path) const;

    // DEVID: the part's identifier (bits 27:0) and the silicon revision (bits 31:28).
    void set_device_id(std::uint32_t id);
    void set_revision(std::uint32_t revision);
    std::uint32_t devid() const;
    static std::uint32_t device_id_of(Part part);

    // The next `count` program or erase operations fail: WRERR (a write error) or LVDERR (a
    // low supply during the operation) is set when they end, and the flash stays unchanged.
    enum class Fault { write_error, low_voltage };
    void inject(Fault fault, int count = 1);

    const std::vector<Record>& log() const { return log_; }
    // The rows (their physical addresses) whose contents differ from the flash as the program
    // booted on it: what the program's own erases and programs changed.
    std::vector<std::uint32_t> changed_rows() const;

    // The bus address in simulated RAM of a firmware object, for the firmware to load into
    // NVMSRCADDR. The first call for an object gives it a window of one row in simulated RAM;
    // a row program reads its 32 words from the host object behind that window.
    std::uint32_t ram_address_of(const void* object);

    // Typical times of the part's flash (datasheet electrical characteristics).
    static double seconds_of(Operation operation);

private:
    void start(std::uint32_t nvmop);
    void finish(Record record, std::vector<std::uint32_t> row);
    bool in_program_flash(std::uint32_t physical, std::uint32_t bytes) const;
    std::vector<std::uint32_t> read_source_row(std::uint32_t ram_address) const;

    struct RamWindow {
        std::uint32_t address;   // in simulated RAM
        std::uintptr_t host;     // the firmware object on the host
        std::uint32_t bytes;
    };

    Chip& chip_;
    RegisterBlock* nvm_;
    Register* nvmcon_;
    Register* nvmaddr_;
    Register* nvmdata_;
    Register* nvmsrcaddr_;
    Register* devid_;
    std::uint32_t devid_value_ = 0;
    std::vector<std::uint32_t> words_;
    std::vector<std::uint32_t> booted_;  // the contents as the first operation found them
    std::uint64_t first_key_write_ = 0;  // number of the CPU write that carried the first key
    std::uint64_t unlock_write_ = 0;     // number of the CPU write that completed the unlock
    Fault fault_ = Fault::write_error;
    int faults_pending_ = 0;
    std::vector<Record> log_;
    std::vector<RamWindow> ram_;
    std::uint32_t next_ram_ = 0;
};

const char* to_string(Flash::Operation operation);
const char* to_string(Flash::Outcome outcome);

// On a board: the flash as a person inspecting it with a programmer sees it, and scripted
// changes of the chip's identity and flash faults.
//   actions: "devid <id>", "revision <0-15>", "fail wrerr|lvderr [count]"
//   report:  "flash <name> devid <register> id <id> revision <n>"
//            "flash <name> op <n> <operation> <address> <start cycle> <start s> <end s> <outcome>"
//            "flash <name> row <address> <32 words>" for every row the program changed
class FlashProbe : public BoardPart {
public:
    FlashProbe(Board& board, std::string name);
    bool handle(const std::string& action, const std::vector<std::string>& args) override;
    void report(std::ostream& out) const override;

private:
    Flash& flash_;
};

}  // namespace sim
