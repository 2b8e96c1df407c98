// The character-LCD models driven pin by pin from the test, without a driver: the bus modes, the
// timing checks, the ST7036 instruction tables, the HD44780 address counter, and the report.
#include <gtest/gtest.h>

#include <sstream>

#include "pic32mx_hw.h"
#include "sim/devices/char_lcd.h"

namespace {

constexpr uint32_t TRISBCLR = 0xBF886114, LATBCLR = 0xBF886134, LATBSET = 0xBF886138;
constexpr uint32_t E = 1u << 7, RW = 1u << 8, RS = 1u << 9;
constexpr uint32_t D[4] = {1u << 10, 1u << 11, 1u << 13, 1u << 15};

// A bus master on the LCD connector: nibbles with a pulse on E, bytes of two nibbles.
template <class Model>
class CharLcdModel : public ::testing::Test {
protected:
    sim::Board board{sim::Part::PIC32MX220F032B, 20'000'000};
    Model& lcd = board.add<Model>("LCD", sim::example_board_lcd_wiring());

    void SetUp() override {
        hw::write32(0xBF886100, 0);  // ANSELB: digital
        hw::write32(LATBCLR, 0xFFFF);
        hw::write32(TRISBCLR, E | RW | RS | D[0] | D[1] | D[2] | D[3]);
        wait(50e-3);  // the power-on wait
    }
    void wait(double seconds) { board.chip().cpu_cycles(board.chip().cycles(seconds)); }
    void nibble(bool data, uint8_t value, double gap = 1e-3) {
        hw::write32(data ? LATBSET : LATBCLR, RS);
        for (int i = 0; i < 4; ++i) hw::write32((value >> i) & 1 ? LATBSET : LATBCLR, D[i]);
        hw::write32(LATBSET, E);
        wait(gap);
        hw::write32(LATBCLR, E);
        wait(gap);
    }
    void byte(bool data, uint8_t value) {
        nibble(data, value >> 4);
        nibble(data, value & 0x0F);
    }
    // Instructions paced for the slowest oscillator: clear and home get 3 ms, every other byte 2.
    void instructions(std::initializer_list<uint8_t> codes) {
        for (uint8_t c : codes) {
            byte(false, c);
            if (c == 0x01 || (c & 0xFE) == 0x02) wait(1e-3);
        }
    }
    void text(const std::string& s) {
        for (char c : s) byte(true, static_cast<uint8_t>(c));
    }
    // The start-up of the drivers, in 4-bit mode with two display lines.
    void four_bit(uint8_t function_set) {
        for (uint8_t n : {0x3, 0x3, 0x3, 0x2}) nibble(false, n, 5e-3);
        instructions({function_set, 0x0C, 0x01, 0x06});
    }
    std::string row(const std::string& s) const { return s + std::string(lcd.columns() - s.size(), ' '); }
};

using St7036Model = CharLcdModel<sim::St7036>;
using Hd44780Model = CharLcdModel<sim::Hd44780>;

TEST_F(Hd44780Model, NibblesAreWholeBytesIn8BitModeAndPairUpIn4BitMode) {
    EXPECT_FALSE(lcd.four_bit_mode());
    nibble(false, 0x2);  // 8-bit function set 0x20: from now on 4 bits
    EXPECT_TRUE(lcd.four_bit_mode());
    nibble(false, 0x2);
    EXPECT_EQ(lcd.writes().size(), 1u) << "half a byte executes nothing";
    nibble(false, 0x8);
    instructions({0x0C, 0x01});
    text("ok");
    ASSERT_EQ(lcd.writes().size(), 6u);
    EXPECT_EQ(lcd.writes()[0], (sim::LcdBusWrite{lcd.writes()[0].at, false, 0x20, false}));
    EXPECT_EQ(lcd.writes()[1], (sim::LcdBusWrite{lcd.writes()[1].at, false, 0x28, true}));
    EXPECT_EQ(lcd.line(1), row("ok"));
    EXPECT_EQ(lcd.rows(), 4);
}

TEST_F(Hd44780Model, ThreeFunctionSetsResynchroniseFromAnyNibble) {
    four_bit(0x28);
    text("x");
    nibble(false, 0x0);  // a stray high nibble
    for (uint8_t n : {0x3, 0x3, 0x3, 0x2}) nibble(false, n, 5e-3);
    EXPECT_TRUE(lcd.four_bit_mode());
    instructions({0x28, 0x01});
    text("y");
    EXPECT_EQ(lcd.line(1), row("y"));
    EXPECT_EQ(lcd.early_writes(), 0);
}

// A clear takes 1.52 ms at the typical oscillator of 270 kHz and 2.16 ms at the slowest the
// datasheet allows, 190 kHz, which the model runs at unless told otherwise. A byte latched
// before that finds the controller busy and is not taken: here a jump to line 2.
TEST_F(Hd44780Model, AByteLatchedWhileTheControllerIsBusyIsNotTaken) {
    const struct {
        bool typical;
        double latched_ms;  // after the clear was latched
        bool taken;
    } cases[] = {{false, 2.0, false}, {false, 2.2, true}, {true, 1.45, false}, {true, 1.6, true}};
    four_bit(0x28);
    int early = 0;
    for (auto c : cases) {
        SCOPED_TRACE((c.typical ? "typical oscillator, " : "slowest oscillator, ") + std::to_string(c.latched_ms) + " ms");
        if (c.typical) lcd.use_typical_oscillator();
        byte(false, 0x01);  // latched as the second nibble's E falls, 1 ms before byte() returns
        wait(c.latched_ms * 1e-3 - 1.1e-3);
        nibble(false, 0xC, 0.1e-3);
        nibble(false, 0x0);
        wait(3e-3);
        text("a");
        EXPECT_EQ(lcd.line(c.taken ? 2 : 1), row("a"));
        if (!c.taken) ++early;
        EXPECT_EQ(lcd.early_writes(), early);
        std::ostringstream out;
        lcd.report(out);
        EXPECT_EQ(sim::LcdReport::from(out.str()).field("oscillator_khz"), c.typical ? "270" : "190");
        EXPECT_EQ(out.str().find("early_write") != std::string::npos, early > 0) << out.str();
    }
}

// RS and R/W are taken as E rises and must hold until E has fallen.
TEST_F(Hd44780Model, RsOrRwChangedWhileEIsHighStopsTheRun) {
    four_bit(0x28);
    const struct {
        const char* name;
        uint32_t line;
        bool with_the_fall;  // in the same write as E falling, else while E is high
    } cases[] = {{"RS while E is high", RS, false}, {"R/W while E is high", RW, false}, {"RS as E falls", RS, true}};
    for (auto c : cases) {
        hw::write32(LATBSET, E);
        wait(1e-3);
        try {
            if (c.with_the_fall) {
                hw::write32(0xBF886130, hw::read32(0xBF886130) ^ (E | c.line));  // LATB
            } else {
                hw::write32(LATBSET, c.line);
            }
            FAIL() << c.name << " went through";
        } catch (const sim::Stop& stop) {
            EXPECT_EQ(stop.reason, sim::Stop::Reason::fault) << c.name;
        }
        hw::write32(LATBCLR, E);
        wait(1e-3);
        hw::write32(LATBCLR, RS | RW);
        four_bit(0x28);  // in step again after the nibble the fault left
    }
    // Set up before E rises and changed after it fell: a data byte, then RS low again.
    byte(true, 'x');
    hw::write32(LATBCLR, RS);
    EXPECT_EQ(lcd.line(1), row("x"));
}

TEST_F(Hd44780Model, ReadCyclesStopTheRun) {
    hw::write32(LATBSET, RW);
    try {
        nibble(false, 0x3);
        FAIL() << "a latch with R/W high went through";
    } catch (const sim::Stop& stop) {
        EXPECT_EQ(stop.reason, sim::Stop::Reason::fault);
    }
}

TEST_F(Hd44780Model, TheAddressCounterRunsFromLineToLineBothWays) {
    four_bit(0x28);
    instructions({0x80 | 0x27});
    text("ab");
    EXPECT_EQ(lcd.ddram(0x27), 'a');
    EXPECT_EQ(lcd.ddram(0x40), 'b');
    instructions({0x80 | 0x67});
    text("c");
    EXPECT_EQ(lcd.address_counter(), 0x00);
    instructions({0x04, 0x80 | 0x40});  // decrement
    text("de");
    EXPECT_EQ(lcd.ddram(0x27), 'e');
    instructions({0x80, 0x10});  // cursor left from 0x00
    EXPECT_EQ(lcd.address_counter(), 0x67);
}

TEST_F(Hd44780Model, EntryModeWithShiftMovesTheDisplayInsteadOfTheCursor) {
    four_bit(0x28);
    instructions({0x07, 0x80 | 0x05});
    text("abc");
    EXPECT_EQ(lcd.display_shift(), -3);
    EXPECT_EQ(lcd.line(1), row("  abc"));
    instructions({0x08});
    EXPECT_EQ(lcd.line(1), row("")) << "display off";
}

TEST_F(St7036Model, Table1TurnsCursorMovesIntoBiasSetsAndCgramAddressesIntoPowerSettings) {
    four_bit(0x29);  // table 1
    instructions({0x15});
    EXPECT_EQ(lcd.rows(), 3);
    instructions({0x14});  // a cursor move right in table 0; here FX is cleared
    EXPECT_EQ(lcd.rows(), 2);
    EXPECT_EQ(lcd.address_counter(), 0x00) << "the cursor did not move";
    instructions({0x5E, 0x6A, 0x73});  // would be CGRAM addresses 0x1E, 0x2A, 0x33 in table 0
    EXPECT_EQ(lcd.contrast(), 0x23);
    EXPECT_TRUE(lcd.booster_on());
    EXPECT_TRUE(lcd.follower_on());
    EXPECT_EQ(lcd.amplifier_ratio(), 2);
    instructions({0x42});  // icon address 2: the data goes to icon RAM, not to a character pattern
    byte(true, 0x1F);
    EXPECT_EQ(lcd.icon_ram(2), 0x1F);
    EXPECT_EQ(lcd.cgram(0x02), 0x00);
    instructions({0x2A});  // table 2: 0x10 to 0x1F are the double-height position, 0x40 up reserved
    instructions({0x14, 0x55});
    EXPECT_EQ(lcd.rows(), 2);
    EXPECT_EQ(lcd.contrast(), 0x23);
    instructions({0x28, 0x14, 0x42});  // table 0: cursor right, CGRAM address 2
    EXPECT_EQ(lcd.address_counter(), 0x02);
    byte(true, 0x11);
    EXPECT_EQ(lcd.cgram(0x02), 0x11);
}

TEST_F(St7036Model, OneTwoOrThreeLinesByTheNAndFxBits) {
    four_bit(0x28);
    instructions({0x80 | 0x10});
    text("at 0x10");
    instructions({0x80 | 0x40});
    text("at 0x40");
    EXPECT_EQ(lcd.rows(), 2);
    EXPECT_EQ(lcd.line(2), row("at 0x40"));
    instructions({0x29, 0x15, 0x28});
    EXPECT_EQ(lcd.rows(), 3);
    EXPECT_EQ(lcd.line(2), row("at 0x10"));
    instructions({0x20});
    EXPECT_EQ(lcd.rows(), 1);
    EXPECT_FALSE(lcd.three_lines());
}

TEST_F(St7036Model, TheTextViewAndTheReportShowWhatAPersonSees) {
    four_bit(0x29);
    instructions({0x15, 0x28, 0x40});
    for (uint8_t r = 0; r < 8; ++r) byte(true, 0x0A);
    instructions({0x80});
    for (uint8_t code : {uint8_t{'2'}, uint8_t{'5'}, uint8_t{0xDF}, uint8_t{'C'}, uint8_t{0x00}, uint8_t{0x08},
                         uint8_t{0x7E}, uint8_t{0xB1}, uint8_t{'|'}})
        byte(true, code);
    EXPECT_EQ(lcd.line(1), "25°C⓪⓪→▒|       ");
    EXPECT_EQ(lcd.cgram(7), 0x0A);
    std::ostringstream out;
    lcd.report(out);
    const sim::LcdReport report = sim::LcdReport::from(out.str());
    ASSERT_EQ(report.rows.size(), 3u) << out.str();
    EXPECT_EQ(report.line(1), lcd.line(1));
    EXPECT_EQ(report.line(3), row(""));
    EXPECT_EQ(report.field("controller"), "ST7036");
    EXPECT_EQ(report.field("display"), "on");
    EXPECT_EQ(report.field("table"), "0");
    EXPECT_EQ(report.field("early"), "0");
    EXPECT_EQ(report.field("backlight"), "off");
}

}  // namespace
