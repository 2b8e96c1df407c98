// The data logger's road to the card for the real-tool checks: the logger's board (card on
// SPI1, MCP7940 on I2C2), its clock set to 15/05/24 08:52:00 at power-up, and its writes: the
// card started, the volume mounted, a log file created and written in record-sized pieces.
#pragma once
#include <string>
#include <vector>

#include "fat_tools.h"
#include "ff.h"
#include "sd_board.h"
#include "sim/devices/mcp7940.h"

namespace test {

// A disk of the FAT tests on a card of a given type: padded with zeros to a capacity the
// card's CSD can state.
std::vector<std::uint8_t> card_bytes(const test::Disk& disk, sim::SdCard::Type type);

struct LoggerBoard : SdBoard {
    LoggerBoard();
    sim::Mcp7940& rtc;
};

// A volume made by mkfs.fat on a card of a given type, as a test parameter.
struct CardVolume {
    test::VolumeSpec volume;
    sim::SdCard::Type type;
};
void PrintTo(const CardVolume& c, std::ostream* out);

// f_write in pieces of 1 to 62 bytes, as the logger's records come; false at the first write
// that does not take all its bytes.
bool write_pieces(FIL* file, const std::string& text);

// The FAT date and time word of a moment the MCP7940 model shows ("yy-mm-dd hh:mm:ss").
std::uint32_t fat_time_of(const std::string& calendar);

}  // namespace test
