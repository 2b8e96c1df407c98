// SSD1306 OLED controller on I2C (address 0x3C) with a 128 x 64 or 128 x 32 glass: the control
// byte that tells a command stream from display data, commands with their argument bytes (kept
// across transactions, as the controller keeps them), horizontal, vertical and page addressing
// with the column and page windows, 128 x 64 bits of display RAM in 8 pages, and what the glass
// shows of it.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "sim/devices/graphic_panel.h"
#include "sim/i2c_bus.h"

namespace sim {

class Ssd1306 : public GraphicPanel {
public:
    static constexpr int ram_columns = 128, ram_pages = 8;
    static constexpr std::uint8_t i2c_address = 0x3C;
    static constexpr std::uint8_t power_up_pattern = 0xA5;  // so that a missing clear shows
    // Memory addressing modes (command 0x20); 3 is invalid.
    static constexpr int horizontal_addressing = 0, vertical_addressing = 1, page_addressing = 2,
                         invalid_addressing = 3;

    // Attaches itself to the board's I2C2 bus; `rows` is the glass: 64 or 32.
    Ssd1306(Board& board, std::string name, int rows = 64);

    // One transaction as the controller took it: the control byte and what followed.
    struct Transaction {
        std::vector<std::uint8_t> bytes;
        bool operator==(const Transaction&) const = default;
    };
    const std::vector<Transaction>& transactions() const { return transactions_; }

    std::uint8_t ram(int column, int page) const { return ram_[static_cast<std::size_t>(page)][static_cast<std::size_t>(column)]; }
    int column() const { return column_; }
    int page() const { return page_; }
    int contrast() const { return contrast_; }
    int multiplex() const { return multiplex_; }
    int com_pins() const { return com_pins_; }
    bool display_on() const { return on_; }
    bool charge_pump() const { return charge_pump_; }
    int data_bytes() const { return data_bytes_; }

    bool pixel(int x, int y) const override;
    std::string kind() const override { return "oled"; }
    bool lit() const override { return on_ && charge_pump_; }
    void report(std::ostream& out) const override;

protected:
    bool dark_dots() const override { return false; }

private:
    class Port;
    void byte(std::uint8_t value);
    void command(std::uint8_t c);
    void data(std::uint8_t d);
    void set_window(int& start, int& end, int& pointer, int first, int last);
    int pad_of_glass_row(int y) const;

    std::array<std::array<std::uint8_t, ram_columns>, ram_pages> ram_{};
    std::vector<Transaction> transactions_;
    // Transaction state: waiting for a control byte, and what it said.
    bool expect_control_ = true, data_mode_ = false, single_ = false;
    // The command being assembled and how many argument bytes it still needs.
    std::uint8_t pending_ = 0;
    int arguments_left_ = 0;
    std::vector<std::uint8_t> arguments_;
    // Controller registers at their reset values.
    int column_ = 0, page_ = 0, start_line_ = 0, offset_ = 0, contrast_ = 0x7F, multiplex_ = 63;
    int addressing_ = page_addressing, com_pins_ = 0x12, data_bytes_ = 0;
    int page_column_start_ = 0;  // the column start of page addressing
    int column_start_ = 0, column_end_ = ram_columns - 1, page_start_ = 0, page_end_ = ram_pages - 1;
    bool on_ = false, charge_pump_ = false, segment_remap_ = false, com_remap_ = false;
    bool inverse_ = false, all_on_ = false;
};

}  // namespace sim
