// Peripheral pin select: which pin each remappable input function reads, and which output
// function each remappable pin carries. Peripheral models ask it where their signals go.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "sim/chip.h"

namespace sim {

class PinSelect : public Peripheral {
public:
    enum class Input { INT1, INT2, INT3, INT4, U1RX, U1CTS, U2RX, U2CTS, SDI1, SS1, SDI2, SS2 };
    enum class Output { none, U1TX, U1RTS, U2TX, U2RTS, SDO1, SDO2, SS1, SS2, OC1, OC2, OC3, OC4, OC5, other };

    explicit PinSelect(Chip& chip);

    // The pin an input function reads, or nothing when its code names no pin of this part.
    std::optional<Pin> input_pin(Input function) const;
    bool input_level(Input function, bool idle_level = false) const;
    // The output function a pin carries (none when its RPnR register is 0).
    Output output_of(Pin pin) const;

    // A peripheral drives (level) or stops driving (nullopt) one of its output functions; every
    // pin mapped to that function follows, now and after later remapping.
    void drive(Output function, std::optional<bool> level);

private:
    void remap();
    Chip& chip_;
    std::array<Register*, 12> inputs_{};
    std::vector<std::pair<Pin, Register*>> outputs_;
    std::array<std::optional<bool>, 15> driven_{};
    std::vector<Pin> taken_;
};

}  // namespace sim
