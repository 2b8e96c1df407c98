// Analog inputs on the board, connected to the ADC model's pins.
#include "sim/devices/analog_sources.h"

#include <algorithm>
#include <cstdio>

#include "sim/adc.h"

namespace sim {

namespace {

// The transfer is linear: 25 C gives 0.500 + 25 x 0.010 = 0.75 V. At -50 C it reaches 0 V, and the
// clamp in TemperatureSensor holds it there for colder values.
constexpr double SENSOR_VOLTS_AT_0_C = 0.500;
constexpr double SENSOR_VOLTS_PER_C = 0.010;
constexpr double LIGHT_VOLTS_PER_LUX = 0.005;

// A source whose resistance does not depend on its quantity.
std::function<double(double)> fixed(double ohms) {
    return [ohms](double) { return ohms; };
}

}  // namespace

// The supply argument is ignored and nothing is clamped, so a voltage above AVDD or below zero
// reaches the ADC model as given.
AnalogSource::Transfer AnalogSource::voltage(double ohms) {
    return {"volts", "V", [](double volts, double) { return volts; }, fixed(ohms)};
}

AnalogSource::AnalogSource(Board& board, std::string name, Pin pin, double volts, double ohms)
    : AnalogSource(board, std::move(name), pin, voltage(ohms), volts) {}

AnalogSource::AnalogSource(Board& board, std::string name, Pin pin, Transfer transfer, double quantity)
    : BoardPart(board, std::move(name)), pin_(pin), transfer_(std::move(transfer)), quantity_(quantity) {
    // The ADC gets a callback instead of a value, so a later set() needs no notice to it. The
    // callback holds this, so the source must stay at its address for as long as the ADC can call
    // it.
    board.chip().get<Adc>().connect(pin, [this] { return Adc::Source{volts(), ohms()}; });
}

void AnalogSource::set(double quantity) { quantity_ = quantity; }

// AVDD is read on each call, so a source that scales with the supply follows a change of it.
double AnalogSource::volts() const { return transfer_.volts(quantity_, board_.chip().get<Adc>().avdd()); }

bool AnalogSource::handle(const std::string& action, const std::vector<std::string>& args) {
    // The action word comes from the transfer, so this one handler serves the derived sources too.
    // Text that is not a number makes std::stod throw; it does not return false.
    if (action != transfer_.action || args.size() != 1) return false;
    set(std::stod(args[0]));
    return true;
}

void AnalogSource::report(std::ostream& out) const {
    char line[160];
    std::snprintf(line, sizeof line, "analog %s %s %.4f V %g %s %g ohms\n", name().c_str(), name_of(pin_).c_str(), volts(),
                  quantity_, transfer_.unit.c_str(), ohms());
    out << line;
}

Potentiometer::Potentiometer(Board& board, std::string name, Pin pin, double track_ohms, double position)
    : AnalogSource(board, std::move(name), pin,
                   {"turn", "turn", [](double at, double avdd) { return std::clamp(at, 0.0, 1.0) * avdd; },
                    [track_ohms](double at) {
                        const double a = std::clamp(at, 0.0, 1.0);
                        // Seen from the wiper, the two parts of the track are in parallel: a 10
                        // kohm track gives 2500 ohms at mid-travel and 0 at either end. Both
                        // functions clamp the position, while report() prints it as it was set.
                        return track_ohms * a * (1.0 - a);
                    }},
                   position) {}

TemperatureSensor::TemperatureSensor(Board& board, std::string name, Pin pin, double output_ohms, double celsius)
    : AnalogSource(board, std::move(name), pin,
                   {"celsius", "C",
                    [](double t, double avdd) {
                        return std::clamp(SENSOR_VOLTS_AT_0_C + SENSOR_VOLTS_PER_C * t, 0.0, avdd);
                    },
                    fixed(output_ohms)},
                   celsius) {}

// With 3.3 V of AVDD the output saturates from 660 lux (660 x 0.005).
LightSensor::LightSensor(Board& board, std::string name, Pin pin, double load_ohms, double lux)
    : AnalogSource(board, std::move(name), pin,
                   {"lux", "lux", [](double e, double avdd) { return std::clamp(e * LIGHT_VOLTS_PER_LUX, 0.0, avdd); },
                    fixed(load_ohms)},
                   lux) {}

}  // namespace sim
