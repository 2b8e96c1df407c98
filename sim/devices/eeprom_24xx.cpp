// A 24-series EEPROM with two address bytes, from the 24LC256/24AA256 datasheets (Microchip
// DS21203): control byte 1010 A2 A1 A0 R/W, address high byte first, page writes that wrap in
// their page, a write cycle started by the STOP, and no acknowledge while it runs.
#include "sim/devices/eeprom_24xx.h"

#include <cstdio>
#include <stdexcept>

namespace sim {

Eeprom24xx::Eeprom24xx(Board& board, std::string name, std::uint8_t address_pins, Geometry geometry)
    : I2cDevice(board, std::move(name), static_cast<std::uint8_t>(0x50 | (address_pins & 7))), geometry_(geometry),
      memory_(geometry.size, 0xFF) {
    set_max_scl_hz(400e3);  // fast mode for the 24LC parts at 2.5 V and more
    const auto power_of_two = [](std::size_t n) { return n != 0 && (n & (n - 1)) == 0; };
    if (!power_of_two(geometry.size) || !power_of_two(geometry.page) || geometry.page > geometry.size)
        throw std::invalid_argument("an EEPROM's size and page are powers of two, the page within the size");
}

std::uint8_t Eeprom24xx::cell(std::size_t address) const {
    address &= mask();
    std::uint8_t value = memory_[address];
    auto it = stuck_.find(address);
    if (it != stuck_.end()) value = static_cast<std::uint8_t>((value & ~it->second.first) | it->second.second);
    return value;
}

void Eeprom24xx::load(std::size_t address, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) memory_[(address + i) & mask()] = bytes[i];
}

void Eeprom24xx::stick_bit(std::size_t address, int bit, bool level) {
    auto& [stuck_mask, levels] = stuck_[address & mask()];
    const std::uint8_t b = static_cast<std::uint8_t>(1u << bit);
    stuck_mask |= b;
    levels = static_cast<std::uint8_t>(level ? levels | b : levels & ~b);
}

bool Eeprom24xx::busy() const { return board_.chip().now() < busy_until_; }

// A START or repeated START ends whatever was under way: page data not followed by a STOP is
// dropped, so the dummy write of a random read only sets the address counter.
void Eeprom24xx::start() {
    phase_ = Phase::idle;
    page_.clear();
    received_.clear();
}

// While the write cycle runs the part does not answer its control byte (acknowledge polling).
bool Eeprom24xx::addressed(std::uint8_t, bool read) {
    if (busy()) return false;
    phase_ = read ? Phase::reading : Phase::address_high;
    return true;
}

bool Eeprom24xx::write(std::uint8_t byte) {
    switch (phase_) {
        case Phase::address_high:
            pointer_ = (static_cast<std::size_t>(byte) << 8) & mask();
            phase_ = Phase::address_low;
            return true;
        case Phase::address_low:
            pointer_ = (pointer_ | byte) & mask();
            write_start_ = pointer_;
            phase_ = Phase::data;
            return true;
        case Phase::data: {
            // Past the end of the page the counter wraps to the page's start and overwrites.
            page_[pointer_] = byte;
            received_.push_back(byte);
            const std::size_t page_start = pointer_ & ~(geometry_.page - 1);
            pointer_ = page_start | ((pointer_ + 1) & (geometry_.page - 1));
            return true;
        }
        default:
            return false;  // not addressed for writing
    }
}

// Sequential reads run on through the whole memory and wrap at its end.
std::uint8_t Eeprom24xx::read() {
    const std::uint8_t value = cell(pointer_);
    pointer_ = (pointer_ + 1) & mask();
    return value;
}

// A STOP after data bytes starts the write cycle; after the address bytes alone it writes
// nothing. The cells take their new values when the cycle ends.
void Eeprom24xx::stop() {
    const bool write_cycle = phase_ == Phase::data && !page_.empty();
    phase_ = Phase::idle;
    if (!write_cycle) return;
    const Cycles now = board_.chip().now();
    busy_until_ = now + board_.chip().cycles(geometry_.write_cycle_s);
    cycles_.push_back({now, write_start_, received_});
    board_.at(busy_until_, [this, page = page_] {
        for (const auto& [address, value] : page) memory_[address] = value;
    });
    page_.clear();
    received_.clear();
}

bool Eeprom24xx::handle(const std::string& action, const std::vector<std::string>& args) {
    const auto number = [](const std::string& text) { return std::stoul(text, nullptr, 0); };
    if (action == "load" && args.size() >= 2) {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 1; i < args.size(); ++i) bytes.push_back(static_cast<std::uint8_t>(std::stoul(args[i], nullptr, 16)));
        load(number(args[0]), bytes);
    } else if (action == "stuck" && args.size() == 3) {
        stick_bit(number(args[0]), static_cast<int>(number(args[1])) & 7, args[2] == "1");
    } else if (action == "write-cycle" && args.size() == 1) {
        set_write_cycle(board_.chip().seconds(parse_time(board_.chip(), args[0])));
    } else {
        return false;
    }
    return true;
}

void Eeprom24xx::report(std::ostream& out) const {
    const Chip& chip = board_.chip();
    char text[128];
    std::snprintf(text, sizeof text, "eeprom %s size %zu page %zu write-cycle %.9f cycles %zu busy %s\n",
                  name().c_str(), geometry_.size, geometry_.page, geometry_.write_cycle_s, cycles_.size(),
                  busy() ? "yes" : "no");
    out << text;
    for (const WriteCycle& c : cycles_) {
        std::snprintf(text, sizeof text, "eeprom-write %s at %.9f address %04zX bytes", name().c_str(),
                      chip.seconds(c.at), c.address);
        out << text;
        for (std::uint8_t b : c.bytes) {
            std::snprintf(text, sizeof text, " %02X", b);
            out << text;
        }
        out << "\n";
    }
    constexpr std::size_t row = 16;
    for (std::size_t base = 0; base < geometry_.size; base += row) {
        bool blank = true;
        for (std::size_t i = 0; i < row; ++i) blank = blank && cell(base + i) == 0xFF;
        if (blank) continue;
        std::snprintf(text, sizeof text, "eeprom-data %s %04zX", name().c_str(), base);
        out << text;
        for (std::size_t i = 0; i < row; ++i) {
            std::snprintf(text, sizeof text, " %02X", cell(base + i));
            out << text;
        }
        out << "\n";
    }
}

}  // namespace sim
