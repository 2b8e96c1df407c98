// The touch-panel model's own rules, with the port registers written by hand: what a sensing pin
// sees with each plate driven or not, the pull-up against the contact resistance, and a plate end
// whose pin carries a pin-select output function.
#include <gtest/gtest.h>

#include "pic32mx_hw.h"
#include "sim/adc.h"
#include "sim/devices/touch_panel.h"

namespace {

constexpr uint32_t TRISB = 0xBF886110, LATB = 0xBF886130, TRISC = 0xBF886210, LATC = 0xBF886230,
                   CNPUC = 0xBF886250, RPB7R = 0xBF80FB48;
constexpr uint32_t RB4 = 1u << 4, RB7 = 1u << 7, RC1 = 1u << 1, RC2 = 1u << 2;
constexpr uint32_t SS1 = 3;  // RPB7R code of the SPI1 slave-select output

class TouchPanelModel : public ::testing::Test {
protected:
    sim::Board board{sim::Part::PIC32MX150F128D, 16'000'000};
    sim::Chip& chip = board.chip();
    sim::Adc& adc = chip.get<sim::Adc>();
    sim::TouchPanel& panel = board.add<sim::TouchPanel>("TOUCH");
    const sim::Pin rc1 = sim::pin("RC1"), rc2 = sim::pin("RC2");

    // X plate driven: RB7 low, RC1 high; RC2 senses, with its pull-up when asked.
    void drive_x(bool pull_up = true) {
        hw::write32(CNPUC, pull_up ? RC2 : 0);
        hw::write32(TRISB, 0xFFFF & ~RB7);
        hw::write32(TRISC, 0xFFFF & ~RC1);
        hw::write32(LATB, 0);
        hw::write32(LATC, RC1);
    }
    // Y plate driven: RC2 low, RB4 high; RC1 senses with its pull-up.
    void drive_y() {
        hw::write32(CNPUC, RC1);
        hw::write32(TRISB, 0xFFFF & ~RB4);
        hw::write32(TRISC, 0xFFFF & ~RC2);
        hw::write32(LATB, RB4);
        hw::write32(LATC, 0);
    }
    double fraction(sim::Pin p) const { return adc.pin_voltage(p) / adc.avdd(); }
};

TEST_F(TouchPanelModel, UntouchedSensingPinFloatsOnItsPullUp) {
    drive_x();
    EXPECT_DOUBLE_EQ(fraction(rc2), 1.0);
    drive_y();
    EXPECT_DOUBLE_EQ(fraction(rc1), 1.0);
}

TEST_F(TouchPanelModel, APressReadsTheDrivenPlateAtTheFinger) {
    const struct {
        double x, y, x_fraction, y_fraction;
    } cases[] = {{0, 63, 0.146, 0.176}, {127, 0, 0.880, 0.840}, {63.5, 31.5, 0.513, 0.508}};
    for (auto c : cases) {
        panel.press(c.x, c.y, 0.0);
        drive_x();
        EXPECT_NEAR(fraction(rc2), c.x_fraction, 1e-9) << "X at " << c.x;
        drive_y();
        EXPECT_NEAR(fraction(rc1), c.y_fraction, 1e-9) << "Y at " << c.y;
    }
}

TEST_F(TouchPanelModel, PullUpAndContactResistanceDivide) {
    panel.press(0, 63, 50'000);  // contact resistance equal to the pull-up: half-way to the supply
    drive_x();
    EXPECT_NEAR(fraction(rc2), (0.146 + 1.0) / 2, 1e-9);
    drive_x(false);  // no pull-up: the ADC input draws no current
    EXPECT_NEAR(fraction(rc2), 0.146, 1e-9);
}

TEST_F(TouchPanelModel, APlateDrivenAtOneEndOrNotAtAllGivesNoGradient) {
    panel.press(64, 32, 0.0);
    drive_x();
    hw::write32(TRISB, 0xFFFF);  // RB7 an input: the whole X plate at RC1's high level
    EXPECT_DOUBLE_EQ(fraction(rc2), 1.0);
    hw::write32(TRISC, 0xFFFF);  // neither end driven: the pull-up
    EXPECT_DOUBLE_EQ(fraction(rc2), 1.0);
    hw::write32(CNPUC, 0);  // and without it the pin floats
    EXPECT_DOUBLE_EQ(fraction(rc2), 0.5);
    // The sensing pin's own plate driven at its far end holds the pin there.
    drive_y();
    hw::write32(TRISB, 0xFFFF & ~RB4 & ~RB7);  // RB7 driven low on the X plate
    EXPECT_DOUBLE_EQ(fraction(rc1), 0.0);
}

TEST_F(TouchPanelModel, APinSelectOutputOnRB7TakesTheLeftEdgeFromItsLatch) {
    panel.press(0, 63, 0.0);
    drive_x();
    hw::write32(RPB7R, SS1);
    EXPECT_DOUBLE_EQ(fraction(rc2), 1.0) << "only RC1 drives the X plate";
    hw::write32(RPB7R, 0);
    EXPECT_NEAR(fraction(rc2), 0.146, 1e-9);
}

TEST(TouchPanelScript, PressAndReleaseWithTheirReportLines) {
    sim::Board board{sim::Part::PIC32MX150F128D, 16'000'000};
    auto& panel = board.add<sim::TouchPanel>("TOUCH");
    board.script("0ms TOUCH press 12.5 40 30000");
    board.chip().cpu_cycles(10);
    std::ostringstream out;
    panel.report(out);
    EXPECT_EQ(out.str(), "touch TOUCH pressed 12.5 40 30000\n");
    panel.release();
    out.str("");
    panel.report(out);
    EXPECT_EQ(out.str(), "touch TOUCH released\n");
}

}  // namespace
