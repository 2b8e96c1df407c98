// Flash controller, program flash and device identification register of the PIC32MX1xx/2xx.
#include "sim/flash.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace sim {

namespace {

// NVMCON bits.
constexpr std::uint32_t WR = 1u << 15;      // starts the loaded operation; hardware clears it at the end
constexpr std::uint32_t WREN = 1u << 14;    // must already be set for WR to start anything
constexpr std::uint32_t WRERR = 1u << 13;   // read-only: the operation did not complete
constexpr std::uint32_t LVDERR = 1u << 12;  // read-only: low supply during the operation
constexpr std::uint32_t NVMOP = 0xFu;       // operation code

constexpr std::uint32_t key_1 = 0xAA996655, key_2 = 0x556699AA;

constexpr std::uint32_t boot_flash = 0x1FC00000, boot_flash_bytes = 3 * 1024;
constexpr std::uint32_t devid_address = 0xBF80F220;

// The operation an NVMOP code names; the codes the model does not implement give nothing.
bool operation_of(std::uint32_t nvmop, Flash::Operation* operation) {
    switch (nvmop) {
        case 0x0: *operation = Flash::Operation::nop; return true;
        case 0x1: *operation = Flash::Operation::word_program; return true;
        case 0x3: *operation = Flash::Operation::row_program; return true;
        case 0x4: *operation = Flash::Operation::page_erase; return true;
        default: return false;
    }
}

std::uint32_t little_endian_word(const unsigned char* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t{bytes[3]} << 24;
}

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

}  // namespace

const char* to_string(Flash::Operation operation) {
    switch (operation) {
        case Flash::Operation::nop: return "nop";
        case Flash::Operation::word_program: return "word-program";
        case Flash::Operation::row_program: return "row-program";
        case Flash::Operation::page_erase: return "page-erase";
    }
    return "?";
}

const char* to_string(Flash::Outcome outcome) {
    switch (outcome) {
        case Flash::Outcome::done: return "done";
        case Flash::Outcome::write_error: return "WRERR";
        case Flash::Outcome::low_voltage_error: return "LVDERR";
        case Flash::Outcome::refused: return "refused";
    }
    return "?";
}

std::uint32_t Flash::device_id_of(Part part) {
    switch (part) {
        case Part::PIC32MX150F128D: return 0x04D0A053;
        case Part::PIC32MX150F128B: return 0x04D06053;
        case Part::PIC32MX220F032B: return 0x04A00053;
    }
    return 0;
}

double Flash::seconds_of(Operation operation) {
    switch (operation) {
        case Operation::nop: return 0;
        case Operation::word_program: return 20e-6;  // TWW
        case Operation::row_program: return 3e-3;    // TRW
        case Operation::page_erase: return 20e-3;    // TPE
    }
    return 0;
}

Flash::Flash(Chip& chip) : chip_(chip), words_(chip.part().flash_bytes / 4, erased) {
    nvm_ = &chip.block("NVM", 0xBF80F400,
                       {
                           // WR, WREN and NVMOP are written; WRERR, LVDERR and LVDSTAT only read.
                           // WR set by the CPU write right after the two keys, with WREN already
                           // set, starts NVMOP; any other write of WR is refused, and NVMOP is
                           // only written while WREN is clear (see below).
                           {"NVMCON", 0x00, 0, WR | WREN | NVMOP},
                           // The unlock keys; write-only, reads 0. No CLR/SET/INV.
                           {"NVMKEY", 0x10, 0, 0xFFFFFFFF, 0, false},
                           {"NVMADDR", 0x20, 0},     // physical flash address of the operation
                           {"NVMDATA", 0x30, 0},     // the word a word program writes
                           {"NVMSRCADDR", 0x40, 0},  // physical RAM address of a row program's 32 words
                       });
    auto& r = nvm_->registers();
    nvmcon_ = r[0].get();
    Register* nvmkey = r[1].get();
    nvmaddr_ = r[2].get();
    nvmdata_ = r[3].get();
    nvmsrcaddr_ = r[4].get();

    nvmcon_->on_write = [this](std::uint32_t old_value, std::uint32_t new_value) {
        // NVMOP takes a new code only while WREN was clear and nothing runs: with WREN left set,
        // the next start runs the operation loaded before, whatever this write asked for.
        if (old_value & (WREN | WR)) {
            new_value = (new_value & ~NVMOP) | (old_value & NVMOP);
            nvmcon_->hw_write(new_value);
        }
        if (old_value & WR) {
            nvmcon_->hw_set(WR);  // software cannot end a running operation
            return;
        }
        if (!(new_value & WR)) return;
        const bool unlocked = unlock_write_ != 0 && chip_.cpu_writes() == unlock_write_ + 1;
        if (!unlocked || !(old_value & WREN)) {
            nvmcon_->hw_clear(WR);
            Operation asked = Operation::nop;
            operation_of(new_value & NVMOP, &asked);
            log_.push_back({asked, nvmaddr_->value(), chip_.now(), chip_.now(), Outcome::refused});
            return;
        }
        start(new_value & NVMOP);
    };
    // Unlock: the first key, then the second key as the very next CPU write; the write after
    // that is the only one that may start an operation.
    nvmkey->on_write = [this](std::uint32_t, std::uint32_t value) {
        const std::uint64_t n = chip_.cpu_writes();
        if (value == key_1)
            first_key_write_ = n;
        else if (value == key_2 && first_key_write_ != 0 && n == first_key_write_ + 1)
            unlock_write_ = n;
    };
    nvmkey->on_read = [](std::uint32_t) { return 0u; };

    // DEVID: read-only, no aliases.
    RegisterBlock& id = chip.block("DEVID", devid_address, {{"DEVID", 0x00, 0, 0, 0, false}});
    devid_ = id.registers()[0].get();
    devid_value_ = device_id_of(chip.part().part) | (1u << 28);  // revision 1 unless a test sets another
    devid_->hw_write(devid_value_);

    // The CPU reads program flash through its cached and uncached windows, and DEVID with a
    // plain load as well.
    auto read_flash = [this](std::uint32_t address) { return word(address & 0x1FFFFFFF); };
    chip.map_memory(0x80000000 | base, (0x80000000 | base) + size() - 1, read_flash);
    chip.map_memory(0xA0000000 | base, (0xA0000000 | base) + size() - 1, read_flash);
    chip.map_memory(devid_address, devid_address + 3, [this](std::uint32_t) { return devid_->cpu_read(); });

    chip.physical_address_of = [this](const void* object) { return ram_address_of(object); };
}

void Flash::reset() {
    nvm_->reset_all();
    devid_->hw_write(devid_value_);  // the part's identity survives any reset
    first_key_write_ = unlock_write_ = 0;
}

std::uint32_t Flash::word(std::uint32_t physical) const {
    if (!in_program_flash(physical, 4) || (physical & 3))
        throw std::out_of_range("no program-flash word at " + hex(physical));
    return words_[(physical - base) / 4];
}

void Flash::set_word(std::uint32_t physical, std::uint32_t value) {
    if (!in_program_flash(physical, 4) || (physical & 3))
        throw std::out_of_range("no program-flash word at " + hex(physical));
    words_[(physical - base) / 4] = value;
}

void Flash::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the flash image " + path);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != size())
        throw std::runtime_error("flash image " + path + " has " + std::to_string(bytes.size()) + " bytes; this part's program flash has " +
                                 std::to_string(size()));
    for (std::size_t i = 0; i < words_.size(); ++i) words_[i] = little_endian_word(&bytes[4 * i]);
}

void Flash::save(const std::string& path) const {
    std::vector<char> bytes(size());
    for (std::size_t i = 0; i < words_.size(); ++i)
        for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<char>(words_[i] >> (8 * b));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write the flash image " + path);
}

void Flash::set_device_id(std::uint32_t id) {
    devid_value_ = (devid_->value() & 0xF0000000) | (id & 0x0FFFFFFF);
    devid_->hw_write(devid_value_);
}
void Flash::set_revision(std::uint32_t revision) {
    devid_value_ = (devid_->value() & 0x0FFFFFFF) | ((revision & 0xF) << 28);
    devid_->hw_write(devid_value_);
}
std::uint32_t Flash::devid() const { return devid_->value(); }

void Flash::inject(Fault fault, int count) {
    fault_ = fault;
    faults_pending_ = count;
}

bool Flash::in_program_flash(std::uint32_t physical, std::uint32_t bytes) const {
    return physical >= base && physical - base <= size() - bytes;
}

std::uint32_t Flash::ram_address_of(const void* object) {
    const auto host = reinterpret_cast<std::uintptr_t>(object);
    for (const RamWindow& w : ram_)
        if (host >= w.host && host < w.host + w.bytes) return w.address + static_cast<std::uint32_t>(host - w.host);
    // A new window, word-aligned like the object itself; simulated RAM starts at physical 0.
    const std::uint32_t address = next_ram_ + static_cast<std::uint32_t>(host & 3);
    if (address + row_bytes > chip_.part().ram_bytes)
        chip_.fault("more firmware buffers handed to the flash controller than simulated RAM holds");
    ram_.push_back({address, host, row_bytes});
    next_ram_ += row_bytes + 4;
    return address;
}

std::vector<std::uint32_t> Flash::read_source_row(std::uint32_t ram_address) const {
    for (const RamWindow& w : ram_)
        if (ram_address >= w.address && ram_address < w.address + w.bytes) {
            // The controller reads a whole row from there, whatever the object's size: a smaller
            // firmware buffer is read past its end, as on the chip (and the sanitizer says so).
            const auto* from = reinterpret_cast<const unsigned char*>(w.host + (ram_address - w.address));
            std::vector<std::uint32_t> row(row_bytes / 4);
            for (std::size_t i = 0; i < row.size(); ++i) row[i] = little_endian_word(from + 4 * i);
            return row;
        }
    // The chip backend keeps firmware RAM as memory of the chip: read the row from there.
    std::vector<std::uint32_t> row(row_bytes / 4);
    bool mapped = true;
    for (std::size_t i = 0; i < row.size() && mapped; ++i)
        mapped = chip_.memory_word(ram_address + 4 * static_cast<std::uint32_t>(i), &row[i]);
    if (mapped) return row;
    chip_.fault("row program from RAM address " + hex(ram_address) + ", where the firmware put no buffer");
}

std::vector<std::uint32_t> Flash::changed_rows() const {
    std::vector<std::uint32_t> rows;
    if (booted_.empty()) return rows;  // no operation has run
    const std::size_t row_words = row_bytes / 4;
    for (std::size_t first = 0; first < words_.size(); first += row_words)
        for (std::size_t i = first; i < first + row_words; ++i)
            if (words_[i] != booted_[i]) {
                rows.push_back(base + static_cast<std::uint32_t>(4 * first));
                break;
            }
    return rows;
}

void Flash::start(std::uint32_t nvmop) {
    // Only the controller changes flash while a program runs, so the contents before its first
    // operation are the flash as booted, whatever a file or a chip image put there.
    if (booted_.empty()) booted_ = words_;
    Record record{Operation::nop, 0, chip_.now(), chip_.now(), Outcome::done};
    if (!operation_of(nvmop, &record.operation))
        chip_.fault("flash operation NVMOP=" + std::to_string(nvmop) + ", which the model does not implement");
    std::vector<std::uint32_t> row;
    switch (record.operation) {
        case Operation::nop:
            // The way software clears WRERR and LVDERR.
            nvmcon_->hw_clear(WR | WRERR | LVDERR);
            log_.push_back(record);
            return;
        case Operation::word_program:
            record.address = nvmaddr_->value() & ~3u;
            row = {nvmdata_->value()};
            break;
        case Operation::row_program:
            record.address = nvmaddr_->value() & ~(row_bytes - 1);
            row = read_source_row(nvmsrcaddr_->value());  // taken from RAM as the operation starts
            break;
        case Operation::page_erase:
            record.address = nvmaddr_->value() & ~(page_bytes - 1);
            break;
    }
    if (record.address >= boot_flash && record.address < boot_flash + boot_flash_bytes)
        chip_.fault("boot-flash programming at " + hex(record.address) + " is not modelled");
    if (faults_pending_ > 0) {
        --faults_pending_;
        record.outcome = fault_ == Fault::write_error ? Outcome::write_error : Outcome::low_voltage_error;
    } else if (!in_program_flash(record.address, 4)) {
        record.outcome = Outcome::write_error;  // no flash there
    }
    chip_.clock().after(chip_.cycles(seconds_of(record.operation)),
                        [this, record, row = std::move(row)]() mutable { finish(record, std::move(row)); });
}

void Flash::finish(Record record, std::vector<std::uint32_t> row) {
    if (record.outcome == Outcome::done) {
        const std::size_t first = (record.address - base) / 4;
        switch (record.operation) {
            case Operation::page_erase:
                for (std::size_t i = 0; i < page_bytes / 4; ++i) words_[first + i] = erased;
                break;
            case Operation::word_program:
            case Operation::row_program:
                // Programming only takes bits from 1 to 0; only an erase brings them back.
                for (std::size_t i = 0; i < row.size(); ++i) words_[first + i] &= row[i];
                break;
            case Operation::nop: break;
        }
    }
    // Errors stay set until a no-operation clears them (or a reset).
    if (record.outcome == Outcome::write_error) nvmcon_->hw_set(WRERR);
    if (record.outcome == Outcome::low_voltage_error) nvmcon_->hw_set(LVDERR);
    nvmcon_->hw_clear(WR);
    record.finished = chip_.now();
    log_.push_back(record);
}

FlashProbe::FlashProbe(Board& board, std::string name)
    : BoardPart(board, std::move(name)), flash_(board.chip().get<Flash>()) {}

bool FlashProbe::handle(const std::string& action, const std::vector<std::string>& args) {
    if (action == "devid" && args.size() == 1) {
        flash_.set_device_id(static_cast<std::uint32_t>(std::stoul(args[0], nullptr, 0)));
    } else if (action == "revision" && args.size() == 1) {
        const unsigned long revision = std::stoul(args[0], nullptr, 0);
        if (revision > 15) return false;
        flash_.set_revision(static_cast<std::uint32_t>(revision));
    } else if (action == "fail" && (args.size() == 1 || args.size() == 2) && (args[0] == "wrerr" || args[0] == "lvderr")) {
        flash_.inject(args[0] == "wrerr" ? Flash::Fault::write_error : Flash::Fault::low_voltage,
                      args.size() == 2 ? std::stoi(args[1]) : 1);
    } else {
        return false;
    }
    return true;
}

void FlashProbe::report(std::ostream& out) const {
    Chip& chip = board_.chip();
    char line[256];
    std::snprintf(line, sizeof line, "flash %s devid 0x%08X id 0x%08X revision %u\n", name().c_str(), flash_.devid(),
                  flash_.devid() & 0x0FFFFFFF, flash_.devid() >> 28);
    out << line;
    int n = 0;
    for (const Flash::Record& r : flash_.log()) {
        std::snprintf(line, sizeof line, "flash %s op %d %s 0x%08X %llu %.9f %.9f %s\n", name().c_str(), ++n,
                      to_string(r.operation), r.address, static_cast<unsigned long long>(r.started), chip.seconds(r.started),
                      chip.seconds(r.finished), to_string(r.outcome));
        out << line;
    }
    const auto& words = flash_.words();
    for (std::uint32_t row : flash_.changed_rows()) {
        out << "flash " << name() << " row " << hex(row);
        for (std::uint32_t a = row; a < row + Flash::row_bytes; a += 4) {
            std::snprintf(line, sizeof line, " %08X", words[(a - Flash::base) / 4]);
            out << line;
        }
        out << "\n";
    }
}

}  // namespace sim
