// The WS2812B string model on its own, its data line driven from outside the chip with chosen
// high and low times: bit decoding against the data-sheet windows, the latch, the chain.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "sim/devices/ws2812b.h"

namespace {

using Colour = sim::Ws2812bString::Colour;

// No driver runs here: time moves only when the tests or these helpers advance the clock, so each
// edge falls on a chosen cycle. A bit ends with the line low, and that low keeps growing until the
// next bit raises the line or it is long enough to latch.
class Ws2812bModel : public ::testing::Test {
protected:
    // One bit: high for `high` cycles of the 20 MHz clock (50 ns each), then low for `low`.
    void bit(sim::Cycles high, sim::Cycles low = 21) {
        pins.drive(data, sim::Drive::high);
        clock.advance(high);
        pins.drive(data, sim::Drive::low);
        clock.advance(low);
    }
    void byte(std::uint8_t value) {
        // The highest bit goes first. A 1 is 14 cycles high (700 ns) and a 0 is 8 (400 ns), so
        // 0x80 gives one long pulse and then seven short ones.
        for (int i = 7; i >= 0; --i) bit(((value >> i) & 1) ? 14 : 8);
    }
    void led(Colour c) {
        byte(c.green);
        byte(c.red);
        byte(c.blue);
    }
    // The last bit has already left 21 low cycles, so the low reaches 1021, past the 1000 that
    // latch.
    void latch() { clock.advance(1000); }  // 50 us

    sim::Board board{sim::Part::PIC32MX220F032B, 20'000'000};
    sim::Pins& pins = board.pins();
    sim::Scheduler& clock = board.chip().clock();
    sim::Pin data = sim::pin("RB4");
    sim::Ws2812bString& string = board.add<sim::Ws2812bString>("RING", data, 3);
};

TEST_F(Ws2812bModel, EachLedTakesItsGreenRedBlueBitsAndShowsThemAtTheLatch) {
    led({0xFF, 0x00, 0x00});
    led({0x12, 0x34, 0x56});
    EXPECT_EQ(string.colours()[0], Colour{}) << "nothing changes before the latch";
    EXPECT_EQ(string.pending_bits().size(), 48u);
    latch();
    EXPECT_EQ(string.colours()[0], (Colour{0xFF, 0x00, 0x00}));
    EXPECT_EQ(string.colours()[1], (Colour{0x12, 0x34, 0x56}));
    EXPECT_EQ(string.colours()[2], Colour{});
    ASSERT_EQ(string.frames().size(), 1u);
    EXPECT_EQ(string.frames()[0].written, 2u);
    EXPECT_EQ(string.faults().count(), 0u);
    // The next data starts again at the first LED; LEDs that get none keep their colour.
    led({0x00, 0x00, 0x01});
    latch();
    EXPECT_EQ(string.colours()[0], (Colour{0x00, 0x00, 0x01}));
    EXPECT_EQ(string.colours()[1], (Colour{0x12, 0x34, 0x56}));
}

TEST_F(Ws2812bModel, TheHighTimeTellsTheBitAndTimesOutsideBothWindowsAreFaults) {
    const struct {
        sim::Cycles high;  // 50 ns each
        bool one, fault;
    } cases[] = {
        {4, false, true},  {5, false, false}, {8, false, false},  {11, false, false}, {12, false, true},
        {13, true, false}, {14, true, false}, {19, true, false},  {20, true, true},
    };
    for (auto c : cases) {
        const std::size_t faults = string.faults().count();
        bit(c.high);
        ASSERT_FALSE(string.pending_bits().empty());
        // A bit outside the windows is still taken: 12 cycles read as 0 and 20 as 1, with one
        // fault added for each.
        EXPECT_EQ(string.pending_bits().back(), c.one) << c.high * 50 << " ns";
        EXPECT_EQ(string.faults().count(), faults + (c.fault ? 1 : 0)) << c.high * 50 << " ns";
    }
}

TEST_F(Ws2812bModel, ALowOf50UsLatchesAndAShorterOneDoesNot) {
    led({1, 2, 3});
    // The last bit's own 21 low cycles count, so the low is 999 cycles when the next bit's rise
    // ends it.
    clock.advance(999 - 21);
    bit(8);
    EXPECT_TRUE(string.frames().empty()) << "49.95 us low is still inside the data";
    EXPECT_EQ(string.data_low().max, 999u);
    clock.advance(1000 - 21);
    ASSERT_EQ(string.frames().size(), 1u);
    EXPECT_EQ(string.frames()[0].at, board.chip().now());
    EXPECT_EQ(string.faults().count(), 1u) << "the 25th bit leaves the second LED with 1 of 24";
}

TEST_F(Ws2812bModel, ALowShorterThan300NsIsAFault) {
    bit(8, 5);
    // 6 cycles are exactly 300 ns and pass, while the 5 before them are 250 ns. The third bit's
    // rise is needed to end this low.
    bit(8, 6);
    bit(8);
    EXPECT_EQ(string.faults().count(), 1u);
    EXPECT_EQ(string.data_low().min, 5u);
}

TEST_F(Ws2812bModel, BitsPastTheLastLedLeaveTheString) {
    for (int i = 0; i < 4; ++i) led({static_cast<std::uint8_t>(i + 1), 0, 0});
    latch();
    EXPECT_EQ(string.colours(), (std::vector<Colour>{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
    EXPECT_EQ(string.frames()[0].written, 3u);
    EXPECT_EQ(string.faults().count(), 0u);
}

TEST_F(Ws2812bModel, TheReportGivesTheTimingEveryFrameAndTheColoursNow) {
    led({0xFF, 0x00, 0x80});
    latch();
    std::ostringstream report;
    string.report(report);
    // The frame time follows from the pulses: 9 ones and 15 zeros are 246 cycles high, the 23 lows
    // between them 483, and the latch comes 1000 cycles after the last fall. That makes 1729
    // cycles of 50 ns, or 86.45 us. The latching low is left out of data_low_us.
    EXPECT_EQ(report.str(),
              "leds RING chip WS2812B pin RB4 length 3 latches 1 bits 24 faults 0\n"
              "leds RING timing zero_high_us 0.400 0.400 one_high_us 0.700 0.700 data_low_us 1.050 1.050\n"
              "leds RING frame 0 at 0.000086450 written 1 FF0080 000000 000000\n"
              "leds RING now FF0080 000000 000000\n");
}

}  // namespace
