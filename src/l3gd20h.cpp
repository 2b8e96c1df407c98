// L3GD20H driver: register access over I2C2, the full scale and its sensitivity, rates and
// thresholds between counts and degrees per second, and interrupt generator 1.
#include "l3gd20h.h"

#include "i2c_chip_bus.inc"
#include "norvo_delay.h"

// Despite its name this holds the sensitivity in thousandths of a degree per second per count, not
// the range in dps. It is 0 until L3GD20H_set_full_scale runs, and rates read before then come out
// as 0. One value serves every device address.
float L3GD20H_active_full_scale = 0.0f;
// Thresholds as requested, in dps. They are kept here because the chip holds only counts, which
// L3GD20H_set_full_scale must recompute when the sensitivity changes.
float L3GD20H_active_threshold_X = 0.0f;
float L3GD20H_active_threshold_Y = 0.0f;
float L3GD20H_active_threshold_Z = 0.0f;

namespace l3gd20h {

// Register addresses.
constexpr __u_int8 WHO_AM_I = 0x0F;
constexpr __u_int8 CTRL1 = 0x20;      // DR[7:6] BW[5:4] PD[3] Zen Yen Xen
constexpr __u_int8 CTRL3 = 0x22;      // INT1_IG[7] ... H_Lactive[5] PP_OD[4] INT2 signals[3:0]
constexpr __u_int8 CTRL4 = 0x23;      // FS[5:4]
constexpr __u_int8 OUT_TEMP = 0x26;
constexpr __u_int8 OUT_X_L = 0x28;    // X low, X high, Y low, Y high, Z low, Z high
constexpr __u_int8 IG_CFG = 0x30;     // AND/OR[7] LIR[6] ZH ZL YH YL XH XL enables
constexpr __u_int8 IG_SRC = 0x31;
constexpr __u_int8 IG_THS_XH = 0x32;  // high, low byte for X, then Y, then Z
constexpr __u_int8 IG_DURATION = 0x38;  // WAIT[7] D[6:0]
constexpr __u_int8 LOW_ODR = 0x39;    // SW_RES[2]

// Bits each read-modify-write keeps.
constexpr __u_int8 KEEP_ALL_BUT_POWER = 0xF7;
// Pin mode in CTRL3 and full scale in CTRL4 both occupy bits 5:4, hence the same mask 0xCF twice.
// KEEP_PIN_MODE_ONLY is its complement, for the setter that replaces the rest of CTRL3.
constexpr __u_int8 KEEP_ALL_BUT_PIN_MODE = 0xCF;
constexpr __u_int8 KEEP_PIN_MODE_ONLY = 0x30;
constexpr __u_int8 KEEP_ALL_BUT_FULL_SCALE = 0xCF;
constexpr __u_int8 KEEP_COMBINATION_AND_LATCH = 0xC0;
constexpr __u_int8 KEEP_EVENT_ENABLES = 0x3F;
constexpr __u_int8 KEEP_ALL_BUT_RESET = 0xFB;
constexpr __u_int8 SOFTWARE_RESET = 0x04;

constexpr __u_int8 NORMAL_MODE_XYZ = 0x0F;
constexpr __u_int8 FULL_SCALE_245 = 0x00, FULL_SCALE_500 = 0x10, FULL_SCALE_2000 = 0x20;
constexpr __u_int8 FULL_SCALE_2000_TOO = 0x30;  // FS 11 is ±2000 dps as well
constexpr __u_int8 DURATION = 0x7F;
constexpr __u_int16 START_UP_MS = 55;

// The threshold registers hold a 15-bit count; bit 7 of each high byte is another setting.
constexpr float LARGEST_THRESHOLD = 32767.0f;

__s_int8 update(__u_int8 device_address, __u_int8 register_address, __u_int8 keep, __u_int8 bits) {
    return i2c_chip_bus::update<2>(device_address, register_address, keep, bits);
}

// The six output registers, one transaction each; a failed read contributes 0.
__s_int8 read_raw_rates(__u_int8 device_address, __s_int16 raw[3]) {
    __s_int8 status = 0;
    for (__u_int8 axis = 0; axis < 3; ++axis) {
        __u_int8 low = 0, high = 0;
        const __u_int8 first = static_cast<__u_int8>(OUT_X_L + 2 * axis);
        status = static_cast<__s_int8>(status | L3GD20H_get_register(device_address, first, &low));
        status = static_cast<__s_int8>(status | L3GD20H_get_register(device_address, first + 1, &high));
        raw[axis] = i2c_chip_bus::signed_word(high, low);
    }
    return status;
}

float sensitivity_for(__u_int8 full_scale, float current) {
    switch (full_scale) {
        case FULL_SCALE_245: return L3GD20H_sensitivity_245;
        case FULL_SCALE_500: return L3GD20H_sensitivity_500;
        case FULL_SCALE_2000:
        case FULL_SCALE_2000_TOO: return L3GD20H_sensitivity_2000;
        default: return current;
    }
}

// The factor 1000 brings dps to the unit of the sensitivity. With a sensitivity of 70, 100 dps
// gives 1428.57, truncated to 1428. Negative thresholds become 0.
__s_int16 threshold_counts(float threshold_dps, float sensitivity) {
    const float counts = threshold_dps * 1000.0f / sensitivity;
    // Taken to the register's range: beyond it a count would wrap into a small threshold and
    // set the bit beside the field. The negated test also catches a sensitivity of 0 (0 / 0).
    if (!(counts > 0.0f)) return 0;
    // This also takes the infinity that a positive threshold divided by a sensitivity of 0
    // produces, before it reaches the integer conversion.
    if (counts >= LARGEST_THRESHOLD) return static_cast<__s_int16>(LARGEST_THRESHOLD);
    return static_cast<__s_int16>(counts);
}

float rate_dps(__s_int16 raw, float sensitivity) { return static_cast<float>(raw) * sensitivity / 1000.0f; }

// Rates stay within ±2294 dps at the largest sensitivity, far inside 16 bits.
__s_int16 whole_dps(float dps) { return static_cast<__s_int16>(dps); }

// The product needs 32 bits: 32767 counts at a sensitivity of 70 are 2293690 millidegrees per
// second. Both the cast and the division truncate toward zero, so -100 counts at 8.75 (-875) give
// 0, not -1.
__s_int16 whole_dps_of_raw(__s_int16 raw, float sensitivity) {
    const __s_int32 millidegrees = static_cast<__s_int32>(static_cast<float>(raw) * sensitivity);
    return static_cast<__s_int16>(millidegrees / 1000);
}

// The register falls as the temperature rises, so the byte is negated as two's complement: 0xFB
// gives 5 and 0x05 gives -5. Unsigned arithmetic keeps this defined for every byte; 0x80 has no
// positive counterpart and stays -128.
__s_int8 temperature_of(__u_int8 byte) { return static_cast<__s_int8>(static_cast<__u_int8>(0u - byte)); }

}  // namespace l3gd20h

void L3GD20H_initialize(__u_int8 device_address, __u_int16 baud_rate_KHz) {
    i2c_chip_bus::open<2>(baud_rate_KHz);
    (void)L3GD20H_software_reset(device_address);
    (void)L3GD20H_set_mode(device_address, l3gd20h::NORMAL_MODE_XYZ);
    (void)L3GD20H_set_full_scale(device_address, l3gd20h::FULL_SCALE_2000);
    delay_ms(l3gd20h::START_UP_MS);
}

__s_int8 L3GD20H_set_register(__u_int8 device_address, __u_int8 register_add, __u_int8 data) {
    return i2c_chip_bus::write<2>(device_address, register_add, data);
}

__s_int8 L3GD20H_get_register(__u_int8 device_address, __u_int8 register_address, __u_int8* readback_value) {
    return i2c_chip_bus::read<2>(device_address, register_address, readback_value);
}

// The byte starts at 0, so a failed read reports 0 degrees; only the status tells that from a real
// reading.
__s_int8 L3GD20H_get_temperature(__u_int8 device_address, __s_int8* temperature) {
    __u_int8 byte = 0;
    const __s_int8 status = L3GD20H_get_register(device_address, l3gd20h::OUT_TEMP, &byte);
    *temperature = l3gd20h::temperature_of(byte);
    return status;
}

#if !defined(L3GD20H_EDITION_OLDER)
// register_mask names the bits to keep, not those to change: 0xCF replaces bits 5:4 with
// new_value.
__s_int8 L3GD20H_update_register(__u_int8 device_address, __u_int8 register_address, __u_int8 register_mask,
                                 __u_int8 new_value) {
    return l3gd20h::update(device_address, register_address, register_mask, new_value);
}

__s_int8 L3GD20H_get_angular_speed_float(__u_int8 device_address, float* dps_X, float* dps_Y, float* dps_Z) {
    *dps_X = *dps_Y = *dps_Z = 0.0f;
    __s_int16 raw[3];
    const __s_int8 status = l3gd20h::read_raw_rates(device_address, raw);
    *dps_X = l3gd20h::rate_dps(raw[0], L3GD20H_active_full_scale);
    *dps_Y = l3gd20h::rate_dps(raw[1], L3GD20H_active_full_scale);
    *dps_Z = l3gd20h::rate_dps(raw[2], L3GD20H_active_full_scale);
    return status;
}

// Built on the float version, then truncated toward zero: -1.9 dps is reported as -1. Rates below
// 1 dps therefore read as 0.
__s_int8 L3GD20H_get_angular_speed(__u_int8 device_address, __s_int16* dps_X, __s_int16* dps_Y, __s_int16* dps_Z) {
    *dps_X = *dps_Y = *dps_Z = 0;
    float x, y, z;
    const __s_int8 status = L3GD20H_get_angular_speed_float(device_address, &x, &y, &z);
    *dps_X = l3gd20h::whole_dps(x);
    *dps_Y = l3gd20h::whole_dps(y);
    *dps_Z = l3gd20h::whole_dps(z);
    return status;
}
#else
// This edition goes from counts to whole dps through integer millidegrees, without the float
// function of the other one.
__s_int8 L3GD20H_get_angular_speed(__u_int8 device_address, __s_int16* dps_X, __s_int16* dps_Y, __s_int16* dps_Z) {
    __s_int16 raw[3];
    const __s_int8 status = l3gd20h::read_raw_rates(device_address, raw);
    *dps_X = l3gd20h::whole_dps_of_raw(raw[0], L3GD20H_active_full_scale);
    *dps_Y = l3gd20h::whole_dps_of_raw(raw[1], L3GD20H_active_full_scale);
    *dps_Z = l3gd20h::whole_dps_of_raw(raw[2], L3GD20H_active_full_scale);
    return status;
}
#endif

__s_int8 L3GD20H_get_device_ID(__u_int8 device_address, __u_int8* device_ID) {
    return L3GD20H_get_register(device_address, l3gd20h::WHO_AM_I, device_ID);
}

__s_int8 L3GD20H_software_reset(__u_int8 device_address) {
    // The chip clears the reset bit itself; nothing is waited for.
    return l3gd20h::update(device_address, l3gd20h::LOW_ODR, l3gd20h::KEEP_ALL_BUT_RESET, l3gd20h::SOFTWARE_RESET);
}

// Only PD is cleared before mode is ORed in, so the data rate and bandwidth bits survive. Mode
// 0x0F sets PD and enables the axes; mode 0x00 clears PD and leaves the axis enables as they were.
__s_int8 L3GD20H_set_mode(__u_int8 device_address, __u_int8 mode) {
    return l3gd20h::update(device_address, l3gd20h::CTRL1, l3gd20h::KEEP_ALL_BUT_POWER, mode);
}

__s_int8 L3GD20H_set_full_scale(__u_int8 device_address, __u_int8 full_scale) {
    const __s_int8 status = l3gd20h::update(device_address, l3gd20h::CTRL4, l3gd20h::KEEP_ALL_BUT_FULL_SCALE, full_scale);
    // The sensitivity follows the chip: a full scale it did not take leaves the one in use.
    if (status == 0) L3GD20H_active_full_scale = l3gd20h::sensitivity_for(full_scale, L3GD20H_active_full_scale);
    // The thresholds are counts at the sensitivity: rewritten, they keep their value in dps.
    (void)L3GD20H_set_interrupt_threshold(device_address, 1, L3GD20H_active_threshold_X);
    (void)L3GD20H_set_interrupt_threshold(device_address, 2, L3GD20H_active_threshold_Y);
    (void)L3GD20H_set_interrupt_threshold(device_address, 3, L3GD20H_active_threshold_Z);
    return status;
}

// Writes the whole register without reading it. wait_enable is ORed in unshifted, so it must be
// 0x80 or 0. The duration is cut to 7 bits: 200 becomes 72.
__s_int8 L3GD20H_set_event_duration(__u_int8 device_address, __u_int8 wait_enable, __u_int8 duration) {
    return L3GD20H_set_register(device_address, l3gd20h::IG_DURATION,
                                static_cast<__u_int8>(wait_enable | (duration & l3gd20h::DURATION)));
}

__s_int8 L3GD20H_set_interrupt_threshold(__u_int8 device_address, __u_int8 component, float threshold_value) {
    float* const stored[] = {&L3GD20H_active_threshold_X, &L3GD20H_active_threshold_Y, &L3GD20H_active_threshold_Z};
    // Components count from 1 (X) to 3 (Z). Another number writes nothing and returns 0, the same
    // value as a success.
    if (component < 1 || component > 3) return 0;
    const __s_int16 counts = l3gd20h::threshold_counts(threshold_value, L3GD20H_active_full_scale);
    // Each axis takes two registers, high byte first, the reverse of the output registers:
    // component 2 starts at 0x34. A count of 1428 goes out as 0x05, then 0x94.
    const __u_int8 high_register = static_cast<__u_int8>(l3gd20h::IG_THS_XH + 2 * (component - 1));
    const __s_int8 high_status = L3GD20H_set_register(device_address, high_register, static_cast<__u_int8>(counts >> 8));
    const __s_int8 low_status =
        L3GD20H_set_register(device_address, high_register + 1, static_cast<__u_int8>(counts & 0xFF));
    *stored[component - 1] = threshold_value;
    // The value stored above is the one requested, not the one that fitted. 400 dps at a
    // sensitivity of 8.75 is held at 32767 counts, yet a later change to 70 writes the full 400
    // dps as 5714.
    return static_cast<__s_int8>(high_status | low_status);
}

// Replaces the six event enables in bits 5:0, while L3GD20H_set_interrupt_mode replaces bits 7:6
// of the same register. The masks are complementary, so the two can be called in either order.
__s_int8 L3GD20H_set_interrupt_enabled(__u_int8 device_address, __u_int8 interrupt_enable) {
    return l3gd20h::update(device_address, l3gd20h::IG_CFG, l3gd20h::KEEP_COMBINATION_AND_LATCH, interrupt_enable);
}

__s_int8 L3GD20H_set_interrupt_mode(__u_int8 device_address, __u_int8 mode) {
    return l3gd20h::update(device_address, l3gd20h::IG_CFG, l3gd20h::KEEP_EVENT_ENABLES, mode);
}

// Replaces bits 7:6 and 3:0, which include the INT1 enable and the INT2 signals. Signals to be
// kept must be passed again, since the old ones are cleared.
__s_int8 L3GD20H_set_interrupt_pin(__u_int8 device_address, __u_int8 pin_function) {
    return l3gd20h::update(device_address, l3gd20h::CTRL3, l3gd20h::KEEP_PIN_MODE_ONLY, pin_function);
}

__s_int8 L3GD20H_set_interrupt_pin_mode(__u_int8 device_address, __u_int8 pin_mode) {
    return l3gd20h::update(device_address, l3gd20h::CTRL3, l3gd20h::KEEP_ALL_BUT_PIN_MODE, pin_mode);
}

__s_int8 L3GD20H_get_interrupt_status(__u_int8 device_address, __u_int8* interrupt_status) {
    return L3GD20H_get_register(device_address, l3gd20h::IG_SRC, interrupt_status);
}
