// Analog inputs on the board: a voltage on a pin, set from a scripted quantity, as the ADC
// samples it. Each kind turns its quantity into volts its own way:
//   AnalogSource       "volts <V>"     the voltage itself
//   Potentiometer      "turn <0..1>"   a wiper between AVSS (0) and AVDD (1)
//   TemperatureSensor  "celsius <T>"   a linear active thermistor: 500 mV at 0 °C, 10 mV/°C
//   LightSensor        "lux <E>"       a phototransistor into a load resistor: 5 mV per lux,
//                                      up to the supply
// Report: "analog <name> <pin> <volts> V <quantity> <unit>".
#pragma once
#include <functional>
#include <string>

#include "sim/board.h"

namespace sim {

class AnalogSource : public BoardPart {
public:
    // The scripted action, its unit in the report, and the voltage it gives (with AVDD at hand).
    struct Transfer {
        std::string action;
        std::string unit;
        std::function<double(double quantity, double avdd)> volts;
    };
    static Transfer voltage();

    AnalogSource(Board& board, std::string name, Pin pin, double volts = 0.0);
    AnalogSource(Board& board, std::string name, Pin pin, Transfer transfer, double quantity);

    Pin pin() const { return pin_; }
    void set(double quantity);
    double quantity() const { return quantity_; }
    double volts() const;
    bool handle(const std::string& action, const std::vector<std::string>& args) override;
    void report(std::ostream& out) const override;

private:
    Pin pin_;
    Transfer transfer_;
    double quantity_;
};

struct Potentiometer : AnalogSource {
    Potentiometer(Board& board, std::string name, Pin pin, double position = 0.5);
    void turn(double position) { set(position); }
};

struct TemperatureSensor : AnalogSource {
    TemperatureSensor(Board& board, std::string name, Pin pin, double celsius = 25.0);
};

struct LightSensor : AnalogSource {
    LightSensor(Board& board, std::string name, Pin pin, double lux = 100.0);
};

}  // namespace sim
