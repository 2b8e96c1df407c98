// The port examples on their boards: blink_demo's period, io_mask_demo and io_buttons_demo
// following scripted buttons.
#include <gtest/gtest.h>

#include "sim/image_run.h"

namespace {

TEST(BlinkDemo, TogglesBothLedsWithATwoSecondPeriod) {
    const sim::ImageRun run = sim::run_image("blink_demo", {.time = "11s", .script = {}});
    ASSERT_EQ(run.ended, "time budget") << run.text;
    for (const char* led : {"LED1", "LED2"}) {
        std::vector<sim::LedChange> t = run.led(led);
        ASSERT_GE(t.size(), 11u) << led;
        // t[0] is the reset state (off); then on, off, on ... every second.
        EXPECT_FALSE(t[0].lit);
        for (std::size_t i = 1; i < t.size(); ++i) EXPECT_EQ(t[i].lit, i % 2 == 1) << led << " change " << i;
        for (std::size_t i = 3; i < t.size(); ++i) {
            const double period = t[i].seconds - t[i - 2].seconds;
            EXPECT_NEAR(period, 2.0, 0.002) << led << " period ending at change " << i;
        }
        const double on = t[2].seconds - t[1].seconds, off = t[3].seconds - t[2].seconds;
        EXPECT_NEAR(on, 1.0, 0.001);
        EXPECT_NEAR(off, 1.0, 0.001);
    }
    // Both LEDs switch together, from one port write.
    EXPECT_EQ(run.led("LED1")[5].at, run.led("LED2")[5].at);
}

TEST(IoMaskDemo, LightsPortAWhileTheButtonOnRB4IsHeld) {
    const sim::ImageRun run = sim::run_image(
        "io_mask_demo", {.time = "40ms", .script = {"5ms S2 press", "10ms S1 press", "20ms S1 release", "30ms S2 release"}});
    ASSERT_EQ(run.exit_code, 0) << run.text;
    for (const char* led : {"LED1", "LED2", "LED5"}) {
        std::vector<sim::LedChange> t = run.led(led);
        ASSERT_EQ(t.size(), 3u) << led << "\n" << run.text;  // off at reset, on, off; RB5 changes nothing
        EXPECT_TRUE(t[1].lit);
        EXPECT_NEAR(t[1].seconds, 0.010, 0.0001);
        EXPECT_FALSE(t[2].lit);
        EXPECT_NEAR(t[2].seconds, 0.020, 0.0001);
    }
}

TEST(IoButtonsDemo, EachLedShowsItsButtonReleasedAndFollowsBounce) {
    const sim::ImageRun run = sim::run_image(
        "io_buttons_demo",
        {.time = "50ms", .script = {"10ms S1 bounce 3 100us", "10ms S1 press", "20ms S2 press", "30ms S1 release"}});
    ASSERT_EQ(run.exit_code, 0) << run.text;
    std::vector<sim::LedChange> led1 = run.led("LED1"), led2 = run.led("LED2");
    // Lit as soon as the loop runs (button released, pin pulled up).
    ASSERT_GE(led1.size(), 2u);
    EXPECT_TRUE(led1[1].lit);
    EXPECT_LT(led1[1].seconds, 0.001);
    // The press bounces three times: off, on, off, on, off, on, off; then lit again on release.
    std::vector<bool> after_press;
    for (const auto& c : led1)
        if (c.seconds >= 0.010 && c.seconds < 0.025) after_press.push_back(c.lit);
    EXPECT_EQ(after_press, (std::vector<bool>{false, true, false, true, false, true, false}));
    EXPECT_TRUE(led1.back().lit);
    EXPECT_NEAR(led1.back().seconds, 0.030, 0.0001);
    ASSERT_EQ(led2.size(), 3u) << run.text;
    EXPECT_FALSE(led2[2].lit);
    EXPECT_NEAR(led2[2].seconds, 0.020, 0.0001);
}

}  // namespace
