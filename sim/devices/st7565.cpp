// ST7565 controller model: command decoding, page and column addressing, display RAM and the
// mapping of RAM bits to the dots of a 128 x 64 glass.
#include "sim/devices/st7565.h"

#include <cstdio>

namespace sim {

St7565Wiring example_board_glcd_wiring() { return {pin("RA4"), pin("RC6"), pin("RC3"), pin("RB10")}; }

// The controller's serial port as a device on SPI1: A0 is sampled with the eighth clock.
class St7565::Port : public SpiDevice {
public:
    // SI is taken on rising SCL edges; the SCL period is 50 ns at 3.3 V and 100 ns at 2.7 V,
    // the slower of which the model holds the board to.
    Port(Board& board, St7565& lcd) : SpiDevice(board, lcd.name() + "-spi", lcd.wiring_.cs), lcd_(lcd) {
        clocked({SckEdge::rising, std::nullopt, 10e6});
    }
    std::uint8_t exchange(std::uint8_t mosi, const SpiClock&) override {
        lcd_.byte(board_.pins().level(lcd_.wiring_.a0), mosi);
        return 0;  // the serial interface has no data output
    }

private:
    St7565& lcd_;
};

St7565::St7565(Board& board, std::string name, St7565Wiring wiring)
    : GraphicPanel(board, std::move(name), 128, 64), wiring_(wiring) {
    for (auto& page : ram_) page.fill(power_up_pattern);
    board.spi(1).attach<Port>(*this);
    board.pins().on_change(wiring_.reset, [this](bool level, Cycles) {
        if (!level) reset();
    });
}

// The internal reset, which the reset command (0xE2) and the RST pin both run: addresses, start
// line, common output direction, electronic volume and regulator resistor ratio to their defaults.
void St7565::internal_reset() {
    column_ = page_ = start_line_ = 0;
    com_reverse_ = false;
    volume_ = default_volume;
    resistor_ratio_ = default_resistor_ratio;
}

// The RST pin also turns the display and its drive voltages off and the other modes to normal.
void St7565::reset() {
    ++resets_;
    internal_reset();
    on_ = adc_reverse_ = inverse_ = all_on_ = false;
    power_ = 0;
    argument_of_ = -1;
}

bool St7565::backlight() const { return board_.pins().level(wiring_.backlight); }

void St7565::byte(bool data, std::uint8_t value) {
    if (!board_.pins().level(wiring_.reset)) return;  // held in reset
    bytes_.push_back({data, value});
    if (!data) {
        command(value);
        return;
    }
    if (column_ < ram_columns) ram_[static_cast<std::size_t>(page_)][static_cast<std::size_t>(column_)] = value;
    if (column_ < ram_columns - 1) ++column_;  // the counter holds at the last column
}

void St7565::command(std::uint8_t c) {
    if (argument_of_ >= 0) {  // second byte of a two-byte command
        if (argument_of_ == 0x81) volume_ = c & 0x3F;
        argument_of_ = -1;    // indicator register and booster ratio: nothing on the glass
        return;
    }
    if (c <= 0x0F) column_ = (column_ & 0xF0) | c;
    else if (c <= 0x1F) column_ = ((c & 0x0F) << 4) | (column_ & 0x0F);
    else if (c >= 0x40 && c <= 0x7F) start_line_ = c & 0x3F;
    else if (c >= 0xB0 && c <= 0xBF) { if ((c & 0x0F) < ram_pages) page_ = c & 0x0F; }
    else if (c == 0xA0 || c == 0xA1) adc_reverse_ = c & 1;
    else if (c == 0xA4 || c == 0xA5) all_on_ = c & 1;
    else if (c == 0xA6 || c == 0xA7) inverse_ = c & 1;
    else if (c == 0xAE || c == 0xAF) on_ = c & 1;
    else if (c >= 0xC0 && c <= 0xCF) com_reverse_ = c & 0x08;
    else if (c == 0x81 || c == 0xAC || c == 0xAD || c == 0xF8) argument_of_ = c;
    else if (c == 0xE2) internal_reset();  // the display mode, the ADC and the power stay
    else if (c >= 0x20 && c <= 0x27) resistor_ratio_ = c & 0x07;
    else if (c >= 0x28 && c <= 0x2F) power_ = c & 0x07;  // booster, regulator, follower
    // 0xA2/0xA3 (bias), 0xE3 (no operation): analogue settings that do not change which dots
    // show.
}

// The glass needs the LCD drive voltages: without the booster, the regulator and the follower
// all on, no dot shows whatever the display RAM holds.
bool St7565::powered() const { return power_ == 0x07; }

bool St7565::pixel(int x, int y) const {
    if (!on_ || !powered()) return false;
    if (all_on_) return true;
    // The glass's dot x is wired to segment 131 - x and row y to common y. With the segment
    // order reversed (0xA1), RAM column n drives segment 131 - n, so the glass shows it at x = n.
    const int seg = 131 - x;
    const int column = adc_reverse_ ? 131 - seg : seg;
    const int com = com_reverse_ ? 63 - y : y;
    const int line = (start_line_ + com) % 64;
    const bool bit = (ram(column, line / 8) >> (line % 8)) & 1;
    return bit != inverse_;
}

std::vector<std::uint8_t> St7565::commands_since(std::size_t mark) const {
    std::vector<std::uint8_t> out;
    for (std::size_t i = mark; i < bytes_.size(); ++i)
        if (!bytes_[i].data) out.push_back(bytes_[i].value);
    return out;
}

std::vector<std::uint8_t> St7565::data_since(std::size_t mark) const {
    std::vector<std::uint8_t> out;
    for (std::size_t i = mark; i < bytes_.size(); ++i)
        if (bytes_[i].data) out.push_back(bytes_[i].value);
    return out;
}

void St7565::report(std::ostream& out) const {
    std::size_t data = 0;
    for (const Byte& b : bytes_) data += b.data;
    out << "glcd " << name() << " bytes commands " << bytes_.size() - data << " data " << data << " backlight "
        << (backlight() ? "on" : "off") << " contrast " << volume_ << '\n';
    GraphicPanel::report(out);
}

}  // namespace sim
