// Peripheral pin select of the PIC32MX1xx/2xx: four groups of eight pins; an input function takes
// a pin code within its group, an output pin takes a function code of its group.
#include "sim/pin_select.h"

#include <array>
#include <bit>

namespace sim {

namespace {

using Input = PinSelect::Input;
using Output = PinSelect::Output;

// The pins of each group, by pin code 0 to 7.
const char* const group_pins[4][8] = {
    {"RA0", "RB3", "RB4", "RB15", "RB7", "RC7", "RC0", "RC5"},
    {"RA1", "RB5", "RB1", "RB11", "RB8", "RA8", "RC8", "RA9"},
    {"RA2", "RB6", "RA4", "RB13", "RB2", "RC6", "RC1", "RC3"},
    {"RA3", "RB14", "RB0", "RB10", "RB9", "RC9", "RC2", "RC4"},
};

struct InputRegister {
    Input function;
    const char* name;
    std::uint32_t address;
    int group;
};
const InputRegister input_registers[] = {
    {Input::INT4, "INT4R", 0xBF80FA10, 0}, {Input::SS1, "SS1R", 0xBF80FA88, 0},
    {Input::INT3, "INT3R", 0xBF80FA0C, 1}, {Input::U1CTS, "U1CTSR", 0xBF80FA54, 1},
    {Input::U2RX, "U2RXR", 0xBF80FA58, 1}, {Input::SDI1, "SDI1R", 0xBF80FA84, 1},
    {Input::INT2, "INT2R", 0xBF80FA08, 2}, {Input::U1RX, "U1RXR", 0xBF80FA50, 2},
    {Input::U2CTS, "U2CTSR", 0xBF80FA5C, 2}, {Input::SDI2, "SDI2R", 0xBF80FA90, 2},
    {Input::INT1, "INT1R", 0xBF80FA04, 3}, {Input::SS2, "SS2R", 0xBF80FA94, 3},
};

// Output function codes of each pin group, as the datasheet's output selection table gives them.
// Each function sits in one group or two (SDO1 and SDO2 in the second and third); a code no
// function has is reserved and connects nothing, so a function mapped in the wrong group reaches
// no pin. `other` marks functions the model has no peripheral for (comparators, REFCLKO).
Output output_function(int group, std::uint32_t code) {
    constexpr Output R = Output::reserved;
    static const Output table[4][8] = {
        {Output::none, Output::U1TX, Output::U2RTS, Output::SS1, R, Output::OC1, R, Output::other /* C2OUT */},
        {Output::none, R, R, Output::SDO1, Output::SDO2, Output::OC2, R, Output::other /* C3OUT */},
        {Output::none, R, R, Output::SDO1, Output::SDO2, Output::OC4, Output::OC5, Output::other /* REFCLKO */},
        {Output::none, Output::U1RTS, Output::U2TX, R, Output::SS2, Output::OC3, R, Output::other /* C1OUT */},
    };
    return code < 8 ? table[group][code] : R;
}

// The pin of a group's pin code, from a table made once: the SPI model asks on every byte.
Pin group_pin(int group, std::uint32_t code) {
    static const auto table = [] {
        std::array<std::array<Pin, 8>, 4> pins{};
        for (int g = 0; g < 4; ++g)
            for (int c = 0; c < 8; ++c) pins[g][c] = pin(group_pins[g][c]);
        return pins;
    }();
    return table[group][code];
}

// The group of a pin, or -1 for a pin with no pin select.
int group_of(Pin p) {
    for (int g = 0; g < 4; ++g)
        for (std::uint32_t c = 0; c < 8; ++c)
            if (group_pin(g, c) == p) return g;
    return -1;
}

const char* output_name(Output f) {
    static const char* const names[] = {"none", "U1TX", "U1RTS", "U2TX", "U2RTS", "SDO1", "SDO2",  "SS1",
                                        "SS2",  "OC1",  "OC2",   "OC3",  "OC4",   "OC5",  "other", "reserved"};
    return names[static_cast<int>(f)];
}

}  // namespace

PinSelect::PinSelect(Chip& chip) : chip_(chip) {
    for (auto& port : output_index_) port.fill(-1);
    // Input function registers, 0xBF80FA04 and up; no CLR/SET/INV aliases.
    for (const auto& in : input_registers) {
        RegisterBlock& b = chip.block(in.name, in.address, {{in.name, 0, 0, 0xF, 0, false}});
        inputs_[static_cast<int>(in.function)] = b.registers()[0].get();
    }
    // Output registers RPxnR of the pins this part has: port A from 0xBF80FB00, B from 0xBF80FB2C,
    // C from 0xBF80FB6C, one word per pin number.
    const std::uint32_t port_base[3] = {0xBF80FB00, 0xBF80FB2C, 0xBF80FB6C};
    for (std::uint8_t port = 0; port < 3; ++port)
        for (std::uint8_t bit = 0; bit < 16; ++bit) {
            const Pin p{port, bit};
            const int group = group_of(p);
            if (!chip.pins().exists(p) || group < 0) continue;
            const std::string name = "RP" + name_of(p).substr(1) + "R";
            RegisterBlock& b = chip.block(name, port_base[port] + 4u * bit, {{"RPnR", 0, 0, 0xF, 0, false}});
            Register* reg = b.registers()[0].get();
            reg->on_write = [this](std::uint32_t, std::uint32_t) {
                note_mapped();
                remap();
            };
            output_index_[port][bit] = static_cast<int>(outputs_.size());
            outputs_.push_back({p, reg, group});
        }
}

std::optional<Pin> PinSelect::input_pin(Input function) const {
    for (const auto& in : input_registers) {
        if (in.function != function) continue;
        const std::uint32_t code = inputs_[static_cast<int>(function)]->value();
        if (code >= 8) return std::nullopt;
        const Pin p = group_pin(in.group, code);
        if (!chip_.pins().exists(p)) return std::nullopt;
        return p;
    }
    return std::nullopt;
}

bool PinSelect::input_level(Input function, bool idle_level) const {
    const auto p = input_pin(function);
    return p ? chip_.pins().digital_input(*p) : idle_level;
}

PinSelect::Output PinSelect::function_of(const MappedPin& m) { return output_function(m.group, m.reg->value()); }

PinSelect::Output PinSelect::output_of(Pin p) const {
    if (p.port >= output_index_.size() || p.bit >= 16) return Output::none;
    const int index = output_index_[p.port][p.bit];
    return index < 0 ? Output::none : function_of(outputs_[static_cast<std::size_t>(index)]);
}

void PinSelect::note_mapped() {
    mapped_.clear();
    for (const MappedPin& m : outputs_)
        if (function_of(m) != Output::none) mapped_.push_back(&m);
}

bool PinSelect::carries(Output function) const {
    for (const MappedPin* m : mapped_)
        if (function_of(*m) == function) return true;
    return false;
}

// A peripheral drives its output on every bit or byte. When no pin has been taken or released
// by anyone since the last remapping, only the pins of this function can change, and only they
// are visited (as remap() would, in pin order).
void PinSelect::drive(Output function, std::optional<bool> level) {
    driven_[static_cast<int>(function)] = level;
    Pins& pins = chip_.pins();
    if (pins.takes() != takes_seen_) return remap();
    std::uint64_t own = 0;  // takes and releases made here, not by listeners they call
    for (const MappedPin* m : mapped_) {
        if (function_of(*m) != function) continue;
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << m->pin.bit);
        if (level) {
            own += pins.take(m->pin, *level, output_name(function));
            taken_[m->pin.port] |= bit;
        } else if (taken_[m->pin.port] & bit) {
            pins.release(m->pin);
            ++own;
            taken_[m->pin.port] &= static_cast<std::uint16_t>(~bit);
        }
    }
    takes_seen_ += own;
}

void PinSelect::remap() {
    // Take the newly mapped pins before releasing the old ones, and leave pins that stay mapped
    // alone, so no pin glitches through its latch level on the way.
    Pins& pins = chip_.pins();
    const std::uint64_t before = pins.takes();
    std::uint64_t own = 0;  // takes and releases made here, not by listeners they call
    std::array<std::uint16_t, 3> now_taken{};
    for (const MappedPin* m : mapped_) {
        const Output f = function_of(*m);
        if (const auto& level = driven_[static_cast<int>(f)]) {
            own += pins.take(m->pin, *level, output_name(f));
            now_taken[m->pin.port] |= static_cast<std::uint16_t>(1u << m->pin.bit);
        }
    }
    for (std::uint8_t port = 0; port < 3; ++port)
        for (unsigned released = taken_[port] & ~now_taken[port]; released; released &= released - 1, ++own)
            pins.release(Pin{port, static_cast<std::uint8_t>(std::countr_zero(released))});
    taken_ = now_taken;
    // Seen only if nobody else took or released a pin meanwhile; otherwise the next drive remaps.
    takes_seen_ = pins.takes() == before + own ? pins.takes() : ~std::uint64_t{0};
}

}  // namespace sim
