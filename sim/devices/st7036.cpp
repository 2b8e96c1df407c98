// Sitronix ST7036: the instruction tables, contrast by booster and follower, icon RAM, and the
// one-, two- and three-line layouts of a 16-column glass.
#include "sim/devices/char_lcd.h"

namespace sim {

namespace {
// Execution times at the typical internal oscillator of 380 kHz. The oscillator may run 20 %
// slower (304 kHz), and every time scales with it: clear and home then take 1.35 ms.
constexpr double CLEAR_OR_HOME_SECONDS = 1.08e-3;
constexpr double INSTRUCTION_SECONDS = 26.3e-6;
constexpr double TYPICAL_HZ = 380e3, SLOWEST_HZ = 304e3;
}  // namespace

St7036::St7036(Board& board, std::string name, const CharLcdWiring& wiring) : CharLcd(board, std::move(name), wiring, 16) {}

// The function set adds DH (0x04) and the instruction table IS (0x03) that the following
// 0x10-0x1F and 0x40-0x7F instructions are read from; everything else is in every table.
void St7036::function_set(std::uint8_t code) {
    CharLcd::function_set(code);
    double_height_ = code & 0x04;
    table_ = code & 0x03;
}

// Table 0: cursor or display shift. Table 1: bias set (BS 0x08: 1/4, FX 0x01: three lines).
// Table 2: double-height position (UD 0x08), not shown by the model. Table 3: reserved.
void St7036::shift_instruction(std::uint8_t code) {
    if (table_ == 0) {
        cursor_or_display_shift(code);
    } else if (table_ == 1) {
        bias_one_fourth_ = code & 0x08;
        fx_ = code & 0x01;
    }
}

// Table 0: set CGRAM address. Table 1: 0x40 set icon address, 0x50 power/icon/contrast (Ion
// 0x08, Bon 0x04, C5 C4), 0x60 follower control (Fon 0x08, Rab2..0), 0x70 contrast set (C3..C0).
// Tables 2 and 3: reserved.
void St7036::cgram_instruction(std::uint8_t code) {
    if (table_ == 0) {
        set_cgram_address(code);
        return;
    }
    if (table_ != 1) return;
    switch (code & 0x30) {
        case 0x00:
            icon_address_ = code & 0x0F;
            target_ = Ram::other;
            break;
        case 0x10:
            icons_on_ = code & 0x08;
            booster_ = code & 0x04;
            contrast_ = (contrast_ & 0x0F) | (code & 0x03) << 4;
            break;
        case 0x20:
            follower_ = code & 0x08;
            amplifier_ratio_ = code & 0x07;
            break;
        default:
            contrast_ = (contrast_ & 0x30) | (code & 0x0F);
            break;
    }
}

void St7036::write_data(std::uint8_t value) {
    if (target_ != Ram::other) return CharLcd::write_data(value);
    icons_[icon_address_] = value & 0x1F;
    icon_address_ = (icon_address_ + 1) & 0x0F;
}

double St7036::execution_seconds(bool data, std::uint8_t value) const {
    return !data && (value == 0x01 || (value & 0xFE) == 0x02) ? CLEAR_OR_HOME_SECONDS : INSTRUCTION_SECONDS;
}

double St7036::typical_oscillator_hz() const { return TYPICAL_HZ; }
double St7036::slowest_oscillator_hz() const { return SLOWEST_HZ; }

int St7036::visible_rows() const { return !two_lines_ ? 1 : fx_ ? 3 : 2; }

// One line: 80 characters from 0x00. Two lines: 40 each at 0x00 and 0x40. Three lines: 16 each
// at 0x00, 0x10 and 0x20, the display RAM taken as one line of 80 as a display shift moves it.
std::optional<std::uint8_t> St7036::cell_address(int row, int column) const {
    if (visible_rows() == 2) return shifted(row == 0 ? 0x00 : 0x40, 40, column);
    return shifted(0x00, 80, row * 16 + column);
}

void St7036::report_settings(std::ostream& out) const { out << " contrast " << contrast_ << " table " << table_; }

}  // namespace sim
