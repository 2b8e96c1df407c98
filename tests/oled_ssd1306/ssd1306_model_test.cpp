// The SSD1306 model on its own, fed transactions as the I2C bus delivers them: commands with
// their argument bytes, segment remap when data is written, the three addressing modes with
// their windows and the commands each mode ignores, and which RAM line each row of the 64-row
// and the 32-row glass shows under the multiplex ratio and the COM pins configuration.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "sim/devices/ssd1306.h"
#include "sim/i2c_bus.h"

namespace {

class Ssd1306Model : public ::testing::Test {
protected:
    sim::Board board{sim::Part::PIC32MX150F128D, 16'000'000};

    // One write transaction: the control byte and what follows it.
    static void send(sim::I2cDevice& port, std::uint8_t control, std::initializer_list<std::uint8_t> bytes) {
        port.start();
        port.addressed(sim::Ssd1306::i2c_address, false);
        port.write(control);
        for (std::uint8_t b : bytes) port.write(b);
    }
    void commands(sim::Ssd1306& oled, std::initializer_list<std::uint8_t> bytes) { send(port_of(oled), 0x00, bytes); }
    void data(sim::Ssd1306& oled, std::initializer_list<std::uint8_t> bytes) { send(port_of(oled), 0x40, bytes); }
    sim::I2cDevice& port_of(sim::Ssd1306& oled) { return board.part_as<sim::I2cDevice>(oled.name() + "-i2c"); }

    // On, with the charge pump, page addressing and RAM cleared.
    void power_up(sim::Ssd1306& oled) {
        commands(oled, {0x8D, 0x14, 0xAF, 0x20, 0x02, 0xB0, 0x10, 0x00});
        for (int page = 0; page < 8; ++page) {
            commands(oled, {static_cast<std::uint8_t>(0xB0 | page), 0x10, 0x00});
            for (int i = 0; i < 128; ++i) data(oled, {0x00});
        }
    }
    // Marks RAM line `line` in column 0 (the glass's x 127, as the segment order is normal).
    void mark_line(sim::Ssd1306& oled, int line) {
        commands(oled, {static_cast<std::uint8_t>(0xB0 | line / 8), 0x10, 0x00});
        data(oled, {static_cast<std::uint8_t>(1u << (line % 8))});
    }
    // The glass rows lit in its column x 127.
    static std::vector<int> lit_rows(const sim::Ssd1306& oled) {
        std::vector<int> rows;
        for (int y = 0; y < oled.height(); ++y)
            if (oled.pixel(127, y)) rows.push_back(y);
        return rows;
    }
};

TEST_F(Ssd1306Model, ScrollSetUpTakesSixArgumentBytesEvenAcrossTransactions) {
    auto& oled = board.add<sim::Ssd1306>("OLED");
    power_up(oled);
    commands(oled, {0x27});                    // horizontal scroll set-up, arguments to come
    commands(oled, {0x10, 0x00});              // taken as its first two arguments
    commands(oled, {0xB3});                    // third
    commands(oled, {0x00, 0x00, 0xFF});        // the last three
    commands(oled, {0xB2, 0x11, 0x04});        // commands again
    EXPECT_EQ(oled.page(), 2);
    EXPECT_EQ(oled.column(), 0x14);
    data(oled, {0x81});
    EXPECT_EQ(oled.ram(0x14, 2), 0x81);
    // The no-operation command takes no argument.
    commands(oled, {0xE3, 0xB5, 0x10, 0x00});
    EXPECT_EQ(oled.page(), 5);
    EXPECT_EQ(oled.column(), 0);
}

TEST_F(Ssd1306Model, SegmentRemapActsWhenDataIsWritten) {
    auto& oled = board.add<sim::Ssd1306>("OLED");
    power_up(oled);
    commands(oled, {0xA1, 0xB0, 0x10, 0x00});
    data(oled, {0x01});                        // column 0 lands on segment 127
    commands(oled, {0xA0, 0xB0, 0x10, 0x01});
    data(oled, {0x02});                        // column 1, now on segment 1
    EXPECT_EQ(oled.ram(127, 0), 0x01);
    EXPECT_EQ(oled.ram(1, 0), 0x02);
    EXPECT_EQ(oled.ram(0, 0), 0x00) << "a remap after writing does not move what is in RAM";
}

TEST_F(Ssd1306Model, EachAddressingModeWalksItsWindowAndWrapsToItsStart) {
    // Bytes 1, 2, 3, ... written after the settings; where each one lands in RAM.
    struct Cell {
        int column, page;
    };
    const struct {
        const char* what;
        std::initializer_list<std::uint8_t> settings;
        std::vector<Cell> cells;
    } cases[] = {
        {"horizontal: along the page, then the next page, then back to the window's start",
         {0x20, 0x00, 0x21, 126, 127, 0x22, 6, 7}, {{126, 6}, {127, 6}, {126, 7}, {127, 7}, {126, 6}}},
        {"vertical: down the column, then the next column, then back to the window's start",
         {0x20, 0x01, 0x21, 10, 11, 0x22, 2, 4}, {{10, 2}, {10, 3}, {10, 4}, {11, 2}, {11, 3}, {11, 4}, {10, 2}}},
        {"page: along the page, from its last column back to the column start; the page stays",
         {0xB3, 0x17, 0x0E}, {{126, 3}, {127, 3}, {126, 3}}},
        {"page start and column start in horizontal addressing: ignored",
         {0x20, 0x00, 0x21, 40, 50, 0x22, 5, 6, 0xB1, 0x10, 0x03}, {{40, 5}, {41, 5}}},
        {"page start and column start in vertical addressing: ignored",
         {0x20, 0x01, 0x21, 40, 50, 0x22, 5, 6, 0xB1, 0x10, 0x03}, {{40, 5}, {40, 6}, {41, 5}}},
        {"windows in page addressing: ignored", {0xB2, 0x10, 0x05, 0x21, 60, 70, 0x22, 4, 5}, {{5, 2}, {6, 2}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto& oled = board.add<sim::Ssd1306>("OLED" + std::to_string(n++));
        power_up(oled);
        commands(oled, c.settings);
        // Where each byte should be (a cell written twice holding the later one), and nothing else.
        std::map<std::pair<int, int>, int> expected;
        for (std::size_t i = 0; i < c.cells.size(); ++i) {
            data(oled, {static_cast<std::uint8_t>(i + 1)});
            expected[{c.cells[i].column, c.cells[i].page}] = static_cast<int>(i + 1);
        }
        for (int page = 0; page < 8; ++page)
            for (int column = 0; column < 128; ++column) {
                const auto it = expected.find({column, page});
                EXPECT_EQ(oled.ram(column, page), it == expected.end() ? 0 : it->second)
                    << c.what << ": column " << column << ", page " << page;
            }
    }
}

TEST_F(Ssd1306Model, TheInvalidAddressingModeWritesNothing) {
    auto& oled = board.add<sim::Ssd1306>("OLED");
    power_up(oled);
    commands(oled, {0x20, 0x03});
    data(oled, {0xFF, 0xFF});
    for (int page = 0; page < 8; ++page)
        for (int column = 0; column < 128; ++column) ASSERT_EQ(oled.ram(column, page), 0) << column << ", " << page;
}

TEST_F(Ssd1306Model, GlassRowsFollowTheMultiplexRatioAndTheComPins) {
    // Each panel shows its RAM lines on its rows only with the settings it is made for; wrong
    // values show another line on a row, or none.
    const struct {
        int glass;
        std::initializer_list<std::uint8_t> settings;
        int line;
        std::vector<int> rows;
        const char* what;
    } cases[] = {
        {64, {0xA8, 0x3F, 0xDA, 0x12, 0xC8}, 0, {0}, "64 rows, alternative pins, scan remapped"},
        {64, {0xA8, 0x3F, 0xDA, 0x12, 0xC8}, 37, {37}, "64 rows, a line of the lower half"},
        {64, {0xA8, 0x3F, 0xDA, 0x02, 0xC8}, 1, {2}, "64 rows with sequential pins: line 1 two rows down"},
        {64, {0xA8, 0x3F, 0xDA, 0x02, 0xC8}, 32, {1}, "64 rows with sequential pins: line 32 on row 1"},
        {64, {0xA8, 0x3F, 0xDA, 0x32, 0xC8}, 0, {1}, "64 rows, left and right swapped"},
        {64, {0xA8, 0x3F, 0xDA, 0x12, 0xC0}, 0, {63}, "64 rows, scan not remapped: upside down"},
        {64, {0xA8, 0x1F, 0xDA, 0x12, 0xC8}, 0, {32}, "64 rows driven with 32: line 0 half way down"},
        {32, {0xA8, 0x1F, 0xDA, 0x02, 0xC8}, 0, {0}, "32 rows, sequential pins"},
        {32, {0xA8, 0x1F, 0xDA, 0x02, 0xC8}, 31, {31}, "32 rows, the last line"},
        {32, {0xA8, 0x3F, 0xDA, 0x02, 0xC8}, 0, {}, "32 rows driven with 64: lines 32-63 show"},
        {32, {0xA8, 0x3F, 0xDA, 0x02, 0xC8}, 32, {0}, "32 rows driven with 64, line 32"},
        {32, {0xA8, 0x1F, 0xDA, 0x12, 0xC8}, 0, {}, "32 rows with alternative pins"},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto& oled = board.add<sim::Ssd1306>("OLED" + std::to_string(n++), c.glass);
        power_up(oled);
        commands(oled, c.settings);
        mark_line(oled, c.line);
        EXPECT_EQ(lit_rows(oled), c.rows) << c.what;
    }
}

}  // namespace
