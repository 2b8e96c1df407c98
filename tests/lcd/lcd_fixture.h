// A board with the character LCD of the image's driver on the LCD connector, initialised as the
// examples do it. Every test ends with a check that no byte came before the controller was ready.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lcd.h"
#include "pic_32_bits_module_io.h"
#include "sim/devices/char_lcd.h"

#if defined(TEST_HD44780)
using LcdModel = sim::Hd44780;
#else
using LcdModel = sim::St7036;
#endif

class LcdTest : public ::testing::Test {
protected:
    sim::Board board{sim::Part::PIC32MX220F032B, 20'000'000};
    LcdModel& lcd = board.add<LcdModel>("LCD", sim::example_board_lcd_wiring());
    std::size_t mark = 0;

    void SetUp() override {
        IO_set_all_ports_as_inputs();
        LCD_initialize(20);
        start_log();
    }
    void TearDown() override {
        EXPECT_EQ(lcd.early_writes(), 0) << "a byte was latched while the controller was still busy";
    }
    // From here on, sent() lists what crossed the bus.
    void start_log() { mark = lcd.writes().size(); }
    std::vector<sim::LcdBusWrite> sent_writes() const {
        return {lcd.writes().begin() + static_cast<std::ptrdiff_t>(mark), lcd.writes().end()};
    }
    std::vector<uint8_t> sent() const { return lcd.instructions_since(mark); }
    // A row as the text is expected in it, padded with blanks to the width of the display.
    std::string row(const std::string& text) const { return text + std::string(lcd.columns() - text.size(), ' '); }
    double seconds_since(sim::Cycles start) { return board.chip().seconds(board.chip().now() - start); }
};

// n copies of an instruction byte.
inline std::vector<uint8_t> times(std::size_t n, uint8_t code) { return std::vector<uint8_t>(n, code); }
inline std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
