// ST7565 dot-matrix LCD controller on SPI, with a 128 x 64 glass: 132 x 65 bits of display RAM
// in 9 pages, the command set the drivers use, the segment and common orderings and the start
// line that decide which RAM bit each dot of the glass shows.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "sim/devices/graphic_panel.h"
#include "sim/pins.h"
#include "sim/spi_bus.h"

namespace sim {

// The wiring of the example boards: CS RA4, A0 RC6, RST RC3, backlight RB10.
struct St7565Wiring {
    Pin cs, a0, reset, backlight;
};
St7565Wiring example_board_glcd_wiring();

class St7565 : public GraphicPanel {
public:
    static constexpr int ram_columns = 132, ram_pages = 9;
    // RAM holds this at power-up, so that a missing clear shows on the glass.
    static constexpr std::uint8_t power_up_pattern = 0x5A;
    // Electronic volume and regulator resistor ratio (1 + Rb/Ra = 5.0) after a reset.
    static constexpr int default_volume = 0x20, default_resistor_ratio = 4;

    // Attaches itself to the board's SPI1 bus.
    St7565(Board& board, std::string name, St7565Wiring wiring = example_board_glcd_wiring());

    // One byte as the controller latched it.
    struct Byte {
        bool data;  // A0 high
        std::uint8_t value;
        bool operator==(const Byte&) const = default;
    };
    const std::vector<Byte>& bytes() const { return bytes_; }
    std::vector<std::uint8_t> commands_since(std::size_t mark) const;
    std::vector<std::uint8_t> data_since(std::size_t mark) const;

    std::uint8_t ram(int column, int page) const { return ram_[static_cast<std::size_t>(page)][static_cast<std::size_t>(column)]; }
    int column() const { return column_; }
    int page() const { return page_; }
    int start_line() const { return start_line_; }
    int volume() const { return volume_; }
    int resistor_ratio() const { return resistor_ratio_; }
    bool display_on() const { return on_; }
    bool powered() const;  // booster, voltage regulator and voltage follower on
    bool backlight() const;
    int resets() const { return resets_; }

    bool pixel(int x, int y) const override;
    std::string kind() const override { return "glcd"; }
    bool lit() const override { return on_ && powered(); }
    void report(std::ostream& out) const override;

protected:
    bool dark_dots() const override { return true; }

private:
    class Port;
    void byte(bool data, std::uint8_t value);
    void command(std::uint8_t value);
    void reset();
    void internal_reset();

    St7565Wiring wiring_;
    std::array<std::array<std::uint8_t, ram_columns>, ram_pages> ram_{};
    std::vector<Byte> bytes_;
    // Controller registers (reset state in reset()).
    int column_ = 0, page_ = 0, start_line_ = 0, volume_ = default_volume, resistor_ratio_ = default_resistor_ratio;
    bool on_ = false, adc_reverse_ = false, com_reverse_ = false, inverse_ = false, all_on_ = false;
    int power_ = 0;  // power control bits: booster 4, regulator 2, follower 1
    int argument_of_ = -1;  // a two-byte command waiting for its second byte
    int resets_ = 0;
};

}  // namespace sim
