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
    // `other`: a function of the chip that no model drives; `reserved`: a code that names no
    // function in the pin's group, so the pin carries nothing from pin select.
    enum class Output { none, U1TX, U1RTS, U2TX, U2RTS, SDO1, SDO2, SS1, SS2, OC1, OC2, OC3, OC4, OC5, other, reserved };

    explicit PinSelect(Chip& chip);

    // The pin an input function reads, or nothing when its code names no pin of this part.
    std::optional<Pin> input_pin(Input function) const;
    bool input_level(Input function, bool idle_level = false) const;
    // The output function a pin carries (none when its RPnR register is 0).
    Output output_of(Pin pin) const;
    // Whether some pin of this part carries the function.
    bool carries(Output function) const;

    // A peripheral drives (level) or stops driving (nullopt) one of its output functions; every
    // pin mapped to that function follows, now and after later remapping.
    void drive(Output function, std::optional<bool> level);

private:
    struct MappedPin {
        Pin pin;
        Register* reg;  // RPnR
        int group;
    };
    static Output function_of(const MappedPin& m);
    void note_mapped();
    void remap();
    Chip& chip_;
    std::array<Register*, 12> inputs_{};
    std::vector<MappedPin> outputs_;                 // in port and pin order
    std::vector<const MappedPin*> mapped_;           // those whose RPnR names a function, in that order
    std::array<std::array<int, 16>, 3> output_index_;  // into outputs_, -1 for a pin with no RPnR
    std::array<std::optional<bool>, 16> driven_{};
    std::array<std::uint16_t, 3> taken_{};           // pins pin select drives, one bit a pin
    std::uint64_t takes_seen_ = ~std::uint64_t{0};   // the pins' count of takes after the last remapping
};

}  // namespace sim
