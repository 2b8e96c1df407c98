// HDC2080 driver: register access over the edition's bus, the read-modify-write settings, and
// the conversions between raw values or threshold bytes and physical units.
#include "hdc2080.h"

#include "norvo_delay.h"

#include "i2c_chip_bus.inc"

namespace hdc2080 {

#if defined(HDC2080_EDITION_I2C1_DOUBLE)
// The bus number is a template argument of the i2c_chip_bus calls, so it has to be a compile-time
// constant; one image therefore serves one bus.
constexpr int bus = 1;
using Real = double;
#elif defined(HDC2080_EDITION_I2C2_SINGLE)
// With Real as float, the conversions below stay in single precision, because each of their
// constants is cast to Real.
constexpr int bus = 2;
using Real = float;
#else
#error "hdc2080: an image sets HDC2080_EDITION_I2C1_DOUBLE or HDC2080_EDITION_I2C2_SINGLE"
#endif

// Registers, with the data sheet's names.
constexpr __u_int8 TEMPERATURE_LOW = 0x00, HUMIDITY_LOW = 0x02, INTERRUPT_DRDY = 0x04, INTERRUPT_ENABLE = 0x07,
                   TEMP_OFFSET_ADJUST = 0x08, HUM_OFFSET_ADJUST = 0x09, DEVICE_CONFIG = 0x0E, MEASUREMENT_CONFIG = 0x0F,
                   MANUFACTURER_ID_LOW = 0xFC, DEVICE_ID_LOW = 0xFE;
// SOFT_RES and HEAT_EN are bits 7 and 3 of DEVICE_CONFIG; MEAS_TRIG is bit 0 of
// MEASUREMENT_CONFIG.
constexpr __u_int8 SOFT_RES = 0x80, HEAT_EN = 0x08, MEAS_TRIG = 0x01;
constexpr __u_int8 HEATER_PULSE_MS = 10;

// Low byte at `low_register`, high byte at the next one, each its own transaction.
static __s_int8 read_word(__u_int8 device_address, __u_int8 low_register, __u_int16* word) {
    __u_int8 low, high;
    __s_int8 status = HDC2080_get_register(device_address, low_register, &low);
    // OR-ing keeps a nonzero status from either read. Two different codes would blend, so only
    // zero against nonzero is meaningful. Low 0x34 and high 0x12 combine to 0x1234.
    status |= HDC2080_get_register(device_address, static_cast<__u_int8>(low_register + 1), &high);
    *word = static_cast<__u_int16>(high << 8 | low);
    return status;
}

// Truncated toward zero; what the byte cannot hold is taken to its nearest end (the low 8 bits
// of 256 would turn a 100 % threshold into 0 %). NaN gives 0.
static __u_int8 threshold_byte(Real value) {
    // The negated test also catches NaN, for which every comparison is false.
    if (!(value > 0)) return 0;
    // The bound is 256, not 255, since 255.75 still truncates to 255. Converting a larger value
    // straight to a byte would be undefined.
    if (value >= 256) return 255;
    return static_cast<__u_int8>(value);
}

// Raw 0 gives -40 degrees, 26214 about 26.0 and 65535 about 125.0.
float temperature_of(__u_int16 raw) {
    return static_cast<float>(static_cast<Real>(static_cast<float>(raw)) * static_cast<Real>(0.002518) - static_cast<Real>(40.0));
}
// Raw 32768 gives about 50.0 %. Full scale, 65535, comes out slightly above 100, so callers should
// not assume a strict upper limit of 100.
float humidity_of(__u_int16 raw) { return static_cast<float>(static_cast<Real>(static_cast<float>(raw)) * static_cast<Real>(0.001526)); }
// Inverse scale of temperature_of, reduced to 8 bits: 25 degrees gives 65 * 1.55 = 100.75, stored
// as 100. Anything at or below -40 becomes 0, and from about 125.2 upward the byte stays at 255.
__u_int8 temperature_threshold(float temperature) {
    return threshold_byte((static_cast<Real>(temperature) + static_cast<Real>(40.0)) * static_cast<Real>(1.55));
}
// 50 % gives 128; 100 % gives 256, which is held at 255.
__u_int8 humidity_threshold(float humidity) { return threshold_byte(static_cast<Real>(humidity) * static_cast<Real>(2.56)); }

}  // namespace hdc2080

using hdc2080::bus;
using namespace hdc2080;

// The bus must be opened before the first register access. The reset comes ahead of the settings
// because it rewrites all of DEVICE_CONFIG. Statuses are dropped, so a caller that must know
// whether the device answers has to use a function that returns one.
void HDC2080_initialize(__u_int8 device_address, __u_int16 baud_rate_KHz) {
    i2c_chip_bus::open<bus>(baud_rate_KHz);
    (void)HDC2080_software_reset(device_address);
    (void)HDC2080_heater(device_address, 0);
    (void)HDC2080_set_temperature_offset(device_address, 0);
    (void)HDC2080_set_humidity_offset(device_address, 0);
    (void)HDC2080_set_temperature_resolution(device_address, 0);
    (void)HDC2080_set_humidity_resolution(device_address, 0);
}

__s_int8 HDC2080_set_register(__u_int8 device_address, __u_int8 register_add, __u_int8 data) {
    return i2c_chip_bus::write<bus>(device_address, register_add, data);
}
__s_int8 HDC2080_get_register(__u_int8 device_address, __u_int8 register_address, __u_int8* readback_value) {
    return i2c_chip_bus::read<bus>(device_address, register_address, readback_value);
}

__s_int8 HDC2080_get_temperature(__u_int8 device_address, float* temperature) {
    __u_int16 raw;
    const __s_int8 status = read_word(device_address, TEMPERATURE_LOW, &raw);
    *temperature = temperature_of(raw);
    return status;
}
__s_int8 HDC2080_get_humidity(__u_int8 device_address, float* humidity) {
    __u_int16 raw;
    const __s_int8 status = read_word(device_address, HUMIDITY_LOW, &raw);
    *humidity = humidity_of(raw);
    return status;
}
__s_int8 HDC2080_get_device_ID(__u_int8 device_address, __u_int16* device_ID) {
    return read_word(device_address, DEVICE_ID_LOW, device_ID);
}
__s_int8 HDC2080_get_manufacturer_ID(__u_int8 device_address, __u_int16* manufacturer_ID) {
    return read_word(device_address, MANUFACTURER_ID_LOW, manufacturer_ID);
}

// The mask 0xFF keeps the resolution and measurement choices held in the same register while the
// trigger bit is added.
__s_int8 HDC2080_trigger_new_measure(__u_int8 device_address) {
    return i2c_chip_bus::update<bus>(device_address, MEASUREMENT_CONFIG, 0xFF, MEAS_TRIG);
}
// The mask clears bit 3 alone. The setting must already be in position: HEAT_EN (0x08) for on, 0
// for off.
__s_int8 HDC2080_heater(__u_int8 device_address, __u_int8 setting) {
    return i2c_chip_bus::update<bus>(device_address, DEVICE_CONFIG, 0xF7, setting);
}
__s_int8 HDC2080_set_temperature_offset(__u_int8 device_address, __u_int8 adjustment) {
    return HDC2080_set_register(device_address, TEMP_OFFSET_ADJUST, adjustment);
}
__s_int8 HDC2080_set_humidity_offset(__u_int8 device_address, __u_int8 adjustment) {
    return HDC2080_set_register(device_address, HUM_OFFSET_ADJUST, adjustment);
}
// Replaces bits 7-6; the argument is not shifted here, so it must come as a value already placed
// in those bits.
__s_int8 HDC2080_set_temperature_resolution(__u_int8 device_address, __u_int8 resolution) {
    return i2c_chip_bus::update<bus>(device_address, MEASUREMENT_CONFIG, 0x3F, resolution);
}
// Replaces bits 5-4, leaving the temperature resolution in bits 7-6 as it was.
__s_int8 HDC2080_set_humidity_resolution(__u_int8 device_address, __u_int8 resolution) {
    return i2c_chip_bus::update<bus>(device_address, MEASUREMENT_CONFIG, 0xCF, resolution);
}
// Replaces bits 2-1, again with a value already in position.
__s_int8 HDC2080_set_measurement(__u_int8 device_address, __u_int8 measurement) {
    return i2c_chip_bus::update<bus>(device_address, MEASUREMENT_CONFIG, 0xF9, measurement);
}

// Blocks for at least 10 ms per cycle, so 5 cycles take 50 ms or more. Zero cycles returns 0
// without touching the bus.
__s_int8 HDC2080_cleaning_cycle(__u_int8 device_address, __u_int8 cycles) {
    __s_int8 status = 0;
    for (__u_int8 pass = 0; pass < cycles; ++pass) {
        status |= HDC2080_heater(device_address, HEAT_EN);
        delay_ms(HEATER_PULSE_MS);
        // Sent even when switching on reported an error, so that a pass does not end without an
        // attempt to turn the heater off.
        status |= HDC2080_heater(device_address, 0x00);
    }
    return status;
}

// limit_type is itself the address of the threshold register and is passed on unchecked.
__s_int8 HDC2080_set_humidity_limit(__u_int8 device_address, __u_int8 limit_type, float humidity) {
    return HDC2080_set_register(device_address, limit_type, humidity_threshold(humidity));
}
__s_int8 HDC2080_set_temperature_limit(__u_int8 device_address, __u_int8 limit_type, float temperature) {
    return HDC2080_set_register(device_address, limit_type, temperature_threshold(temperature));
}
__s_int8 HDC2080_set_interrupt_enable(__u_int8 device_address, __u_int8 interrupt_enable) {
    return HDC2080_set_register(device_address, INTERRUPT_ENABLE, interrupt_enable);
}
// Replaces bits 2-0 of DEVICE_CONFIG, so the heater and sampling bits survive.
__s_int8 HDC2080_set_interrupt_modes(__u_int8 device_address, __u_int8 interrupt_modes) {
    return i2c_chip_bus::update<bus>(device_address, DEVICE_CONFIG, 0xF8, interrupt_modes);
}
// Replaces bits 6-4 of the register that also holds the heater and interrupt mode bits.
__s_int8 HDC2080_set_sampling_modes(__u_int8 device_address, __u_int8 sampling_modes) {
    return i2c_chip_bus::update<bus>(device_address, DEVICE_CONFIG, 0x8F, sampling_modes);
}
__s_int8 HDC2080_get_interrupt_status(__u_int8 device_address, __u_int8* interrupt_status) {
    return HDC2080_get_register(device_address, INTERRUPT_DRDY, interrupt_status);
}
// A plain write rather than an update: the sampling, heater and interrupt mode bits are written as
// 0 along with the reset bit, so those settings must be made again afterwards.
__s_int8 HDC2080_software_reset(__u_int8 device_address) {
    return HDC2080_set_register(device_address, DEVICE_CONFIG, SOFT_RES);
}
