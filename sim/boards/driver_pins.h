// The pins that a driver fixes, taken from the driver's own header, as the simulator names them:
// a board wires each chip to the pins its driver drives. (Pins an example chooses itself, such as
// its LEDs and buttons, are set as port masks in its main and named here by their strings.)
#pragma once
#include "norvo_pin.h"
#include "sim/pins.h"

constexpr sim::Pin driver_pin(norvo_pin p) { return sim::Pin{static_cast<std::uint8_t>(p.port - norvo_port_A), p.bit}; }
