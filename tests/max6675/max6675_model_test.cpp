// The MAX6675 model through the chip's SPI1 module, with its chip select driven on RB4: when a
// conversion finishes, the output word, the clock modes and an unplugged converter.
#include <gtest/gtest.h>

#include "pic32mx_sfr.h"
#include "pic_32_bits_module_io.h"
#include "pic_32_bits_module_spi.h"
#include "sim/board.h"
#include "sim/devices/max6675.h"
#include "sim/spi_bus.h"

namespace {

// Reads the simulated converter through SPI1 while time is moved on by hand. Raising chip select
// starts a conversion, `wait` lets it finish, and `read_word` pulls the line low, clocks out two
// bytes and raises it again. Every read therefore restarts the conversion, so the time between
// reads decides whether a new result appears.
constexpr std::uint32_t RB4 = 1u << 4;

class Max6675Model : public ::testing::Test {
protected:
    void SetUp() override {
        board.set_time_budget(chip.cycles(20.0));
        IO_set_all_ports_as_inputs();
        sfr::PORT_B.LAT.set(RB4);
        sfr::PORT_B.TRIS.clr(RB4);
        open(0);
    }
    void open(__u_int8 mode) {
        SPI1_close();
        SPI1_mode(mode);
        SPI1_baudrate(39);
        SPI1_open(SPI_master);
    }
    __u_int16 read_word() {
        sfr::PORT_B.LAT.clr(RB4);
        const __u_int8 high = SPI1_read_byte();
        const __u_int8 low = SPI1_read_byte();
        sfr::PORT_B.LAT.set(RB4);
        return static_cast<__u_int16>(high << 8 | low);
    }
    void wait(double seconds) { chip.clock().advance(chip.cycles(seconds)); }

    sim::Board board{sim::Part::PIC32MX220F032B, 20'000'000};
    sim::Chip& chip = board.chip();
    sim::Max6675& converter = board.spi(1).attach<sim::Max6675>("THERMO", sim::pin("RB4"), sim::pin("RA1"));
};

// The model takes the data sheet's longest conversion, 0.22 s: a reader that leaves chip select
// high for less, enough for a typical part (0.17 s), cuts every conversion short and reads the
// power-up word for ever. The script can make the part a typical one.
TEST_F(Max6675Model, AConversionFinishesOnlyAfterChipSelectHasBeenHighForItsWholeTime) {
    converter.set_celsius(100);
    for (int i = 0; i < 5; ++i) {
        wait(0.2);
        EXPECT_EQ(read_word(), 0x0000) << "read " << i << ": every conversion cut short";
    }
    EXPECT_EQ(converter.conversions(), 0u);
    wait(0.219);
    EXPECT_EQ(read_word(), 0x0000) << "not done before 0.22 s";
    wait(0.221);
    EXPECT_EQ(read_word(), 0x0C80);
    EXPECT_EQ(converter.conversions(), 1u);
    converter.set_celsius(200);
    EXPECT_EQ(read_word(), 0x0C80) << "the last result again";
    ASSERT_TRUE(converter.handle("typical", {}));
    EXPECT_EQ(read_word(), 0x0C80) << "the typical time counts from the next chip-select rise";
    wait(0.169);
    EXPECT_EQ(read_word(), 0x0C80) << "a typical part is not done yet";
    wait(0.171);
    EXPECT_EQ(read_word(), 0x1900);
    wait(1.0);
    EXPECT_EQ(converter.conversions(), 7u) << "one after another while chip select stays high";
}

TEST_F(Max6675Model, TheWordHoldsQuarterDegreesFrom0To1023AndTheOpenThermocoupleBit) {
    const struct {
        double celsius;
        bool open;
        __u_int16 word;
    } cases[] = {{0, false, 0x0000},    {12.5, false, 0x0190}, {12.6, false, 0x0190}, {1023.75, false, 0x7FF8},
                 {1500, false, 0x7FF8}, {-20, false, 0x0000},  {25, true, 0x0324}};
    for (auto c : cases) {
        converter.set_celsius(c.celsius);
        converter.set_probe_open(c.open);
        wait(0.23);
        EXPECT_EQ(read_word(), c.word) << c.celsius << " °C" << (c.open ? ", open" : "");
        EXPECT_EQ(sim::Max6675::word(c.celsius, c.open), c.word);
    }
}

TEST_F(Max6675Model, OnlyInMode3DoesTheWordArriveOneBitEarly) {
    converter.set_celsius(300);  // 0x2580
    const struct {
        __u_int8 mode;
        __u_int16 word;
    } cases[] = {{0, 0x2580}, {1, 0x2580}, {2, 0x2580}, {3, 0x4B00}};
    for (auto c : cases) {
        open(c.mode);
        wait(0.23);
        EXPECT_EQ(read_word(), c.word) << "mode " << int(c.mode);
    }
}

TEST_F(Max6675Model, UnpluggedTheDataLineReadsAsTheBoardLeavesIt) {
    converter.set_fitted(false);
    wait(0.2);
    EXPECT_EQ(read_word(), 0x0000) << "floating, read low";
    board.pins().drive(sim::pin("RA1"), sim::Drive::high);
    EXPECT_EQ(read_word(), 0xFFFF) << "pulled up";
    converter.set_fitted(true);
    // The pull-up is still on, so a different word proves that the converter drives the line
    // again.
    EXPECT_NE(read_word(), 0xFFFF);
}

}  // namespace
