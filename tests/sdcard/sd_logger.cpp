// The data logger's board and writes for the real-tool checks.
#include "sd_logger.h"

#include <cstdio>

#include "rtcc.h"

namespace test {

// Zeros go only after the volume's end, so its sectors keep their offsets and a test can cut the
// image back to the disk's size.
std::vector<std::uint8_t> card_bytes(const test::Disk& disk, sim::SdCard::Type type) {
    std::vector<std::uint8_t> bytes = disk.bytes;
    bytes.resize(std::size_t{card_capacity(type, static_cast<std::uint32_t>(bytes.size() / 512))} * 512, 0);
    return bytes;
}

// The clock model is attached in the initialiser list because the RTCC_ calls below need it on the
// bus; their values are packed BCD, so 0x52 is 52 minutes.
LoggerBoard::LoggerBoard() : rtc(board.i2c(2).attach<sim::Mcp7940>()) {
    RTCC_initialize(400);
    RTCC_set_seconds(0x00);
    RTCC_set_minutes(0x52);
    RTCC_set_hours(0x08);
    RTCC_set_days(0x15);
    RTCC_set_months(0x05);
    RTCC_set_years(0x24);
}

void PrintTo(const CardVolume& c, std::ostream* out) {
    test::PrintTo(c.volume, out);
    *out << " on " << type_name(c.type);
}

bool write_pieces(FIL* file, const std::string& text) {
    std::size_t at = 0;
    // Sizes run 62, 4, 32, 42, 50 and so on, the same in every run; the last piece is cut to what
    // remains.
    for (unsigned piece = 62; at < text.size(); piece = (piece * 7 + 3) % 62 + 1) {
        const UINT n = static_cast<UINT>(std::min<std::size_t>(piece, text.size() - at));
        UINT written = 0;
        if (f_write(file, text.data() + at, n, &written) != FR_OK || written != n) return false;
        at += n;
    }
    return true;
}

std::uint32_t fat_time_of(const std::string& calendar) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    std::sscanf(calendar.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    // FAT years count from 1980 and the clock's from 2000, so 24 becomes 44; seconds are stored
    // halved, so 31 gives 15.
    return static_cast<std::uint32_t>(y + 20) << 25 | static_cast<std::uint32_t>(mo) << 21 |
           static_cast<std::uint32_t>(d) << 16 | static_cast<std::uint32_t>(h) << 11 |
           static_cast<std::uint32_t>(mi) << 5 | static_cast<std::uint32_t>(s / 2);
}

}  // namespace test
