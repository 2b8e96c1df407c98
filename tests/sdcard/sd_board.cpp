// The SD card tests' board and image files.
#include "sd_board.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "memory_raw.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"

namespace test {

namespace {

// Supplies what a card test stands on: a disk image in a temporary folder and a simulated board to
// attach it to. The image's path goes to attach, and the image is afterwards read back from disk,
// so a test sees what really reached the file. card_capacity gives a sector count that an image
// for a given card type can have.
std::string make_dir() {
    std::string templ = (std::filesystem::temp_directory_path() / "norvo-sd-XXXXXX").string();
    // mkdtemp replaces the X's inside templ itself, so the string returned below is the unique
    // folder's name.
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    return templ;
}

}  // namespace

ImageFile::ImageFile(const std::vector<std::uint8_t>& bytes) : dir_(make_dir()), path_(dir_ + "/card.img") {
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path_);
}

ImageFile::ImageFile(std::uint64_t sectors) : dir_(make_dir()), path_(dir_ + "/card.img") {
    // resize_file needs an existing file, so an empty one is created first.
    std::ofstream(path_, std::ios::binary).close();
    std::filesystem::resize_file(path_, sectors * 512);
}

ImageFile::~ImageFile() { std::filesystem::remove_all(dir_); }

std::vector<std::uint8_t> ImageFile::bytes() const {
    std::vector<std::uint8_t> data(std::filesystem::file_size(path_));
    std::ifstream in(path_, std::ios::binary);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return data;
}

std::vector<std::uint8_t> ImageFile::sector(std::uint32_t n) const {
    std::ifstream in(path_, std::ios::binary);
    // Widened before multiplying: sector 8388608 starts at byte 2^32, which 32 bits cannot hold.
    in.seekg(static_cast<std::streamoff>(n) * 512);
    std::vector<std::uint8_t> data(512);
    in.read(reinterpret_cast<char*>(data.data()), 512);
    return data;
}

std::uint32_t card_capacity(sim::SdCard::Type type, std::uint32_t sectors) {
    if (type == sim::SdCard::Type::sdhc) return (sectors + 1023) / 1024 * 1024;
    // (C_SIZE + 1) << shift with C_SIZE + 1 at most 4096 and shift 2 to 11.
    std::uint32_t best = 0;
    // The smallest fitting capacity wins. For 20001 sectors, unit 4 needs 5001 units, too many;
    // unit 8 gives 2501 units, 20008 sectors; unit 16 gives 20016. Zero sectors, or more than 4096
    // * 2048, leave best at 0 and throw.
    for (unsigned shift = 2; shift <= 11; ++shift) {
        const std::uint32_t unit = 1u << shift;
        const std::uint32_t capacity = (sectors + unit - 1) / unit * unit;
        if (capacity / unit <= 4096 && (best == 0 || capacity < best)) best = capacity;
    }
    if (!best) throw std::invalid_argument("no card of that type holds so many sectors");
    return best;
}

SdBoard::SdBoard(bool pull_up) {
    board.set_time_budget(chip.cycles(3600.0));  // a wait that never ends fails the test, not the run
    IO_set_all_ports_as_inputs();
    if (pull_up) IO_enable_pull_up_resistors(1, 1u << 8);  // RA8, as the data logger does
    delay_set_quartz(32);
    // These globals outlive the board, so each new board resets them or a test would inherit the
    // previous one's state.
    Stat = STA_NOINIT;
    CardType = 0;
}

sim::SdCard& SdBoard::attach(sim::SdCard::Type type, const std::string& image, sim::SdCard::Timing timing) {
    return spi.attach<sim::SdCard>("CARD", WIRING, type, image, timing);
}

const char* type_name(sim::SdCard::Type type) {
    switch (type) {
        case sim::SdCard::Type::mmc: return "MMC";
        case sim::SdCard::Type::sd1: return "SD version 1";
        case sim::SdCard::Type::sd2: return "SD version 2";
        case sim::SdCard::Type::sdhc: return "SDHC";
    }
    return "?";
}

}  // namespace test
