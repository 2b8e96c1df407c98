// The LSM6DSM's identity and accelerations (±8 g at 52 Hz) on the graphic LCD, read whenever the
// status register shows new accelerometer data; RC8 flickers while the identity is right.
#include "../imu_screen.h"

int main(void) {
    using namespace imu_screen;
    constexpr __u_int8 accelerometer_data_ready = 0x01;  // XLDA in STATUS_REG
    __u_int8 status = 0;
    float Acc_X = 0.0f, Acc_Y = 0.0f, Acc_Z = 0.0f;

    start();
    const __u_int8 data = start_accelerometer(0x30);  // accelerometer at 52 Hz
    for (;;) {
        LSM6DSM_get_interrupt_status(imu, &status);
        if (status & accelerometer_data_ready) {
            LSM6DSM_get_acceleration(imu, &Acc_X, &Acc_Y, &Acc_Z);
            show_accelerations(55, Acc_X, Acc_Y, Acc_Z, 0);  // a small positive value keeps its leading 0
        } else {
            Display_write_message(5, 25, "No Acc. data ready...");
        }
        identity_led(data);
    }
}
