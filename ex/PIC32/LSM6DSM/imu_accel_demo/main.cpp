// The LSM6DSM's identity and accelerations (±8 g at 52 Hz) on the graphic LCD, read whenever the
// status register shows new accelerometer data, and a message on the X line while there is none;
// RC8 flickers while the identity is right.
#include "../../common/imu_screen.h"

int main(void) {
    using namespace imu_screen;
    constexpr __u_int8 accelerometer_data_ready = 0x01;  // XLDA in STATUS_REG
    __u_int8 status = 0;
    float Acc_X = 0.0f, Acc_Y = 0.0f, Acc_Z = 0.0f;
    bool message_shown = false;  // the not-ready message is on the X line

    start();
    const __u_int8 data = start_accelerometer(0x30);  // accelerometer at 52 Hz
    for (;;) {
        LSM6DSM_get_interrupt_status(imu, &status);
        if (status & accelerometer_data_ready) {
            LSM6DSM_get_acceleration(imu, &Acc_X, &Acc_Y, &Acc_Z);
            // The message runs past the X line's label and value, and its glyphs fill the gaps
            // between the value's characters: the line is blanked to the right edge first.
            if (message_shown) Display_draw_box(5, 25, 123, 8, 0);
            message_shown = false;
            show_accelerations(55, Acc_X, Acc_Y, Acc_Z, 0);  // a small positive value keeps its leading 0
        } else {
            Display_write_message(5, 25, "No Acc. data ready...");
            message_shown = true;
        }
        identity_led(data);
    }
}
