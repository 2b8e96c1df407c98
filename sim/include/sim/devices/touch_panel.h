// A 4-wire resistive touch panel over the 128 x 64 graphic display, and the buzzer beside it.
//
// Two resistive plates: the X plate between RB7 (left edge) and RC1 (right edge), the Y plate
// between RC2 (bottom edge) and RB4 (top edge). A plate driven at both ends by the chip's latches
// carries a linear voltage gradient; a finger joins the plates at one point, so the other plate's
// pin sees the gradient's voltage there through the contact resistance, against the pin's
// pull-up when that is on. Untouched, a sensing pin floats on its pull-up (full scale).
// A plate end that is an input, or whose pin carries a pin-select output function instead of its
// latch, does not drive the plate.
//
// The display area sits inside the plates' active area: screen column 0 is at 14.6 % of the X
// gradient and column 127 at 88 %; screen row 63 (bottom) at 17.6 % of the Y gradient and row 0
// (top) at 84 %.
//
// Script: "press <x> <y> [ohms]" (screen pixels, fractions allowed; contact resistance, 100 Ω by
// default; a touch of some hundred kΩ does not pull the sensing pin below the press threshold),
// "release".
// Report: "touch <name> pressed <x> <y> <ohms>" or "touch <name> released".
#pragma once
#include <optional>

#include "sim/adc.h"
#include "sim/board.h"

namespace sim {

class TouchPanel : public BoardPart {
public:
    struct Plate {
        Pin low;   // X: left edge, Y: bottom edge
        Pin high;  // X: right edge, Y: top edge
        double at_first_pixel, at_last_pixel;  // gradient fractions at screen column 0 / 127, row 63 / 0
        double ohms;                           // end to end
    };
    static constexpr double default_contact_ohms = 100.0;  // a firm finger
    static constexpr double pull_up_ohms = 50'000.0;  // the port's weak pull-up, as a resistor
    // End-to-end resistance of each plate, as 4-wire panels of this size have them, and what a
    // floating plate's level stands behind (leakage only).
    static constexpr double x_plate_ohms = 800.0, y_plate_ohms = 500.0;
    static constexpr double floating_ohms = 10e6;

    TouchPanel(Board& board, std::string name);

    void press(double x, double y, double contact_ohms = default_contact_ohms);
    void release();
    bool pressed() const { return finger_.has_value(); }

    // The voltage on a sensing pin (RC1 or RC2) that the chip does not drive, and the resistance
    // the ADC's holding capacitor charges through from it.
    double sensed_volts(Pin sensing) const { return sensed(sensing).volts; }
    Adc::Source sensed(Pin sensing) const;

    bool handle(const std::string& action, const std::vector<std::string>& args) override;
    void report(std::ostream& out) const override;

    const Plate x_plate{pin("RB7"), pin("RC1"), 0.146, 0.880, x_plate_ohms};
    const Plate y_plate{pin("RC2"), pin("RB4"), 0.176, 0.840, y_plate_ohms};

private:
    struct Finger {
        double x, y, ohms;
    };
    bool drives(Pin end) const;
    double rail(Pin end) const;
    // The voltage a plate carries at the finger and the resistance behind it, or nothing when
    // it does not carry one.
    std::optional<Adc::Source> plate_at(const Plate& plate, double position) const;

    std::optional<Finger> finger_;
};

// A buzzer on a pin, sounding while the pin is high. It groups the pin's high pulses into bursts
// (pulses less than 5 ms apart), so a 1 kHz tone of 100 ms is one burst of 100 pulses.
// Report: "buzzer <name> <pin> bursts <n> pulses <n>", then one line per burst:
// "buzzer <name> burst <start seconds> <length ms> <pulses> <high ms>".
class Buzzer : public BoardPart {
public:
    Buzzer(Board& board, std::string name, Pin pin);
    struct Burst {
        Cycles start = 0, end = 0;  // first rising edge, last falling edge
        int pulses = 0;
        Cycles high = 0;            // time the pin was high
    };
    const std::vector<Burst>& bursts() const { return bursts_; }
    int pulses() const;
    void report(std::ostream& out) const override;

private:
    Pin pin_;
    Cycles rose_at_ = 0;
    std::vector<Burst> bursts_;
};

}  // namespace sim
