// Character-LCD controllers on a parallel bus of port pins (HD44780-style: E, RS, R/W and the
// data lines D4-D7 of a 4-bit bus; D0-D3 are not connected and read as 0). The bus part is the
// same for every controller: it takes RS and R/W as E rises and the data nibble as E falls,
// starts in 8-bit mode and pairs nibbles, high first, once a function set has chosen 4 bits.
// Each controller decodes the bytes with its own instruction set, keeps display RAM,
// character-generator RAM and the address counter, and shows the visible part of its display RAM
// as a text grid.
//
// The model checks the bus: a read cycle (R/W high) and a change of RS or R/W while E is high
// (or at the very moment it falls) stop the run. Instructions take their execution time at the
// slowest oscillator the controller's datasheet allows, unless the script asks for the typical
// one; a byte latched before the previous one has had its execution time (or within the power-on
// wait) finds the controller busy: it is not executed, and is counted and listed as early.
//
// Script: "typical" (execution times at the typical oscillator from now on).
// Report lines:
//   lcd <name> controller <ST7036|HD44780> rows <n> columns <n> display <on|off> cursor <on|off>
//       blink <on|off> [contrast <0..63> table <0..3>] backlight <on|off>   (one line)
//   lcd <name> row <n> |<text>|
//   lcd <name> writes <n> early <n> least_slack_us <t> after 0x<byte> oscillator_khz <f>
//   lcd <name> early_write <seconds> 0x<byte> <instruction|data>   (the first few)
// In the text, the character codes show as ASCII, 0xDF as the degree sign, 0x7E and 0x7F as
// arrows, user-defined characters 0-7 (and their copies 8-15) as ⓪ to ⑦, and any other ROM
// character as ▒.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/board.h"

namespace sim {

struct CharLcdWiring {
    Pin e, rs, rw, d4, d5, d6, d7;
    std::optional<Pin> backlight;  // lit while the pin is high
};
// The character-LCD connector of the example boards: E RB7, R/W RB8, RS RB9, D4 RB10, D5 RB11,
// D6 RB13, D7 RB15, backlight RA0.
CharLcdWiring example_board_lcd_wiring();

// One byte the controller took from the bus (in 8-bit mode a single nibble, in bits 7..4).
struct LcdBusWrite {
    Cycles at;
    bool data;  // RS high: display data; low: an instruction
    std::uint8_t value;
    bool four_bit;  // assembled from two nibbles
    bool operator==(const LcdBusWrite&) const = default;
};

class CharLcd : public BoardPart {
public:
    // What a person sees, row by row from 1; every row blank while the display is off.
    int rows() const;
    int columns() const { return columns_; }
    std::string line(int row) const;
    std::vector<std::uint8_t> row_codes(int row) const;  // the character codes shown
    std::optional<std::pair<int, int>> cursor_cell() const;  // row and column from 1, if on screen

    std::uint8_t ddram(std::uint8_t address) const { return ddram_[address & 0x7F]; }
    std::uint8_t cgram(std::uint8_t address) const { return cgram_[address & 0x3F]; }
    std::uint8_t address_counter() const { return ac_; }
    int display_shift() const { return shift_; }
    bool display_on() const { return display_on_; }
    bool cursor_shown() const { return cursor_on_; }
    bool cursor_blinks() const { return blink_on_; }
    bool four_bit_mode() const { return !eight_bit_; }
    bool backlight() const;

    // The bus, byte by byte, and its timing.
    const std::vector<LcdBusWrite>& writes() const { return writes_; }
    std::vector<std::uint8_t> instructions_since(std::size_t first_write) const;
    int early_writes() const { return static_cast<int>(early_.size()); }
    // The least time between the end of an execution and the next latch, and the byte whose
    // execution it followed.
    std::optional<Cycles> least_slack() const { return least_slack_; }
    std::uint8_t least_slack_after() const { return least_slack_after_; }

    // Execution times at the typical oscillator instead of the slowest.
    void use_typical_oscillator() { typical_oscillator_ = true; }
    double oscillator_hz() const;

    bool handle(const std::string& action, const std::vector<std::string>& args) override;
    void report(std::ostream& out) const override;

protected:
    // The basic instruction set of the HD44780, which the ST7036 keeps in its instruction table 0:
    //   0x01 clear, 0x02 home, 0x04 entry mode (I/D 0x02, S 0x01), 0x08 display control
    //   (D 0x04, C 0x02, B 0x01), 0x10 cursor or display shift (S/C 0x08, R/L 0x04), 0x20 function
    //   set (DL 0x10, N 0x08), 0x40 set CGRAM address, 0x80 set DDRAM address.
    // A controller with more instructions overrides the groups it reads differently.
    virtual void shift_instruction(std::uint8_t code);   // 0x10-0x1F
    virtual void function_set(std::uint8_t code);        // 0x20-0x3F
    virtual void cgram_instruction(std::uint8_t code);   // 0x40-0x7F
    virtual void write_data(std::uint8_t value);
    void clear_display();
    void return_home();
    void entry_mode(std::uint8_t code);
    void display_control(std::uint8_t code);
    void cursor_or_display_shift(std::uint8_t code);
    void set_cgram_address(std::uint8_t code);
    void set_ddram_address(std::uint8_t code);

    // The controller's own parts.
    virtual const char* controller() const = 0;
    // At the typical oscillator; the bus scales it to the oscillator in use.
    virtual double execution_seconds(bool data, std::uint8_t value) const = 0;
    // The datasheet's typical and slowest oscillator.
    virtual double typical_oscillator_hz() const = 0;
    virtual double slowest_oscillator_hz() const = 0;
    // Display RAM behind a visible cell, row and column from 0, or none for a dark cell.
    virtual std::optional<std::uint8_t> cell_address(int row, int column) const = 0;
    virtual int visible_rows() const = 0;
    // Display RAM as two lines of 40 (0x00-0x27, 0x40-0x67), or as one line of 80 (0x00-0x4F).
    virtual bool forty_character_lines() const = 0;
    virtual void report_settings(std::ostream&) const {}

    CharLcd(Board& board, std::string name, const CharLcdWiring& wiring, int columns);

    // A visible cell at window position `column` of a display line `length` characters long that
    // starts at `base`, with the display shift applied.
    std::uint8_t shifted(std::uint8_t base, int length, int column) const;

    enum class Ram { ddram, cgram, other };
    Ram target_ = Ram::ddram;  // where data writes go
    std::uint8_t ac_ = 0;
    bool two_lines_ = false;   // N of the last function set
    std::array<std::uint8_t, 128> ddram_{};

private:
    void on_enable(bool level);
    void on_address_line(const char* line);
    void latch_timing();
    void take(bool data, std::uint8_t value, bool four_bit);
    void instruction(std::uint8_t code);
    std::uint8_t next_ddram_address(std::uint8_t address, bool increment) const;

    CharLcdWiring wiring_;
    int columns_;
    // Bus state
    bool enabled_ = false;      // E high
    bool data_cycle_ = false;   // RS as E rose
    Cycles fell_at_ = ~Cycles{0};
    bool typical_oscillator_ = false;
    bool eight_bit_ = true, eight_bit_next_ = true;
    std::optional<std::uint8_t> high_nibble_;
    Cycles busy_until_ = 0;
    std::uint8_t last_value_ = 0;
    std::vector<LcdBusWrite> writes_;
    std::vector<LcdBusWrite> early_;
    std::optional<Cycles> least_slack_;
    std::uint8_t least_slack_after_ = 0;
    // Controller state
    std::array<std::uint8_t, 64> cgram_{};
    bool increment_ = true, shift_on_write_ = false;
    bool display_on_ = false, cursor_on_ = false, blink_on_ = false;
    int shift_ = 0;  // how many places the content has moved right
    bool latch_early_ = false;  // a latch of the byte under way came too soon
};

// Sitronix ST7036 on a glass of 16 columns: one, two or three lines, chosen by the function
// set's N bit and the bias-set instruction's FX bit. The instruction table bits (IS) of the last
// function set decide what 0x10-0x1F and 0x40-0x7F mean.
class St7036 : public CharLcd {
public:
    St7036(Board& board, std::string name, const CharLcdWiring& wiring);
    int instruction_table() const { return table_; }
    int contrast() const { return contrast_; }  // C5..C0
    bool booster_on() const { return booster_; }
    bool follower_on() const { return follower_; }
    int amplifier_ratio() const { return amplifier_ratio_; }
    bool three_lines() const { return two_lines_ && fx_; }
    bool bias_one_fourth() const { return bias_one_fourth_; }
    std::uint8_t icon_ram(int address) const { return icons_[address & 0x0F]; }

protected:
    const char* controller() const override { return "ST7036"; }
    void shift_instruction(std::uint8_t code) override;
    void function_set(std::uint8_t code) override;
    void cgram_instruction(std::uint8_t code) override;
    void write_data(std::uint8_t value) override;
    double execution_seconds(bool data, std::uint8_t value) const override;
    double typical_oscillator_hz() const override;
    double slowest_oscillator_hz() const override;
    std::optional<std::uint8_t> cell_address(int row, int column) const override;
    int visible_rows() const override;
    bool forty_character_lines() const override { return two_lines_ && !fx_; }
    void report_settings(std::ostream& out) const override;

private:
    int table_ = 0;
    bool fx_ = false, bias_one_fourth_ = false, double_height_ = false;
    bool icons_on_ = false, booster_ = false, follower_ = false;
    int amplifier_ratio_ = 0, contrast_ = 0;
    std::uint8_t icon_address_ = 0;
    std::array<std::uint8_t, 16> icons_{};
};

// Hitachi HD44780 (and compatibles) on a glass of four rows of 20: display lines 1 and 2 of 40
// characters (0x00-0x27, 0x40-0x67), each shown as two rows (rows 1 and 3, rows 2 and 4).
class Hd44780 : public CharLcd {
public:
    Hd44780(Board& board, std::string name, const CharLcdWiring& wiring);

protected:
    const char* controller() const override { return "HD44780"; }
    double execution_seconds(bool data, std::uint8_t value) const override;
    double typical_oscillator_hz() const override;
    double slowest_oscillator_hz() const override;
    std::optional<std::uint8_t> cell_address(int row, int column) const override;
    int visible_rows() const override { return 4; }
    bool forty_character_lines() const override { return two_lines_; }
};

// The LCD lines of an image run's report, for tests.
struct LcdReport {
    std::vector<std::string> rows;
    std::map<std::string, std::string> fields;  // "contrast" -> "63", "early" -> "0" ...
    const std::string& line(int row) const;      // from 1
    std::string field(const std::string& key) const;
    static LcdReport from(const std::string& report_text, const std::string& part = "LCD");
};

}  // namespace sim
