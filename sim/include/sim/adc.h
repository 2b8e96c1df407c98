// The 10-bit ADC of the PIC32MX1xx/2xx: manual sampling (SAMP set and cleared by software), the
// conversion started by clearing SAMP, the result in ADC1BUF0, DONE and the end-of-conversion flag
// AD1IF after every conversion. Voltages come from the pins: what the chip drives, or what a board
// part connects (a potentiometer, a sensor output), charged onto the holding capacitor through
// the source's resistance during the sampling time.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "sim/chip.h"

namespace sim {

class Adc : public Peripheral {
public:
    explicit Adc(Chip& chip);

    // What the board puts on a pin: an open-circuit voltage behind a resistance, through which
    // the sampling capacitor charges. Asked for at the end of each sampling.
    struct Source {
        double volts;
        double ohms;
    };
    using VoltageSource = std::function<Source()>;
    void connect(Pin pin, VoltageSource source);

    // The sample-and-hold input (the datasheet's analog input model, at its largest figures):
    // CHOLD charges through the source, the interconnect (RIC) and the sampling switch (RSS).
    static constexpr double hold_farads = 4.4e-12;
    static constexpr double input_ohms = 250.0 + 3000.0;
    // The voltage CHOLD holds after sampling `seconds` from `source`. It starts each sampling
    // discharged: the datasheet leaves its charge open, and a full one would hide a short
    // sampling time on every input that reads high.
    static double held_volts(const Source& source, double seconds);

    // The analog supply, which is also the reference with the reset settings.
    double avdd() const { return avdd_; }
    void set_avdd(double volts) { avdd_ = volts; }

    // The pin of input ANn on this part, if it has one.
    std::optional<Pin> pin_of(int channel) const;
    // The voltage on a pin with no current drawn, and the resistance behind it.
    double pin_voltage(Pin pin) const { return pin_source(pin).volts; }
    Source pin_source(Pin pin) const;

    struct Conversion {
        int channel;            // CH0SA
        bool analog;            // the pin's ANSEL bit while it was sampled
        double volts;           // what CHOLD held as sampling ended, against the negative input
        std::uint16_t result;   // what ADC1BUF0 got
        Cycles sampling_from;   // SAMP set
        Cycles converting_from; // SAMP cleared: the input is held and converted
        Cycles converted_at;    // DONE and AD1IF set
    };
    const std::vector<Conversion>& conversions() const { return conversions_; }

private:
    void start_sampling();
    void start_conversion();
    Cycles tad_cycles() const;
    double reference_high() const;
    double reference_low() const;

    Chip& chip_;
    Register* con1_ = nullptr;
    Register* con2_ = nullptr;
    Register* con3_ = nullptr;
    Register* chs_ = nullptr;
    Register* buf0_ = nullptr;
    std::map<int, VoltageSource> sources_;  // by port * 16 + bit
    double avdd_ = 3.3;
    bool sampling_ = false;
    Cycles sampling_from_ = 0;
    std::optional<Scheduler::Id> converting_;
    std::vector<Conversion> conversions_;
};

}  // namespace sim
