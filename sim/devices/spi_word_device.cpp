// 16-bit words on SPI framed by a select line: clock checks, framing, the word log.
#include "sim/devices/spi_word_device.h"

#include <algorithm>
#include <cstdio>

namespace sim {

std::string hex_words(const std::vector<std::uint16_t>& words) {
    std::string text;
    // Six bytes are the most a word needs: the separating space, four hex digits and the
    // terminating zero.
    char word[8];
    for (std::uint16_t w : words) {
        std::snprintf(word, sizeof word, "%s%04X", text.empty() ? "" : " ", w);
        text += word;
    }
    return text;
}

SpiWordDevice::SpiWordDevice(Board& board, std::string name, Pin select, Framing framing, Clocking clocking)
    : SpiDevice(board, std::move(name), select), framing_(framing), clocking_(std::move(clocking)) {
    clocked({clocking_.samples, std::nullopt, clocking_.max_hz});
}

// A from at or beyond the end of the log gives an empty list.
std::vector<std::uint16_t> SpiWordDevice::word_values(std::size_t from) const {
    std::vector<std::uint16_t> values;
    for (std::size_t i = from; i < words_.size(); ++i) values.push_back(words_[i].value);
    return values;
}

void SpiWordDevice::select() {
    frame_.clear();
    garbled_ = false;
}

// No data output: MISO is not driven by the chip.
std::uint8_t SpiWordDevice::exchange(std::uint8_t mosi, const SpiClock& clock) {
    const int mode = clock.mode();
    if (std::find(clocking_.modes.begin(), clocking_.modes.end(), mode) == clocking_.modes.end()) {
        fault("SPI mode " + std::to_string(mode) + ": " + clocking_.why);
        // The byte is still collected, so the framing stays in step; the flag sticks until the
        // word ends, so one byte in a wrong mode spoils the whole word.
        garbled_ = true;
    }
    frame_.push_back(mosi);
    // Words complete here without waiting for deselect, so one select can carry several: bytes 12
    // 34 AB CD give 1234, then ABCD. With the other framing, bytes pile up until deselect() judges
    // their count.
    if (framing_ == Framing::each_16_bits && frame_.size() == 2) {
        complete(static_cast<std::uint16_t>((frame_[0] << 8) | frame_[1]));
        frame_.clear();
        garbled_ = false;
    }
    return 0x00;
}

void SpiWordDevice::deselect() {
    if (framing_ == Framing::each_16_bits) {
        // exchange() empties the frame at every second byte, so what is left here is a single
        // byte, hence the fixed 8.
        if (!frame_.empty()) fault("select rose after 8 of 16 bits: the partial word is dropped");
    } else if (frame_.size() == 2) {
        // Must run before garbled_ is cleared below, because complete() reads it to drop the word.
        complete(static_cast<std::uint16_t>((frame_[0] << 8) | frame_[1]));
    } else if (!frame_.empty()) {  // a select without clocks writes nothing
        fault("select rose after " + std::to_string(8 * frame_.size()) + " bits instead of 16: the command is ignored");
    }
    frame_.clear();
    garbled_ = false;
}

void SpiWordDevice::complete(std::uint16_t word) {
    if (garbled_) {
        char what[64];
        std::snprintf(what, sizeof what, "word %04X clocked in a wrong mode is dropped", word);
        fault(what);
        return;
    }
    // Logged before take() runs, so the word is already the last entry of words_ there.
    words_.push_back({board_.chip().now(), word});
    take(word);
}

void SpiWordDevice::report_words(std::ostream& out, const std::string& kind) const {
    out << kind << ' ' << name() << " sent";
    const std::string text = hex_words(word_values());
    if (!text.empty()) out << ' ' << text;
    out << "\n";
    faults_.report(out, board_.chip(), kind, name());
}

}  // namespace sim
