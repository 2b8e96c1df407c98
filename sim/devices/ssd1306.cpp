// SSD1306 model: control bytes, the command set with argument counts, addressing, RAM and glass.
#include "sim/devices/ssd1306.h"

#include <cstdio>

namespace sim {

namespace {

// Argument bytes that follow a command byte.
int arguments_of(std::uint8_t c) {
    switch (c) {
        case 0x20: case 0x81: case 0x8D: case 0xA8: case 0xD3: case 0xD5: case 0xD9: case 0xDA: case 0xDB:
            return 1;
        case 0x21: case 0x22:  // column and page address ranges
            return 2;
        case 0x26: case 0x27:  // horizontal scroll set-up
            return 6;
        case 0x29: case 0x2A:
            return 5;
        case 0xA3:
            return 2;
        default:
            return 0;
    }
}

// One step of an address pointer inside its window: from the end back to the start. A start
// beyond the end runs on to the last address of RAM and round to 0 before it meets the end.
int advance(int pointer, int start, int end, int size) { return pointer == end ? start : (pointer + 1) % size; }

}  // namespace

class Ssd1306::Port : public I2cDevice {
public:
    Port(Board& board, Ssd1306& oled) : I2cDevice(board, oled.name() + "-i2c", i2c_address), oled_(oled) {
        set_max_scl_hz(400e3);  // a clock cycle of at least 2.5 us
    }
    void start() override {
        oled_.expect_control_ = true;
        open_ = false;
    }
    bool addressed(std::uint8_t, bool read) override {
        if (!read) {
            oled_.transactions_.push_back({});
            open_ = true;
        }
        return true;
    }
    bool write(std::uint8_t byte) override {
        if (open_) oled_.transactions_.back().bytes.push_back(byte);
        oled_.byte(byte);
        return true;
    }
    std::uint8_t read() override { return oled_.lit() ? 0x00 : 0x40; }  // status: bit 6 display off

private:
    Ssd1306& oled_;
    bool open_ = false;
};

Ssd1306::Ssd1306(Board& board, std::string name, int rows) : GraphicPanel(board, std::move(name), 128, rows) {
    for (auto& page : ram_) page.fill(power_up_pattern);
    board.i2c(2).attach<Port>(*this);
}

void Ssd1306::byte(std::uint8_t value) {
    if (expect_control_) {
        // Co (bit 7) clear: the rest of the transaction is one stream; D/C# (bit 6) tells which.
        data_mode_ = value & 0x40;
        single_ = value & 0x80;
        expect_control_ = false;
        return;
    }
    if (data_mode_) data(value);
    else command(value);
    if (single_) expect_control_ = true;
}

void Ssd1306::command(std::uint8_t c) {
    if (arguments_left_ > 0) {
        arguments_.push_back(c);
        if (--arguments_left_ > 0) return;
        const std::uint8_t a = arguments_[0];
        switch (pending_) {
            case 0x20: addressing_ = a & 0x03; break;
            case 0x21: set_window(column_start_, column_end_, column_, a & 0x7F, arguments_[1] & 0x7F); break;
            case 0x22: set_window(page_start_, page_end_, page_, a & 0x07, arguments_[1] & 0x07); break;
            case 0x81: contrast_ = a; break;
            case 0x8D: charge_pump_ = (a & 0x04) != 0; break;
            case 0xA8: multiplex_ = a & 0x3F; break;
            case 0xD3: offset_ = a & 0x3F; break;
            case 0xDA: com_pins_ = a; break;
            default: break;  // clock, pre-charge, VCOMH, scrolling: nothing on the glass
        }
        return;
    }
    if (const int n = arguments_of(c)) {
        pending_ = c;
        arguments_left_ = n;
        arguments_.clear();
        return;
    }
    if (c <= 0x1F || (c >= 0xB0 && c <= 0xB7)) {
        // The column start nibbles and the page start are page addressing commands; in the other
        // modes the controller is not documented to take them, and the model ignores them.
        if (addressing_ != page_addressing) return;
        if (c >= 0xB0) {
            page_ = c & 0x07;
            return;
        }
        if (c >= 0x10) page_column_start_ = ((c & 0x07) << 4) | (page_column_start_ & 0x0F);
        else page_column_start_ = (page_column_start_ & 0xF0) | c;
        column_ = page_column_start_;
        return;
    }
    if (c >= 0x40 && c <= 0x7F) start_line_ = c & 0x3F;
    else if (c == 0xA0 || c == 0xA1) segment_remap_ = c & 1;
    else if (c == 0xA4 || c == 0xA5) all_on_ = c & 1;
    else if (c == 0xA6 || c == 0xA7) inverse_ = c & 1;
    else if (c == 0xAE || c == 0xAF) on_ = c & 1;
    else if (c == 0xC0 || c == 0xC8) com_remap_ = c & 0x08;
}

// The column and page ranges are horizontal and vertical addressing commands: each sets its
// window and puts the pointer at the window's start. Page addressing leaves them unset.
void Ssd1306::set_window(int& start, int& end, int& pointer, int first, int last) {
    if (addressing_ != horizontal_addressing && addressing_ != vertical_addressing) return;
    start = first;
    end = last;
    pointer = first;
}

void Ssd1306::data(std::uint8_t d) {
    ++data_bytes_;
    if (addressing_ == invalid_addressing) return;  // no pointer the byte could be written at
    // Segment remap acts on data as it is written: the byte lands on the mirrored segment.
    const int segment = segment_remap_ ? 127 - column_ : column_;
    ram_[static_cast<std::size_t>(page_)][static_cast<std::size_t>(segment)] = d;
    switch (addressing_) {
        case horizontal_addressing:  // along the page, then on to the next page of the window
            if (column_ == column_end_) page_ = advance(page_, page_start_, page_end_, ram_pages);
            column_ = advance(column_, column_start_, column_end_, ram_columns);
            break;
        case vertical_addressing:  // down the column, then on to the next column of the window
            if (page_ == page_end_) column_ = advance(column_, column_start_, column_end_, ram_columns);
            page_ = advance(page_, page_start_, page_end_, ram_pages);
            break;
        default:  // page addressing: along the page, from its last column back to the column start
            column_ = advance(column_, page_column_start_, ram_columns - 1, ram_columns);
            break;
    }
}

namespace {

// The COM pins configuration (0xDA) routes the controller's COM signals to its output pads:
// sequential, COM n on pad n; alternative (bit 4), the even COMs on pads 0-31 and the odd ones
// on pads 32-63; the left/right remap (bit 5) swaps the two halves of the pads.
int pad_of_com(int com, int config) {
    const int pad = (config & 0x10) ? (com % 2 ? 32 : 0) + com / 2 : com;
    return (config & 0x20) ? (pad + 32) % 64 : pad;
}

int com_of_pad(int pad, int config) {
    if (config & 0x20) pad = (pad + 32) % 64;
    return (config & 0x10) ? (pad < 32 ? 2 * pad : 2 * (pad - 32) + 1) : pad;
}

// A scan row drives COM row (0xC0) or COM N - 1 - row (0xC8), N being the multiplex ratio.
int com_of_row(int row, int rows, bool remapped) { return remapped ? rows - 1 - row : row; }

}  // namespace

// The glass is wired for the settings its modules are made for: the 64-row glass for 64 rows
// with alternative COM pins, the 32-row glass for 32 rows with sequential ones, both with the
// COM scan remapped. Other settings drive its rows from other RAM lines, or not at all.
int Ssd1306::pad_of_glass_row(int y) const {
    const int rows = height();
    return pad_of_com(com_of_row(y, rows, true), rows == 64 ? 0x12 : 0x02);
}

bool Ssd1306::pixel(int x, int y) const {
    if (!lit()) return false;
    const int rows = multiplex_ + 1;
    const int com = com_of_pad(pad_of_glass_row(y), com_pins_);
    const int row = com_of_row(com, rows, com_remap_);
    if (row < 0 || row >= rows) return false;  // a pad beyond the multiplex ratio is not driven
    if (all_on_) return true;
    const int segment = 127 - x;  // the glass's dot x is segment 127 - x
    const int line = (row + start_line_ + offset_) % 64;
    const bool bit = (ram(segment, line / 8) >> (line % 8)) & 1;
    return bit != inverse_;
}

void Ssd1306::report(std::ostream& out) const {
    out << "oled " << name() << " transactions " << transactions_.size() << " data " << data_bytes_ << " contrast "
        << contrast_ << " multiplex " << multiplex_ + 1 << '\n';
    GraphicPanel::report(out);
}

}  // namespace sim
