// The LSM6DSM six-axis sensor on I2C1: register access, configuration of the accelerometer and
// the gyroscope, and their readings in physical units.
#include "lsm6dsm.h"

#include "i2c_chip_bus.inc"
#include "norvo_delay.h"

// Drives the sensor through single-byte I2C1 transactions. Configuration calls turn their
// arguments into register bits and mostly go through LSM6DSM_update_register, which keeps
// neighbouring settings intact. LSM6DSM_set_full_scale also stores the matching sensitivity in one
// of the two globals here, and the acceleration and angular speed readings multiply by it. A full
// scale must therefore be set for a sub-system before its readings mean anything. Calls made of
// several transactions OR the statuses together, so nonzero tells that something failed but not
// which step.
float LSM6DSM_ACC_active_full_scale = 0.0f;
// Until a full scale is set this is 0, so a raw count of 1000 reads as 1000 * 0 / 1000 = 0 dps. A
// software reset of the chip leaves it as it was, so set the full scale again afterwards.
float LSM6DSM_GYRO_active_full_scale = 0.0f;

namespace lsm6dsm {

constexpr int bus = 1;

// Registers, with the data sheet's names.
constexpr __u_int8 INT1_CTRL = 0x0D, INT2_CTRL = 0x0E, WHO_AM_I = 0x0F, CTRL1_XL = 0x10, CTRL2_G = 0x11,
                   CTRL3_C = 0x12, CTRL4_C = 0x13, STATUS_REG = 0x1E, OUT_TEMP_L = 0x20, OUTX_L_G = 0x22,
                   OUTX_L_XL = 0x28;

constexpr __u_int8 SW_RESET = 0x01;         // CTRL3_C
constexpr __u_int8 keep_low_nibble = 0x0F;  // the output data rate is bits 7-4 of CTRL1_XL and CTRL2_G
constexpr __u_int8 rate_12_5_hz = 0x10;
// Values of the signal argument, not register contents: the code that belongs to the chosen pin
// makes LSM6DSM_set_interrupt_pin_signals write 0x00. The other pin's code is ORed in as ordinary
// route bits.
constexpr __u_int8 clear_int1_routes = 0xAA, clear_int2_routes = 0x55;

enum SubSystem : __u_int8 { accelerometer = 1, gyroscope = 2 };

// The code already sits at its place in the control register, so it is ORed in without a shift.
struct FullScale {
    __u_int8 code;
    float sensitivity;
};
// The codes do not rise with the range: 0x04 is 16 g, not 4 g.
constexpr FullScale accelerometer_scales[] = {{0x00, LSM6DSM_ACC_sensitivity_2g},
                                              {0x08, LSM6DSM_ACC_sensitivity_4g},
                                              {0x0C, LSM6DSM_ACC_sensitivity_8g},
                                              {0x04, LSM6DSM_ACC_sensitivity_16g}};
constexpr FullScale gyroscope_scales[] = {{0x02, LSM6DSM_GYRO_sensitivity_125}, {0x00, LSM6DSM_GYRO_sensitivity_250},
                                          {0x04, LSM6DSM_GYRO_sensitivity_500}, {0x08, LSM6DSM_GYRO_sensitivity_1000},
                                          {0x0C, LSM6DSM_GYRO_sensitivity_2000}};

// Each sub-system: its control register, the bits a full-scale write keeps (the gyroscope's
// full scale includes the 125 dps bit 1), its scales and the sensitivity in use.
struct Control {
    __u_int8 reg;
    // For example, CTRL2_G 0x12 (12.5 Hz, 125 dps) changed to 500 dps gives (0x12 & 0xF1) | 0x04 =
    // 0x14. The accelerometer's 0xF3 would leave the 125 dps bit set.
    __u_int8 keep_for_full_scale;
    const FullScale* scales;
    // Must equal the length of the scales array, since it bounds the search in
    // LSM6DSM_set_full_scale.
    __u_int8 scale_count;
    float* sensitivity;
};
constexpr Control controls[] = {
    {CTRL1_XL, 0xF3, accelerometer_scales, 4, &LSM6DSM_ACC_active_full_scale},
    {CTRL2_G, 0xF1, gyroscope_scales, 5, &LSM6DSM_GYRO_active_full_scale},
};
// Gives nullptr for an unknown sub-system, which callers must test before use. The indices rely on
// the order of the controls table.
static const Control* control_of(__u_int8 sub_system) {
    if (sub_system == accelerometer) return &controls[0];
    if (sub_system == gyroscope) return &controls[1];
    return nullptr;
}

// A count in the unit of the sensitivity times 1000 (mg to g, mdps to dps), in single precision
// with the multiplication first.
constexpr float to_units(__s_int16 raw, float sensitivity) { return static_cast<float>(raw) * sensitivity / 1000.0f; }

// Low byte at `low_register`, high byte at the next one, each its own transaction.
static __s_int8 read_count(__u_int8 device_address, __u_int8 low_register, __s_int16* count) {
    __u_int8 low, high;
    __s_int8 status = LSM6DSM_get_register(device_address, low_register, &low);
    // The high byte is read even if the low one failed. The joined bytes are two's complement:
    // high 0xFC and low 0x18 make 0xFC18, which is -1000.
    status |= LSM6DSM_get_register(device_address, static_cast<__u_int8>(low_register + 1), &high);
    *count = static_cast<__s_int16>(static_cast<__u_int16>(high << 8 | low));
    return status;
}

// X, Y and Z from the first output register on, in g or dps.
static __s_int8 read_axes(__u_int8 device_address, __u_int8 first_register, float sensitivity, float* x, float* y,
                          float* z) {
    float* const axes[] = {x, y, z};
    __s_int8 status = 0;
    // Each axis takes two registers, so from 0x28 the low bytes are at 0x28, 0x2A and 0x2C. All
    // three results are written whatever the status, so check it before using them.
    for (__u_int8 i = 0; i < 3; ++i) {
        __s_int16 count;
        status |= read_count(device_address, static_cast<__u_int8>(first_register + 2 * i), &count);
        *axes[i] = to_units(count, sensitivity);
    }
    return status;
}

// The output data rates of power modes 1 to 6.
struct PowerMode {
    __u_int8 accelerometer_rate, gyroscope_rate;
};
constexpr __u_int8 unchanged = 0xFF;  // no rate code: that sub-system is left alone
constexpr PowerMode power_modes[] = {{0x00, 0x00},
                                     {0x00, unchanged},
                                     {unchanged, 0x00},
                                     {rate_12_5_hz, rate_12_5_hz},
                                     {rate_12_5_hz, unchanged},
                                     {unchanged, rate_12_5_hz}};
constexpr __u_int8 both_powered_down = 1;  // the first of the power modes

}  // namespace lsm6dsm

using namespace lsm6dsm;

void LSM6DSM_initialize(__u_int8 device_address, __u_int16 baud_rate_KHz) {
    i2c_chip_bus::open<bus>(baud_rate_KHz);
    (void)LSM6DSM_software_reset(device_address);
    (void)LSM6DSM_set_power_mode(device_address, both_powered_down);
    delay_ms(55);
}

__s_int8 LSM6DSM_set_register(__u_int8 device_address, __u_int8 register_add, __u_int8 data) {
    return i2c_chip_bus::write<bus>(device_address, register_add, data);
}

__s_int8 LSM6DSM_get_register(__u_int8 device_address, __u_int8 register_address, __u_int8* readback_value) {
    return i2c_chip_bus::read<bus>(device_address, register_address, readback_value);
}

__s_int8 LSM6DSM_update_register(__u_int8 device_address, __u_int8 register_address, __u_int8 register_mask,
                                 __u_int8 new_value) {
    return i2c_chip_bus::update<bus>(device_address, register_address, register_mask, new_value);
}

// Delivers the raw signed count; unlike the axis readings, it is not scaled.
__s_int8 LSM6DSM_get_temperature(__u_int8 device_address, __s_int16* temperature) {
    return read_count(device_address, OUT_TEMP_L, temperature);
}

__s_int8 LSM6DSM_get_acceleration(__u_int8 device_address, float* Acc_X, float* Acc_Y, float* Acc_Z) {
    return read_axes(device_address, OUTX_L_XL, LSM6DSM_ACC_active_full_scale, Acc_X, Acc_Y, Acc_Z);
}

__s_int8 LSM6DSM_get_angular_speed(__u_int8 device_address, float* dps_X, float* dps_Y, float* dps_Z) {
    return read_axes(device_address, OUTX_L_G, LSM6DSM_GYRO_active_full_scale, dps_X, dps_Y, dps_Z);
}

// Other sub_system values would address register 0x00, which the chip reserves: refused.
__s_int8 LSM6DSM_set_sampling_frequency(__u_int8 device_address, __u_int8 sub_system, __u_int8 sampling_frequency) {
    const Control* control = control_of(sub_system);
    if (!control) return 0;
    // The rate must already be in bits 7-4. With CTRL1_XL at 0x0C, 0x10 gives 0x1C: 12.5 Hz, still
    // at 8 g.
    return LSM6DSM_update_register(device_address, control->reg, keep_low_nibble, sampling_frequency);
}

__s_int8 LSM6DSM_set_full_scale(__u_int8 device_address, __u_int8 sub_system, __u_int8 full_scale) {
    const Control* control = control_of(sub_system);
    if (!control) return 0;
    const __s_int8 status = LSM6DSM_update_register(device_address, control->reg, control->keep_for_full_scale, full_scale);
    // The sensitivity follows the chip: a full scale it did not take leaves the one in use.
    if (status != 0) return status;
    for (__u_int8 i = 0; i < control->scale_count; ++i)
        if (control->scales[i].code == full_scale) *control->sensitivity = control->scales[i].sensitivity;
    return status;
}

__s_int8 LSM6DSM_get_device_ID(__u_int8 device_address, __u_int8* device_ID) {
    return LSM6DSM_get_register(device_address, WHO_AM_I, device_ID);
}

__s_int8 LSM6DSM_software_reset(__u_int8 device_address) {
    return LSM6DSM_update_register(device_address, CTRL3_C, static_cast<__u_int8>(~SW_RESET), SW_RESET);
}

__s_int8 LSM6DSM_set_power_mode(__u_int8 device_address, __u_int8 mode) {
    // Keeps the table index within 0 to 5; another mode returns 0 without a transaction.
    if (mode < 1 || mode > 6) return 0;
    const PowerMode& rates = power_modes[mode - 1];
    __s_int8 status = 0;
    if (rates.accelerometer_rate != unchanged)
        status |= LSM6DSM_set_sampling_frequency(device_address, accelerometer, rates.accelerometer_rate);
    if (rates.gyroscope_rate != unchanged)
        status |= LSM6DSM_set_sampling_frequency(device_address, gyroscope, rates.gyroscope_rate);
    return status;
}

__s_int8 LSM6DSM_set_interrupt_pin_signals(__u_int8 device_address, __u_int8 int_pin, __u_int8 signal) {
    __u_int8 reg, clear_code;
    if (int_pin == 1) {
        reg = INT1_CTRL;
        clear_code = clear_int1_routes;
    } else if (int_pin == 2) {
        reg = INT2_CTRL;
        clear_code = clear_int2_routes;
    } else {
        return 0;
    }
    // To replace routes, send the clear code first and then the new signal; signal 0x02 on a
    // register holding 0x01 gives 0x03.
    if (signal == clear_code) return LSM6DSM_set_register(device_address, reg, 0x00);
    return LSM6DSM_update_register(device_address, reg, 0xFF, signal);  // routes are added, never removed
}

// Both arguments are register bits already in place. The masks clear bits 5-4 of CTRL4_C and bit 5
// of CTRL3_C first, so passing 0 switches those off.
__s_int8 LSM6DSM_set_interrupt_pin_mode(__u_int8 device_address, __u_int8 pin_mode, __u_int8 merge) {
    const __s_int8 status = LSM6DSM_update_register(device_address, CTRL4_C, 0xCF, merge);
    return status | LSM6DSM_update_register(device_address, CTRL3_C, 0xDF, pin_mode);
}

__s_int8 LSM6DSM_get_interrupt_status(__u_int8 device_address, __u_int8* interrupt_status) {
    return LSM6DSM_get_register(device_address, STATUS_REG, interrupt_status);
}
