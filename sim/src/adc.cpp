// ADC model: the register map, the manual sample-and-convert sequence and its timing.
#include "sim/adc.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace sim {

namespace {

// AD1CON1
constexpr std::uint32_t DONE = 1u << 0, SAMP = 1u << 1, ASAM = 1u << 2, SSRC = 7u << 5, FORM = 7u << 8,
                        ON = 1u << 15;
// AD1CON2
constexpr std::uint32_t ALTS = 1u << 0, BUFM = 1u << 1, SMPI = 0xFu << 2, CSCNA = 1u << 10;
constexpr int VCFG_SHIFT = 13;
// AD1CON3
constexpr std::uint32_t ADCS = 0xFFu, ADRC = 1u << 15;
// AD1CHS
constexpr int CH0SA_SHIFT = 16;
constexpr std::uint32_t CH0NA = 1u << 23;
// IFS0
constexpr std::uint32_t AD1IF = 1u << 28;

// Input ANn: its pin, or none above AN12 (internal inputs the model does not have).
const char* const channel_pins[] = {"RA0", "RA1", "RB0", "RB1", "RB2", "RB3", "RC0",
                                    "RC1", "RC2", "RB15", "RB14", "RB13", "RB12"};

constexpr int TCONV_TAD = 12;          // a 10-bit conversion takes 12 TAD
constexpr double INTERNAL_RC_TAD = 250e-9;  // TAD from the ADC's own RC clock (ADRC = 1), typical

int key(Pin p) { return p.port * 16 + p.bit; }

}  // namespace

Adc::Adc(Chip& chip) : chip_(chip) {
    RegisterBlock& regs = chip.block(
        "ADC1", 0xBF809000,
        {
            // ON 15, SIDL 13, FORM 10:8, SSRC 7:5, CLRASAM 4, ASAM 2, SAMP 1, DONE 0
            {"AD1CON1", 0x00, 0, 0x0000A7F7},
            // VCFG 15:13, OFFCAL 12, CSCNA 10, BUFS 7 (read-only), SMPI 5:2, BUFM 1, ALTS 0
            {"AD1CON2", 0x10, 0, 0x0000F43F},
            // ADRC 15, SAMC 12:8, ADCS 7:0
            {"AD1CON3", 0x20, 0, 0x00009FFF},
            // CH0NB 31, CH0SB 27:24, CH0NA 23, CH0SA 19:16
            {"AD1CHS", 0x40, 0, 0x8F8F0000},
            {"AD1CSSL", 0x50, 0, 0x0000FFFF},
        });
    auto& r = regs.registers();
    con1_ = r[0].get();
    con2_ = r[1].get();
    con3_ = r[2].get();
    chs_ = r[3].get();
    // Results, read-only and without aliases: ADC1BUF0 to ADC1BUFF, one every 0x10 bytes.
    for (std::uint32_t n = 0; n < 16; ++n) {
        const std::string name = "ADC1BUF" + std::string(1, "0123456789ABCDEF"[n]);
        RegisterBlock& b = chip.block(name, 0xBF809070 + 0x10 * n, {{"ADC1BUF", 0, 0, 0, 0, false}});
        if (n == 0) buf0_ = b.registers()[0].get();
    }

    con1_->on_write = [this](std::uint32_t old_value, std::uint32_t value) {
        if ((old_value & ON) && !(value & ON)) {
            // Switched off: sampling and a conversion under way stop.
            sampling_ = false;
            if (converting_) chip_.clock().cancel(*converting_);
            converting_.reset();
            return;
        }
        if (!(value & ON)) return;  // SAMP edges do nothing while the converter is off
        if (!(old_value & SAMP) && (value & SAMP)) start_sampling();
        if ((old_value & SAMP) && !(value & SAMP) && sampling_) start_conversion();
    };
}

void Adc::connect(Pin pin, VoltageSource source) { sources_[key(pin)] = std::move(source); }

std::optional<Pin> Adc::pin_of(int channel) const {
    if (channel < 0 || channel >= static_cast<int>(std::size(channel_pins))) return std::nullopt;
    const Pin p = pin(channel_pins[channel]);
    if (!chip_.pins().exists(p)) return std::nullopt;
    return p;
}

Adc::Source Adc::pin_source(Pin p) const {
    const Pins& pins = chip_.pins();
    // A pin the chip drives is at the rail it drives, whatever else is connected to it.
    if (!pins.driven_by_chip(p)) {
        auto it = sources_.find(key(p));
        if (it != sources_.end()) return it->second();
    }
    return {pins.level(p) ? avdd_ : 0.0, 0.0};
}

double Adc::held_volts(const Source& source, double seconds) {
    const double tau = (source.ohms + input_ohms) * hold_farads;
    return source.volts * -std::expm1(-seconds / tau);
}

void Adc::start_sampling() {
    // The model covers the manual trigger with one result buffer, as the ADC module uses it.
    const std::uint32_t con1 = con1_->value(), con2 = con2_->value();
    if ((con1 & (ASAM | SSRC | FORM)) || (con2 & (CSCNA | SMPI | BUFM | ALTS)))
        chip_.fault("ADC started in a mode the model does not cover (auto-sampling, a trigger source other "
                    "than SAMP, a result format other than integer, scanning, alternating or buffered results)");
    sampling_ = true;
    sampling_from_ = chip_.now();
}

void Adc::start_conversion() {
    sampling_ = false;
    const std::uint32_t chs = chs_->value();
    const int channel = static_cast<int>((chs >> CH0SA_SHIFT) & 0xF);
    const std::optional<Pin> p = pin_of(channel);
    if (!p) chip_.fault("ADC converts input AN" + std::to_string(channel) + ", which has no pin on this part");
    const std::optional<Pin> negative = (chs & CH0NA) ? pin_of(1) : std::nullopt;

    // The sample-and-hold amplifier holds the input as sampling ends.
    Conversion c{};
    c.channel = channel;
    c.analog = (chip_.pins().port_state(p->port).ansel >> p->bit) & 1u;
    const double sampled = chip_.seconds(chip_.now() - sampling_from_);
    c.volts = held_volts(pin_source(*p), sampled) - (negative ? held_volts(pin_source(*negative), sampled) : reference_low());
    const double span = reference_high() - reference_low();
    const double code = span > 0 ? std::floor(c.volts / span * 1024.0) : 0.0;
    c.result = static_cast<std::uint16_t>(std::clamp(code, 0.0, 1023.0));
    c.sampling_from = sampling_from_;
    c.converting_from = chip_.now();

    con1_->hw_clear(DONE);
    converting_ = chip_.clock().after(TCONV_TAD * tad_cycles(), [this, c]() mutable {
        converting_.reset();
        c.converted_at = chip_.now();
        buf0_->hw_write(c.result);
        con1_->hw_set(DONE);
        chip_.ifs(0).hw_set(AD1IF);  // SMPI = 0: after every conversion
        conversions_.push_back(c);
    });
}

Cycles Adc::tad_cycles() const {
    const std::uint32_t con3 = con3_->value();
    if (con3 & ADRC) return std::max<Cycles>(1, chip_.cycles(INTERNAL_RC_TAD));
    return 2 * ((con3 & ADCS) + 1);  // TAD = 2 TPB (ADCS + 1); the peripheral bus runs at the CPU clock
}

// VCFG: 000 AVDD/AVSS, 001 VREF+/AVSS, 010 AVDD/VREF-, 011 VREF+/VREF-, 1xx AVDD/AVSS.
// VREF+ is on AN0 (RA0), VREF- on AN1 (RA1).
double Adc::reference_high() const {
    const std::uint32_t vcfg = (con2_->value() >> VCFG_SHIFT) & 7u;
    return (vcfg == 1 || vcfg == 3) ? pin_voltage(pin("RA0")) : avdd_;
}

double Adc::reference_low() const {
    const std::uint32_t vcfg = (con2_->value() >> VCFG_SHIFT) & 7u;
    return (vcfg == 2 || vcfg == 3) ? pin_voltage(pin("RA1")) : 0.0;
}

}  // namespace sim
