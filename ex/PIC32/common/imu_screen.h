// What the LSM6DSM examples share: the start-up of the board and the graphic LCD, the identity
// line, the acceleration lines and the identity LED on RC8.
#ifndef IMU_SCREEN_H
#define IMU_SCREEN_H
#include "display_utilities.h"
#include "glcd_st7565.h"
#include "lsm6dsm.h"
#include "norvo_delay.h"
#include "norvo_utilities.h"
#include "pic32mx_sfr.h"
#include "pic_32_bits_module_io.h"

namespace imu_screen {

constexpr __u_int8 imu = 0x6A;  // 7-bit address with SA0 low, and also the WHO_AM_I value
constexpr sfr::Field RC8{8};

// All pins inputs, the LED pin an output, the 32 MHz delay clock, the panel on with its backlight.
inline void start(void) {
    IO_set_all_ports_as_inputs();
    sfr::PORT_C.TRIS.put(RC8, 0);
    delay_set_quartz(32);
    Display_initialize();
    Display_backlight(1);
}

inline void show_device_id(__u_int8 data) {
    __u_int8 hex_string[6];
    Norvo_Hex8_to_string(hex_string, data);
    Display_write_message(5, 5, "Device ID: 0x");
    Display_write_string(83, 5, hex_string);
}

// The accelerometer at ±8 g and the rate code given, then the identity read and shown once;
// returns the identity.
inline __u_int8 start_accelerometer(__u_int8 sampling_frequency) {
    __u_int8 data = 0;
    LSM6DSM_initialize(imu, 400);
    LSM6DSM_set_full_scale(imu, 1, 0x0C);
    LSM6DSM_set_sampling_frequency(imu, 1, sampling_frequency);
    LSM6DSM_get_device_ID(imu, &data);
    show_device_id(data);
    return data;
}

// The three acceleration lines, the values from column `value_x`.
inline void show_accelerations(__u_int8 value_x, float Acc_X, float Acc_Y, float Acc_Z, __u_int8 zero_cleaning) {
    Display_write_message(5, 25, "Acc. X: ");
    Display_write_float(value_x, 25, Acc_X, 6, 3, zero_cleaning);
    Display_write_message(5, 35, "Acc. Y: ");
    Display_write_float(value_x, 35, Acc_Y, 6, 3, zero_cleaning);
    Display_write_message(5, 45, "Acc. Z: ");
    Display_write_float(value_x, 45, Acc_Z, 6, 3, zero_cleaning);
}

// The LED changes every pass while the identity is right, and stays on otherwise.
inline void identity_led(__u_int8 data) {
    if (data == imu)
        sfr::PORT_C.LAT.put(RC8, sfr::PORT_C.LAT.get(RC8) ^ 1u);
    else
        sfr::PORT_C.LAT.put(RC8, 1);
}

}  // namespace imu_screen

#endif
