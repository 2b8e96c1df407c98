// The data logger's card wiring for the SD card tests: the PIC32MX150F128D at its 32 MHz
// peripheral clock, SPI1 with the card on it (select RC2, data out to RA8, card detect RC5) and
// the pull-up on RA8, and the card's image in a file of its own.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/devices/sd_card.h"
#include "sim/spi_bus.h"

namespace test {

// A disk-image file in a fresh temporary folder, removed with the object.
class ImageFile {
public:
    explicit ImageFile(const std::vector<std::uint8_t>& bytes);
    explicit ImageFile(std::uint64_t sectors);  // zeros (a sparse file)
    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;
    const std::string& path() const { return path_; }
    std::vector<std::uint8_t> bytes() const;
    std::vector<std::uint8_t> sector(std::uint32_t n) const;

private:
    std::string dir_, path_;
};

// The capacity a card of this type can have that holds at least `sectors`: what its CSD can
// state (a multiple of 1024 sectors for a high-capacity card).
std::uint32_t card_capacity(sim::SdCard::Type type, std::uint32_t sectors);

struct SdBoard {
    static constexpr std::uint32_t CLOCK_HZ = 32'000'000;
    inline static const sim::SdCard::Wiring WIRING{sim::pin("RC2"), sim::pin("RA8"), sim::pin("RC5")};

    // Every port an input, the card's data line pulled up, the delay clock at 32 MHz, the disk
    // layer's state as after a reset.
    explicit SdBoard(bool pull_up = true);
    sim::SdCard& attach(sim::SdCard::Type type, const std::string& image, sim::SdCard::Timing timing);
    sim::SdCard& attach(sim::SdCard::Type type, const std::string& image) { return attach(type, image, {}); }

    sim::Board board{sim::Part::PIC32MX150F128D, CLOCK_HZ};
    sim::Chip& chip = board.chip();
    sim::SpiBus& spi = board.spi(1);
};

const char* type_name(sim::SdCard::Type type);

}  // namespace test
