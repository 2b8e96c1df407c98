// The WS2812B driver against string models on port B pins: the bits of each colour, their
// timing, which strings a group drives and how many LEDs, and what it does to the other port B
// latches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pic32mx_hw.h"
#include "sim/devices/ws2812b.h"
#include "ws2812b.h"

namespace {

using Colour = sim::Ws2812bString::Colour;

constexpr std::uint32_t TRISB = 0xBF886110, LATB = 0xBF886130;

// The bits a colour puts on the wire, as '0' and '1' in the order sent.
std::string bits_of(const std::vector<bool>& bits) {
    std::string text;
    for (bool b : bits) text += b ? '1' : '0';
    return text;
}

// Three strings of 12 LEDs watch RB0, RB1 and RB4, so a test sees both what its group's pins send
// and what leaks onto the others. Every test starts with the driver initialised, and a timing
// fault on any string fails it at the end even if its colours were right.
class Ws2812bDriver : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the driver runs, so that its waits in the initialisation are covered by the
        // limit too.
        board.set_time_budget(chip.cycles(10.0));
        WS2812_initialize();
    }
    void TearDown() override {
        for (auto* s : {&rb0, &rb1, &rb4})
            for (const auto& f : s->faults().kept()) ADD_FAILURE() << s->name() << ": " << f.what;
        // group_size belongs to the driver and outlives the fixture, so sizes changed by one test
        // would otherwise carry over to the next.
        for (__u_int8& size : group_size) size = 12;
    }
    // 60 us is past the 50 us that latch. The strings show their colours and record a frame only
    // once this time has passed after the last bit.
    void wait_for_latch() { chip.clock().advance(chip.cycles(60e-6)); }

    sim::Board board{sim::Part::PIC32MX220F032B, 20'000'000};
    sim::Chip& chip = board.chip();
    sim::Ws2812bString& rb0 = board.add<sim::Ws2812bString>("RB0", sim::pin("RB0"), 12);
    sim::Ws2812bString& rb1 = board.add<sim::Ws2812bString>("RB1", sim::pin("RB1"), 12);
    sim::Ws2812bString& rb4 = board.add<sim::Ws2812bString>("RB4", sim::pin("RB4"), 12);
};

TEST_F(Ws2812bDriver, InitializeMakesPortBOutputsAndWaitsOneLatchTimeLow) {
    EXPECT_EQ(chip.peek(TRISB), 0u);
    EXPECT_EQ(chip.peek(LATB) & 0xFF, 0u);
    EXPECT_GE(chip.seconds(chip.now()), 1e-3);
    EXPECT_EQ(group_size[0] + group_size[3] + group_size[7], 36) << "12 LEDs on every pin";
}

TEST_F(Ws2812bDriver, AnLedsColourGoesOutGreenRedBlueEachFromBit7) {
    const struct {
        __u_int8 red, green, blue;
        const char* bits;
    } cases[] = {
        {0xFF, 0x00, 0x00, "000000001111111100000000"},
        {0x80, 0x01, 0x5A, "000000011000000001011010"},
        {0x00, 0x80, 0x01, "100000000000000000000001"},
    };
    for (auto c : cases) {
        // Bit n of the group mask stands for RBn, so 0x10 is RB4. The pending bits are read before
        // the wait because the latch ends the frame they belong to.
        WS2812_turn_on_LED(0x10, c.red, c.green, c.blue);
        EXPECT_EQ(bits_of(rb4.pending_bits()), c.bits);
        wait_for_latch();
        EXPECT_EQ(rb4.colours()[0], (Colour{c.red, c.green, c.blue}));
        EXPECT_TRUE(rb0.frames().empty() && rb1.frames().empty()) << "only RB4 is in the group";
    }
}

TEST_F(Ws2812bDriver, BitsHaveTheirCountedHighTimesAndNoLowReachesALatch) {
    // Each of these bytes has four bits set, so every LED gets 12 ones and 12 zeros and both pulse
    // lengths are measured. Equal minimum and maximum then show that no bit of the 288 is
    // stretched.
    WS2812_turn_on_group(0x10, 0x55, 0xAA, 0x0F);
    wait_for_latch();
    // The host charges the same instruction times for the pulse as the chip spends on it.
    EXPECT_EQ(rb4.zero_high().min, 8u);
    EXPECT_EQ(rb4.zero_high().max, 8u);
    EXPECT_EQ(rb4.one_high().min, 14u);
    EXPECT_EQ(rb4.one_high().max, 14u);
    EXPECT_EQ(rb4.zero_high().count + rb4.one_high().count, 12u * 24u);
    EXPECT_GE(chip.seconds(rb4.data_low().min), 0.3e-6);
    EXPECT_LT(chip.seconds(rb4.data_low().max), 5e-6) << "the gaps between bytes and LEDs stay short";
    ASSERT_EQ(rb4.frames().size(), 1u) << "twelve LEDs in one frame: no pause of 50 us inside the data";
    EXPECT_EQ(rb4.frames()[0].written, 12u);
    EXPECT_EQ(rb4.colours(), std::vector<Colour>(12, Colour{0x55, 0xAA, 0x0F}));
}

TEST_F(Ws2812bDriver, AGroupSizeIsThatOfItsSinglePinAndOfRb0ForAnyOtherMask) {
    const struct {
        __u_int8 group;
        std::size_t rb0, rb1, rb4;  // LEDs written on each string
    } cases[] = {
        {0x01, 1, 0, 0}, {0x02, 0, 2, 0}, {0x10, 0, 0, 5}, {0x03, 1, 1, 0}, {0x11, 1, 0, 1}, {0x12, 0, 1, 1},
    };
    // Sizes 1 to 8 differ on every pin, so the number of LEDs written tells which entry was used.
    // Mask 0x12 lacks RB0 yet sends one LED, the size of entry 0, not the 2 or 5 of its own pins.
    for (int i = 0; i < 8; ++i) group_size[i] = static_cast<__u_int8>(i + 1);
    for (auto c : cases) {
        // Frames pile up over the cases, so the counts before the call tell a new frame from an
        // old one.
        const std::size_t frames[3] = {rb0.frames().size(), rb1.frames().size(), rb4.frames().size()};
        WS2812_turn_on_group(c.group, 0x01, 0x02, 0x03);
        wait_for_latch();
        const std::size_t expected[3] = {c.rb0, c.rb1, c.rb4};
        sim::Ws2812bString* strings[3] = {&rb0, &rb1, &rb4};
        for (int s = 0; s < 3; ++s) {
            const auto& f = strings[s]->frames();
            // A string outside the group gets no new frame and counts as 0; without the
            // comparison, back() would give the LEDs of an earlier case.
            const std::size_t written = f.size() > frames[s] ? f.back().written : 0;
            EXPECT_EQ(written, expected[s]) << "group 0x" << std::hex << int{c.group} << " on " << strings[s]->name();
        }
    }
}

TEST_F(Ws2812bDriver, TurnOffSendsZerosToTheWholeStringAfterAMillisecondLow) {
    WS2812_turn_on_group(0x10, 0xFF, 0xFF, 0xFF);
    sim::Led& probe = board.add<sim::Led>("PROBE", sim::pin("RB4"));
    const sim::Cycles start = chip.now();
    // No wait comes before this call, so the low at its start is what latches the white frame.
    // Without it the zeros would run on as data past the twelfth LED, and there would be one frame
    // instead of two.
    WS2812_turn_off_group(0x10);
    wait_for_latch();
    ASSERT_GE(probe.trace().size(), 2u);
    EXPECT_GE(probe.trace()[1].at - start, chip.cycles(1e-3)) << "the first bit follows the 1 ms latch wait";
    EXPECT_EQ(rb4.frames().size(), 2u);
    EXPECT_EQ(rb4.colours(), std::vector<Colour>(12, Colour{}));
    EXPECT_EQ(rb4.frames().back().written, 12u);
}

TEST_F(Ws2812bDriver, ResetKeepsTheOtherLatchesButSendingDrivesThemAllLow) {
    // RB0, RB1 and RB4 stay low in this value, since a high on them would reach the strings as a
    // pulse. Mask 0x0C then clears bits 2 and 3, which turns 0x80AC into 0x80A0.
    hw::write32(LATB, 0x80AC);  // none of the strings' pins
    WS2812_reset_LED(0x0C);
    EXPECT_EQ(chip.peek(LATB), 0x80A0u);
    WS2812_turn_on_LED(0x10, 1, 2, 3);
    EXPECT_EQ(chip.peek(LATB), 0u) << "the driver writes the whole of LATB";
}

}  // namespace
