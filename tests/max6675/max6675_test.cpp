// The MAX6675 driver against the converter model on SPI1, selected by RB4: the pin and the SPI
// set-up, one frame per query with its wait, and the fields of the output word.
#include <gtest/gtest.h>

#include <vector>

#include "max6675.h"
#include "pic_32_bits_module_io.h"
#include "sim/board.h"
#include "sim/devices/max6675.h"
#include "sim/spi_bus.h"

namespace {

// The set-up checks read these registers with peek, so they judge the state left in the chip,
// whatever way the driver reached it.
constexpr std::uint32_t SPI1CON = 0xBF805800, SPI1BRG = 0xBF805830, TRISB = 0xBF886110, LATB = 0xBF886130;
constexpr std::uint32_t ON = 1u << 15, CKP = 1u << 6, MSTEN = 1u << 5, CKE = 1u << 8;
constexpr std::uint32_t RB4 = 1u << 4;

// Runs the driver on the simulated chip and observes it in three ways: registers by peek, bytes in
// the bus log, and chip-select edges in chip_select. All times come from the chip's one cycle
// counter, so edges and transfers can be compared directly.
class Max6675Test : public ::testing::Test {
protected:
    void SetUp() override {
        board.set_time_budget(chip.cycles(20.0));
        IO_set_all_ports_as_inputs();
        // Registered before any driver call, so the edges made by MAX6675_initialize are recorded
        // too.
        board.pins().on_change(sim::pin("RB4"), [this](bool level, sim::Cycles at) { chip_select.push_back({at, level}); });
    }
    void initialize() {
        MAX6675_initialize(39);
        wait(0.25);  // the first conversion, at most 0.22 s
        // Both records are emptied together, so later counts cover only what follows the set-up.
        bus.clear_log();
        chip_select.clear();
    }
    void wait(double seconds) { chip.clock().advance(chip.cycles(seconds)); }

    sim::Board board{sim::Part::PIC32MX220F032B, 20'000'000};
    // The order of these members matters: chip and bus come from board, and converter is attached
    // through bus.
    sim::Chip& chip = board.chip();
    sim::SpiBus& bus = board.spi(1);
    sim::Max6675& converter = bus.attach<sim::Max6675>("THERMO", sim::pin("RB4"), sim::pin("RA1"));
    struct Edge {
        sim::Cycles at;
        bool level;
    };
    std::vector<Edge> chip_select;
};

TEST_F(Max6675Test, InitialiseHoldsChipSelectHighAndOpensSpi1AsMasterInMode1) {
    MAX6675_initialize(39);
    EXPECT_EQ(chip.peek(TRISB) & RB4, 0u);
    EXPECT_EQ(chip.peek(LATB) & RB4, RB4);
    ASSERT_EQ(chip_select.size(), 1u) << "straight to high, no low glitch";
    EXPECT_TRUE(chip_select[0].level);
    // All four bits are masked, so a stray CKP or CKE fails as well as a missing ON or MSTEN.
    EXPECT_EQ(chip.peek(SPI1CON) & (ON | MSTEN | CKP | CKE), ON | MSTEN) << "mode 1: clock idles low, CKE 0";
    // 20 MHz / (2 x (39 + 1)) gives the 250 kHz expected of each transfer in the next test.
    EXPECT_EQ(chip.peek(SPI1BRG), 39u);
}

TEST_F(Max6675Test, AReadIsOneSelectedFrameOfTwoBytesMostSignificantFirstThenA50MillisecondWait) {
    converter.set_celsius(12.5);
    // The temperature is set first, so the conversion that runs during the wait already measures
    // 12.5 °C.
    MAX6675_initialize(39);
    wait(0.25);
    bus.clear_log();
    chip_select.clear();
    const sim::Cycles before = chip.now();
    // 12.5 °C is 50 quarter degrees, and 50 shifted left by 3 is 400, or 0x0190.
    EXPECT_EQ(MAX6675_read_register(), 0x0190);
    // Sixteen bits at 250 kHz take 64 µs, so the 50.2 ms limit leaves about 136 µs for everything
    // besides the wait.
    const double seconds = chip.seconds(chip.now() - before);
    ASSERT_EQ(bus.log().size(), 2u);
    for (const sim::SpiTransfer& t : bus.log()) {
        EXPECT_EQ(t.mosi, 0x00) << "the module's filler byte";
        EXPECT_EQ(t.device, "THERMO");
        EXPECT_EQ(t.mode, 1);
        EXPECT_DOUBLE_EQ(t.hz, 250e3);
    }
    EXPECT_EQ(bus.log()[0].miso, 0x01);
    EXPECT_EQ(bus.log()[1].miso, 0x90);
    ASSERT_EQ(chip_select.size(), 2u);
    EXPECT_FALSE(chip_select[0].level);
    EXPECT_TRUE(chip_select[1].level);
    EXPECT_LT(chip_select[0].at, bus.log()[0].at);
    EXPECT_GT(chip_select[1].at, bus.log()[1].at);
    EXPECT_GE(chip.seconds(chip.now() - chip_select[1].at), 0.050) << "the wait comes after the deselect";
    EXPECT_LT(seconds, 0.0502);
}

// The expected degrees equal the word shifted right by 5: 0x25A0 is 9632, and 9632 / 32 is 301.
// Bit 15 is not masked, hence 2047 for 0xFFFF. Bit 2 set means no probe, bit 1 set means no
// converter.
TEST_F(Max6675Test, TheWordGivesWholeDegreesAndTheTwoFlags) {
    const struct {
        __u_int16 word, degrees;
        bool converter, probe;
    } cases[] = {{0x0190, 12, true, true},  {0x7FF8, 1023, true, true}, {0x0000, 0, true, true},
                 {0x0004, 0, true, false},  {0x0002, 0, false, true},  {0xFFFF, 2047, false, false},
                 {0x25A0, 301, true, true}};
    for (auto c : cases) {
        EXPECT_EQ(max6675::whole_degrees(c.word), c.degrees) << std::hex << c.word;
        EXPECT_EQ(max6675::identifies_converter(c.word), c.converter) << std::hex << c.word;
        EXPECT_EQ(max6675::probe_attached(c.word), c.probe) << std::hex << c.word;
    }
}

TEST_F(Max6675Test, EachQueryReadsTheConverterAgain) {
    initialize();
    // A line floating low gives 0x0000, the same word as a good reading of 0 °C, so the last case
    // expects both flags to be 1.
    const struct {
        const char* what;
        double celsius;
        bool open, unplugged, pulled_up;
        __u_int16 degrees;
        __u_int8 connected, probe;
    } cases[] = {
        {"300 °C", 300.0, false, false, false, 300, 1, 1},
        {"quarters cut off", 99.75, false, false, false, 99, 1, 1},
        {"thermocouple open", 25.0, true, false, false, 25, 1, 0},
        {"no converter, data line pulled up", 25.0, false, true, true, 2047, 0, 0},
        {"no converter, data line floating low", 25.0, false, true, false, 0, 1, 1},
    };
    for (const auto& c : cases) {
        converter.set_celsius(c.celsius);
        converter.set_probe_open(c.open);
        converter.set_fitted(!c.unplugged);
        // Drive::none releases the pull-up of the case before, which would otherwise still hold
        // the line high.
        board.pins().drive(sim::pin("RA1"), c.pulled_up ? sim::Drive::high : sim::Drive::none);
        wait(0.25);  // a conversion
        bus.clear_log();
        const sim::Cycles before = chip.now();
        // The three queries are about 50 ms apart, too short for a new conversion, so they all
        // read the result finished during the wait above.
        EXPECT_EQ(MAX6675_read_temperature(), c.degrees) << c.what;
        EXPECT_EQ(MAX6675_is_connected(), c.connected) << c.what;
        EXPECT_EQ(MAX6675_is_probe_connected(), c.probe) << c.what;
        EXPECT_EQ(bus.log().size(), 6u) << c.what << ": three frames";
        EXPECT_GE(chip.seconds(chip.now() - before), 0.150) << c.what;
    }
}

}  // namespace
