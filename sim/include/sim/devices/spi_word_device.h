// An SPI chip that takes 16-bit words, high byte first, while its select line is low and has no
// data output (DACs, waveform generators). It checks each byte's clock against the modes and
// the fastest clock of the chip's data sheet, assembles the words, keeps every word it takes
// with its time, and counts what it finds wrong. The chip's model decodes the words.
//
// Two ways a chip frames its words:
//   each_16_bits    a word is taken after every 16th bit; several may share one select; a select
//                   that ends inside a word drops that word
//   one_per_select  a word is taken when select rises after exactly 16 bits; any other count is
//                   ignored
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "sim/devices/fault_log.h"
#include "sim/spi_bus.h"

namespace sim {

// "2000 6750 43D3"
std::string hex_words(const std::vector<std::uint16_t>& words);

class SpiWordDevice : public SpiDevice {
public:
    enum class Framing { each_16_bits, one_per_select };
    struct Clocking {
        std::vector<int> modes;  // the SPI modes the chip samples correctly in
        SckEdge samples;         // the edge it takes each bit on
        double max_hz;
        const char* why;         // the data-sheet rule behind the modes, for the fault text
    };

    struct Word {
        Cycles at;
        std::uint16_t value;
        bool operator==(const Word&) const = default;
    };
    const std::vector<Word>& words() const { return words_; }  // every word taken, in order
    std::vector<std::uint16_t> word_values(std::size_t from = 0) const;
    const FaultLog& faults() const { return faults_; }

    std::uint8_t exchange(std::uint8_t mosi, const SpiClock& clock) override;
    void select() override;
    void deselect() override;

protected:
    SpiWordDevice(Board& board, std::string name, Pin select, Framing framing, Clocking clocking);
    virtual void take(std::uint16_t word) = 0;
    void fault(std::string what) { faults_.add(board_.chip().now(), std::move(what)); }
    // "<kind> <name> sent <word> ..." and the fault lines.
    void report_words(std::ostream& out, const std::string& kind) const;

private:
    void complete(std::uint16_t word);

    Framing framing_;
    Clocking clocking_;
    std::vector<std::uint8_t> frame_;  // bytes of this select not yet taken as a word
    bool garbled_ = false;             // a byte of the word under way came with a wrong clock
    std::vector<Word> words_;
    FaultLog faults_;
};

}  // namespace sim
