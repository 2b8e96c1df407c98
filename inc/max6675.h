// Maxim MAX6675 type-K thermocouple converter, read-only on SPI1 with its chip select on RB4
// (active low). Each query reads a fresh 16-bit output word, then waits 50 ms.
#ifndef MAX6675_H
#define MAX6675_H
#include "norvo_pin.h"
#include "norvo_types.h"

inline constexpr norvo_pin MAX6675_CS_pin = {norvo_port_B, 4};

// RB4 an output held high; SPI1 master in SPI mode 1 at divisor code `clock`
// (SCK = peripheral clock / (2 x (clock + 1))).
void MAX6675_initialize(__u_int8 clock);
__u_int16 MAX6675_read_register(void);     // the output word, most significant byte first
__u_int16 MAX6675_read_temperature(void);  // whole degrees Celsius, quarter degrees cut off
__u_int8 MAX6675_is_connected(void);       // 1 if the device-identification bit reads 0
__u_int8 MAX6675_is_probe_connected(void); // 1 if the open-thermocouple bit reads 0

namespace max6675 {
// The temperature bits 14:3 of an output word, at 0.25 °C a count, in whole degrees.
__u_int16 whole_degrees(__u_int16 word);
bool identifies_converter(__u_int16 word);  // bit 1 clear
bool probe_attached(__u_int16 word);        // bit 2 clear
}  // namespace max6675

#endif
