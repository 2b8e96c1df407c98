// Texas Instruments HDC2080 humidity and temperature sensor: reset, heater, offsets,
// resolutions, measurement selection, on-demand and automatic measurements, the interrupt pin
// and its thresholds, and readings in degrees Celsius and percent relative humidity.
//
// Two editions: HDC2080_EDITION_I2C1_DOUBLE talks on I2C1 and converts in double precision,
// HDC2080_EDITION_I2C2_SINGLE talks on I2C2 and converts in single precision.
//
// device_address: the chip's 7-bit address (0x40 with ADDR low, 0x41 with ADDR high). The driver
// keeps no state; every register access is one register transaction. Statuses are those of the
// I2C module's transactions (0 success, negative failure), ORed over the operation's transfers;
// a failed register read counts as the byte 0.
//
// Read-modify-write operations keep the bits the register's mask names and OR their argument in
// as it comes, already in place: heater 0x08 on, 0x00 off (bit 3 of 0x0E); interrupt modes
// bits 2-0 of 0x0E (pin enable, active high, comparator mode); sampling modes bits 6-4 of 0x0E
// (0x00 on trigger only, 0x10 1/120 Hz, 0x20 1/60 Hz, 0x30 0.1 Hz, 0x40 0.2 Hz, 0x50 1 Hz,
// 0x60 2 Hz, 0x70 5 Hz); resolutions bits 7-6 (temperature) and 5-4 (humidity) of 0x0F, 0 for
// 14 bits; measurement bits 2-1 of 0x0F. They write nothing when their read failed.
#ifndef HDC2080_H
#define HDC2080_H
#include "norvo_types.h"

// Opens and clocks the bus, then resets the chip (no wait), switches the heater off, clears
// both offsets and sets 14-bit resolutions. Statuses are not kept.
void HDC2080_initialize(__u_int8 device_address, __u_int16 baud_rate_KHz);
__s_int8 HDC2080_set_register(__u_int8 device_address, __u_int8 register_add, __u_int8 data);
// *readback_value is always written: 0 when the read failed.
__s_int8 HDC2080_get_register(__u_int8 device_address, __u_int8 register_address, __u_int8* readback_value);
__s_int8 HDC2080_get_temperature(__u_int8 device_address, float* temperature);  // degrees C
__s_int8 HDC2080_get_humidity(__u_int8 device_address, float* humidity);        // %RH
__s_int8 HDC2080_get_device_ID(__u_int8 device_address, __u_int16* device_ID);  // 0x07D0 for this chip
__s_int8 HDC2080_get_manufacturer_ID(__u_int8 device_address, __u_int16* manufacturer_ID);  // 0x5449
__s_int8 HDC2080_trigger_new_measure(__u_int8 device_address);  // sets MEAS_TRIG; does not wait
__s_int8 HDC2080_heater(__u_int8 device_address, __u_int8 setting);
__s_int8 HDC2080_set_temperature_offset(__u_int8 device_address, __u_int8 adjustment);
__s_int8 HDC2080_set_humidity_offset(__u_int8 device_address, __u_int8 adjustment);
__s_int8 HDC2080_set_temperature_resolution(__u_int8 device_address, __u_int8 resolution);
__s_int8 HDC2080_set_humidity_resolution(__u_int8 device_address, __u_int8 resolution);
__s_int8 HDC2080_set_measurement(__u_int8 device_address, __u_int8 measurement);
// `cycles` heater pulses of 10 ms each; the heater is off between them for the bus transfers.
__s_int8 HDC2080_cleaning_cycle(__u_int8 device_address, __u_int8 cycles);
// limit_type: the threshold register written, 0x0A temperature low, 0x0B temperature high,
// 0x0C humidity low, 0x0D humidity high (not checked against the kind of threshold). Values
// beyond what the register holds are written as its nearest end (0 or 255).
__s_int8 HDC2080_set_humidity_limit(__u_int8 device_address, __u_int8 limit_type, float humidity);
__s_int8 HDC2080_set_temperature_limit(__u_int8 device_address, __u_int8 limit_type, float temperature);
// 0x07, whole: bit 7 data ready, 6 temperature high, 5 temperature low, 4 humidity high,
// 3 humidity low.
__s_int8 HDC2080_set_interrupt_enable(__u_int8 device_address, __u_int8 interrupt_enable);
__s_int8 HDC2080_set_interrupt_modes(__u_int8 device_address, __u_int8 interrupt_modes);
__s_int8 HDC2080_set_sampling_modes(__u_int8 device_address, __u_int8 sampling_modes);
__s_int8 HDC2080_get_interrupt_status(__u_int8 device_address, __u_int8* interrupt_status);  // 0x04
__s_int8 HDC2080_software_reset(__u_int8 device_address);  // 0x0E = 0x80; no wait

namespace hdc2080 {
// The conversions, in the edition's precision.
float temperature_of(__u_int16 raw);  // raw x 0.002518 - 40
float humidity_of(__u_int16 raw);     // raw x 0.001526
__u_int8 temperature_threshold(float temperature);  // (temperature + 40) x 1.55, truncated
__u_int8 humidity_threshold(float humidity);        // humidity x 2.56, truncated
}  // namespace hdc2080

#endif
