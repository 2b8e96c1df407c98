// Analog inputs on the board: a voltage on a pin, set from a scripted quantity, behind the
// source's resistance, which the board declares and through which the ADC's holding capacitor
// charges while it samples. Each kind turns its quantity into volts its own way:
//   AnalogSource       "volts <V>"     the voltage itself (a stiff source unless given ohms)
//   Potentiometer      "turn <0..1>"   a wiper between AVSS (0) and AVDD (1) on a track of the
//                                      given ohms: the wiper sees both halves in parallel
//   TemperatureSensor  "celsius <T>"   a linear active thermistor: 500 mV at 0 °C, 10 mV/°C,
//                                      from an output stage of the given ohms
//   LightSensor        "lux <E>"       a phototransistor into a load resistor of the given ohms:
//                                      5 mV per lux, up to the supply
// Report: "analog <name> <pin> <volts> V <quantity> <unit> <ohms> ohms".
#pragma once
#include <functional>
#include <string>

#include "sim/board.h"

namespace sim {

class AnalogSource : public BoardPart {
public:
    // The scripted action, its unit in the report, the voltage it gives (with AVDD at hand) and
    // the resistance behind that voltage.
    struct Transfer {
        std::string action;
        std::string unit;
        std::function<double(double quantity, double avdd)> volts;
        std::function<double(double quantity)> ohms;
    };
    static Transfer voltage(double ohms);

    AnalogSource(Board& board, std::string name, Pin pin, double volts = 0.0, double ohms = 0.0);
    AnalogSource(Board& board, std::string name, Pin pin, Transfer transfer, double quantity);

    Pin pin() const { return pin_; }
    void set(double quantity);
    double quantity() const { return quantity_; }
    double volts() const;
    double ohms() const { return transfer_.ohms(quantity_); }
    bool handle(const std::string& action, const std::vector<std::string>& args) override;
    void report(std::ostream& out) const override;

private:
    Pin pin_;
    Transfer transfer_;
    double quantity_;
};

struct Potentiometer : AnalogSource {
    Potentiometer(Board& board, std::string name, Pin pin, double track_ohms, double position = 0.5);
    void turn(double position) { set(position); }
};

struct TemperatureSensor : AnalogSource {
    TemperatureSensor(Board& board, std::string name, Pin pin, double output_ohms, double celsius = 25.0);
};

struct LightSensor : AnalogSource {
    LightSensor(Board& board, std::string name, Pin pin, double load_ohms, double lux = 100.0);
};

}  // namespace sim
