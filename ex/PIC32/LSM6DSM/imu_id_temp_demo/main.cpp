// The LSM6DSM's identity and temperature on the graphic LCD every half second (accelerometer at
// 12.5 Hz, gyroscope off); RC8 changes every pass while the identity is right.
#include "../../common/imu_screen.h"

int main(void) {
    using namespace imu_screen;
    __u_int8 data = 0;
    __s_int16 temperature = 5;

    start();
    LSM6DSM_initialize(imu, 100);
    LSM6DSM_set_power_mode(imu, 5);  // accelerometer at 12.5 Hz, gyroscope powered down
    for (;;) {
        delay_ms(500);
        LSM6DSM_get_device_ID(imu, &data);
        show_device_id(data);
        Display_write_message(5, 20, "Temperature:     C");
        LSM6DSM_get_temperature(imu, &temperature);
        // 256 counts per degree from 0 at 25 degrees; the number covers the label's blanks before the C.
        Display_write_float(78, 20, static_cast<float>(temperature) / 256.0f + 25.0f, 4, 1, 1);  // exact: a power of two
        identity_led(data);
    }
}
