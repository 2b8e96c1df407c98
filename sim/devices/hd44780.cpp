// Hitachi HD44780: the basic instruction set, and a glass of four rows of 20 made of its two
// display lines of 40.
#include "sim/devices/char_lcd.h"

namespace sim {

namespace {
// Execution times at the typical oscillator of 270 kHz; a data write adds tADD of 4 µs. The
// oscillator (Rf = 91 kΩ) may run anywhere from 190 to 350 kHz, and every time scales with it:
// at 190 kHz clear and home take 2.16 ms.
constexpr double CLEAR_OR_HOME_SECONDS = 1.52e-3;
constexpr double INSTRUCTION_SECONDS = 37e-6;
constexpr double DATA_SECONDS = 41e-6;
constexpr double TYPICAL_HZ = 270e3, SLOWEST_HZ = 190e3;
}  // namespace

Hd44780::Hd44780(Board& board, std::string name, const CharLcdWiring& wiring) : CharLcd(board, std::move(name), wiring, 20) {}

double Hd44780::execution_seconds(bool data, std::uint8_t value) const {
    if (data) return DATA_SECONDS;
    return value == 0x01 || (value & 0xFE) == 0x02 ? CLEAR_OR_HOME_SECONDS : INSTRUCTION_SECONDS;
}

double Hd44780::typical_oscillator_hz() const { return TYPICAL_HZ; }
double Hd44780::slowest_oscillator_hz() const { return SLOWEST_HZ; }

// Rows 1 and 3 are the two halves of display line 1, rows 2 and 4 those of line 2. In one-line
// mode only line 1 is driven: rows 1 and 3 show its first 40 of 80 characters.
std::optional<std::uint8_t> Hd44780::cell_address(int row, int column) const {
    const int half = row / 2 * 20;
    if (two_lines_) return shifted(row % 2 == 0 ? 0x00 : 0x40, 40, half + column);
    if (row % 2 == 1) return std::nullopt;
    return shifted(0x00, 80, half + column);
}

}  // namespace sim
