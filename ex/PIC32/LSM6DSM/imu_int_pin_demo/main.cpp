// The LSM6DSM's identity and accelerations (±8 g at 3.33 kHz) on the graphic LCD, read whenever
// the sensor's INT1 pin (on RC0) signals new accelerometer data; RC8 flickers while the identity
// is right.
#include "../../common/imu_screen.h"

int main(void) {
    using namespace imu_screen;
    constexpr sfr::Field RC0{0};
    float Acc_X = 0.0f, Acc_Y = 0.0f, Acc_Z = 0.0f;

    start();
    const __u_int8 data = start_accelerometer(0x90);  // accelerometer at 3.33 kHz
    LSM6DSM_set_interrupt_pin_signals(imu, 1, 1);  // accelerometer data ready on INT1
    sfr::PORT_C.TRIS.put(RC0, 1);
    for (;;) {
        if (sfr::PORT_C.PORT.test(RC0)) {
            LSM6DSM_get_acceleration(imu, &Acc_X, &Acc_Y, &Acc_Z);
            show_accelerations(50, Acc_X, Acc_Y, Acc_Z, 1);
        } else {
            Display_write_message(5, 25, "No Acc. data ready...");
        }
        identity_led(data);
    }
}
